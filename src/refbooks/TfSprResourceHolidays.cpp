#include "TfSprResourceHolidays.h"

TfSprResourceHolidays::TfSprResourceHolidays(QWidget *parent) : TfResourceFormSpr(parent)
{
    setObjectName(QStringLiteral("fSprResourceHolidays"));
    CreateForBook();
}

void TfSprResourceHolidays::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCEHOLIDAYS"));
}
