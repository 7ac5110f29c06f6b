/*
 * Resource days-off book: its constructor calls CreateForBook, which opens the book found by the
 * table name HOTEL_RESOURCEHOLIDAYS.
 */
#include "TfSprResourceHolidays.h"

TfSprResourceHolidays::TfSprResourceHolidays(TovSession &session, QWidget *parent)
    : TfResourceFormSpr(session, parent)
{
    setObjectName(QStringLiteral("fSprResourceHolidays"));
    CreateForBook();
}

void TfSprResourceHolidays::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCEHOLIDAYS"));
}
