/*
 * Declares TovField, a column handle that keeps a pointer back to its dataset, its column index
 * and a copy of the wire column description. The typed getters and setters are thin wrappers over
 * Value and SetValue. Label, read-only and visibility settings are held only on the field and
 * never touch row data.
 */
#pragma once

#include "net/WireDataset.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TovDataSet;

// One column of a dataset as callers see it: reads and writes the current row (or the row being edited).
class TovField
{
public:
    TovField(TovDataSet *dataSet, int index, const ovnet::WireColumn &column);

    const QString &FieldName() const { return m_column.name; }
    int Index() const { return m_index; }
    ovnet::FieldType DataType() const { return m_column.type; }
    int Size() const { return m_column.size; }
    int Scale() const { return m_column.scale; }
    const ovnet::WireColumn &column() const { return m_column; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    Qt::Alignment Alignment() const;
    // An empty label falls back to the column name, so clearing the label restores the default
    // header.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_column.name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }

    QVariant Value() const;
    bool IsNull() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    QString AsString() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QVariant AsVariant() const { return Value(); }
    QString DisplayText() const;

    // Setters need the dataset in edit or insert mode.
    void SetValue(const QVariant &value);
    void SetAsInteger(qint64 value) { SetValue(QVariant(qlonglong(value))); }
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    void SetAsCurrency(double value) { SetValue(QVariant(value)); }
    void SetAsString(const QString &value) { SetValue(QVariant(value)); }
    void SetAsDateTime(const QDateTime &value) { SetValue(QVariant(value)); }
    void SetAsBoolean(bool value) { SetValue(QVariant(value)); }
    // Clears by passing an invalid QVariant through SetValue, which coerces it to the column type
    // like any other value.
    void Clear() { SetValue(QVariant()); }

private:
    // Not deleted by the field, so the field can be used only while this dataset exists.
    TovDataSet *m_dataSet;
    int m_index;
    ovnet::WireColumn m_column;
    QString m_displayLabel;
    bool m_readOnly = false;
    bool m_visible = true;
};
