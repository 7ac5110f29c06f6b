#include "TfSprResourceGroups.h"

TfSprResourceGroups::TfSprResourceGroups(QWidget *parent) : TfResourceFormSpr(parent)
{
    setObjectName(QStringLiteral("fSprResourceGroups"));
    CreateForBook();
}

void TfSprResourceGroups::AssignIdTypeSpr()
{
    AssignByTableName(QStringLiteral("HOTEL_RESOURCEGROUPS"));
}
