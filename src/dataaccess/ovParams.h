#pragma once

#include "net/WireDataset.h"

#include <memory>
#include <QDateTime>
#include <QList>
#include <QStringList>

// A named statement parameter with a type and a value (NULL until set).
class TovParam
{
public:
    explicit TovParam(const QString &name) : m_name(name) {}

    const QString &Name() const { return m_name; }
    ovnet::FieldType DataType() const { return m_type; }
    void SetDataType(ovnet::FieldType type) { m_type = type; }
    const QVariant &Value() const { return m_value; }
    bool IsNull() const;

    void SetAsInteger(qint64 v) { set(QVariant(qlonglong(v)), ovnet::FieldType::Integer); }
    void SetAsSmallInt(qint16 v) { set(QVariant(qlonglong(v)), ovnet::FieldType::Integer); }
    void SetAsString(const QString &v) { set(QVariant(v), ovnet::FieldType::Text); }
    void SetAsFloat(double v) { set(QVariant(v), ovnet::FieldType::Double); }
    void SetAsCurrency(double v); // four decimals, as money travels
    void SetAsBoolean(bool v) { set(QVariant(v), ovnet::FieldType::Boolean); }
    void SetAsDate(const QDate &v) { set(QVariant(v), ovnet::FieldType::Date); }
    void SetAsTime(const QTime &v) { set(QVariant(v), ovnet::FieldType::Time); }
    void SetAsDateTime(const QDateTime &v) { set(QVariant(v), ovnet::FieldType::Timestamp); }
    void SetAsBlob(const QByteArray &v) { set(QVariant(v), ovnet::FieldType::Blob); }
    void SetAsMemo(const QString &v) { set(QVariant(v), ovnet::FieldType::Memo); }
    void SetValue(const QVariant &v) { set(v, ovnet::WireValue::typeOf(v)); }
    void Clear() { m_value = QVariant(); }

    QString AsString() const;
    qint64 AsInteger() const;

    ovnet::WireParam toWire() const;

private:
    void set(const QVariant &v, ovnet::FieldType t)
    {
        m_value = v;
        m_type = t;
    }

    QString m_name;
    ovnet::FieldType m_type = ovnet::FieldType::Unknown;
    QVariant m_value;
};

// The parameters of one statement, in order of first appearance; names compare without case.
class TovParams
{
public:
    int Count() const { return int(m_items.size()); }
    TovParam &Items(int index) { return *m_items[index]; }
    TovParam *FindParam(const QString &name) const;
    TovParam &ParamByName(const QString &name) const; // throws TovDataError when absent
    // Rebuilds the list from statement text; parameters that stay keep their values.
    void ParseSQL(const QString &sql);
    void Clear() { m_items.clear(); }
    QList<ovnet::WireParam> toWire() const;

private:
    std::vector<std::unique_ptr<TovParam>> m_items;
};
