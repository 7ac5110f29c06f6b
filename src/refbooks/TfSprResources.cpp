#include "TfSprResources.h"

TfSprResources::TfSprResources(QWidget *parent) : TfResourceFormSpr(parent)
{
    setObjectName(QStringLiteral("fSprResources"));
    CreateForBook();
}

void TfSprResources::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCES"));
}
