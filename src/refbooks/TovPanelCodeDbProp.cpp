/*
 * Copies editor settings and applies filter changes. Assign leaves the owner's callbacks in place
 * and sends the filter through SetFilterText, so copying settings can make the owner read its
 * record again.
 */
#include "TovPanelCodeDbProp.h"

void TovPanelCodeDbProp::Assign(const TovPanelCodeDbProp &other)
{
    IsSimpleCode = other.IsSimpleCode;
    CodeLength = other.CodeLength;
    DefaultOrder = other.DefaultOrder;
    FFieldName = other.FFieldName;
    FFieldCode = other.FFieldCode;
    FFieldId = other.FFieldId;
    FilterTextOneRecord = other.FilterTextOneRecord;
    TableName = other.TableName;
    Connection = other.Connection;
    SetFilterText(other.FFilterText);
}

void TovPanelCodeDbProp::SetFilterText(const QString &value)
{
    // While setting up, or without a callback, the text is only stored. Otherwise only a real
    // change is announced.
    if (!OnFilterChanged || (IsOnUpdateMode && IsOnUpdateMode())) {
        FFilterText = value;
        return;
    }
    if (value == FFilterText)
        return;
    FFilterText = value;
    OnFilterChanged();
}
