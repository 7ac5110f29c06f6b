/*
 * Resource groups book: its constructor calls CreateForBook, which opens the book found by the
 * table name HOTEL_RESOURCEGROUPS.
 */
#include "TfSprResourceGroups.h"

TfSprResourceGroups::TfSprResourceGroups(TovSession &session, QWidget *parent)
    : TfResourceFormSpr(session, parent)
{
    setObjectName(QStringLiteral("fSprResourceGroups"));
    CreateForBook();
}

void TfSprResourceGroups::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCEGROUPS"));
}
