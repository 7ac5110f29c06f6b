// The report database component.
#include "TfrxOVDatabase.h"

TfrxOVDatabase::TfrxOVDatabase() : FDatabase(std::make_unique<TOVDatabase>()) {}

TfrxOVDatabase::~TfrxOVDatabase() = default;

void TfrxOVDatabase::SetConnected(bool value)
{
    // The handler gets the value by reference, so whatever it leaves there is what gets stored.
    if (BeforeConnect)
        BeforeConnect(*this, value);
    FDatabase->Connected = value;
}
