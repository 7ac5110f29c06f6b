#pragma once

// The settings of one code editor: which book table, columns, filters and connection it looks up.

#include <functional>
#include <QString>

class TovMainSettings;
class TovPanelCode;

class TovPanelCodeDbProp
{
public:
    explicit TovPanelCodeDbProp(TovPanelCode *control = nullptr) : FControl(control) {}
    // Copies every setting, not the owner.
    void Assign(const TovPanelCodeDbProp &other);

    TovPanelCode *FControl = nullptr;
    // How the owner is asked whether it is being set up, and told that the filter changed.
    std::function<bool()> IsOnUpdateMode;
    std::function<void()> OnFilterChanged;
    bool IsSimpleCode = false;
    int CodeLength = 0;
    QString DefaultOrder;
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &value) { FFieldName = value.toUpper(); }
    QString FieldCode() const { return FFieldCode; }
    void SetFieldCode(const QString &value) { FFieldCode = value.toUpper(); }
    QString FieldId() const { return FFieldId.isEmpty() ? QStringLiteral("Id") : FFieldId; }
    void SetFieldId(const QString &value) { FFieldId = value; }
    QString FilterText() const { return FFilterText; }
    // Narrows the book at once (the editor re-reads its record), except while it is being set up.
    void SetFilterText(const QString &value);
    QString FilterTextOneRecord;
    QString TableName;
    TovMainSettings *Connection = nullptr; // the session's when none is given

private:
    QString FFieldName, FFieldCode, FFieldId, FFilterText;
};
