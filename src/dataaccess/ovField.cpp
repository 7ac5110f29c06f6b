/*
 * Implements TovField's reads and writes by delegating to its dataset at the field's column index.
 * Readers fetch the current value and convert it with ovvalue helpers. SetValue coerces the value
 * to the column's type and scale before storing it.
 */
#include "ovField.h"

#include "ovDataSet.h"
#include "ovValue.h"

using ovnet::FieldType;

TovField::TovField(TovDataSet *dataSet, int index, const ovnet::WireColumn &column)
    : m_dataSet(dataSet), m_index(index), m_column(column)
{
}

Qt::Alignment TovField::Alignment() const
{
    // Numeric types are right-aligned; every other type, including dates and text, is
    // left-aligned.
    switch (m_column.type) {
    case FieldType::Integer:
    case FieldType::Double:
    case FieldType::Decimal:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant TovField::Value() const
{
    return m_dataSet->currentValue(m_index);
}

bool TovField::IsNull() const
{
    return ovvalue::isNull(Value());
}

qint64 TovField::AsInteger() const
{
    return ovvalue::toInteger(Value());
}

double TovField::AsFloat() const
{
    return ovvalue::toFloat(Value());
}

QString TovField::AsString() const
{
    return ovvalue::toString(Value());
}

QDateTime TovField::AsDateTime() const
{
    return ovvalue::toDateTime(Value());
}

bool TovField::AsBoolean() const
{
    return ovvalue::toBool(Value());
}

QString TovField::DisplayText() const
{
    return ovvalue::displayText(Value(), m_column.type);
}

void TovField::SetValue(const QVariant &value)
{
    m_dataSet->setCurrentValue(m_index, ovvalue::coerce(value, m_column.type, m_column.scale));
}
