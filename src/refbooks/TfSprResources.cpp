/*
 * Resources book: its constructor calls CreateForBook, which opens the book found by table name
 * HOTEL_RESOURCES.
 */
#include "TfSprResources.h"

TfSprResources::TfSprResources(TovSession &session, QWidget *parent) : TfResourceFormSpr(session, parent)
{
    setObjectName(QStringLiteral("fSprResources"));
    CreateForBook();
}

void TfSprResources::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCES"));
}
