/*
 * Translates between QVariant values and their CBOR wire form for each FieldType, and infers a
 * FieldType from a variant when none is given. encode and decode mirror each other: dates, times
 * and decimals travel as integers, and the scale a decimal needs is passed separately to decode.
 */
#include "WireValue.h"

#include <QDateTime>

namespace ovnet
{

QCborValue WireValue::encode(const QVariant &value, FieldType type)
{
    // Invalid and null variants both become CBOR null whatever the type, which decode turns back
    // into an invalid QVariant.
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (type) {
    case FieldType::Integer:
        return QCborValue(value.toLongLong());
    case FieldType::Double:
        return QCborValue(value.toDouble());
    case FieldType::Decimal:
        // Only an OvDecimal gives its units; any other value is converted to an integer as it
        // stands, which decode takes as units at the scale it is given.
        if (value.metaType() == QMetaType::fromType<OvDecimal>())
            return QCborValue(value.value<OvDecimal>().units);
        return QCborValue(value.toLongLong());
    case FieldType::Text:
    case FieldType::Memo:
        return QCborValue(value.toString());
    case FieldType::Bytes:
    case FieldType::Blob:
        return QCborValue(value.toByteArray());
    case FieldType::Date:
        return QCborValue(value.toDate().toJulianDay());
    case FieldType::Time:
        return QCborValue(timeToUnits(value.toTime()));
    case FieldType::Timestamp: {
        const QDateTime dt = value.toDateTime();
        // Day and time share one integer: Julian day times kTimeUnitsPerDay plus the time-of-day
        // units, which decode splits again by division and remainder.
        return QCborValue(dt.date().toJulianDay() * kTimeUnitsPerDay + timeToUnits(dt.time()));
    }
    case FieldType::Boolean:
        return QCborValue(value.toBool());
    case FieldType::Unknown:
        break;
    }
    return QCborValue(QCborValue::Null);
}

QVariant WireValue::decode(const QCborValue &value, FieldType type, int scale)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(qlonglong(integerOf(value)));
    case FieldType::Double:
        return QVariant(value.toDouble());
    case FieldType::Decimal:
        return QVariant::fromValue(OvDecimal{integerOf(value), scale});
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(value.toString());
    case FieldType::Bytes:
    case FieldType::Blob:
        return QVariant(value.toByteArray());
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(integerOf(value)));
    case FieldType::Time:
        return QVariant(unitsToTime(integerOf(value)));
    case FieldType::Timestamp: {
        const qint64 raw = integerOf(value);
        return QVariant(
            QDateTime(QDate::fromJulianDay(raw / kTimeUnitsPerDay), unitsToTime(raw % kTimeUnitsPerDay)));
    }
    case FieldType::Boolean:
        return QVariant(value.toBool());
    case FieldType::Unknown:
        break;
    }
    // Unknown types fall back to Qt's own CBOR-to-variant conversion, whereas encode sends Unknown
    // as null.
    return value.toVariant();
}

FieldType WireValue::typeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Double;
    case QMetaType::QByteArray:
        return FieldType::Bytes;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::Timestamp;
    case QMetaType::QString:
        return FieldType::Text;
    default:
        // OvDecimal has no case label above, so it is matched by metaType here; any other valid
        // type is sent as Text, and only an invalid variant is Unknown.
        if (value.metaType() == QMetaType::fromType<OvDecimal>())
            return FieldType::Decimal;
        return value.isValid() ? FieldType::Text : FieldType::Unknown;
    }
}

} // namespace ovnet
