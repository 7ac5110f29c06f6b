#pragma once

#include "OvDecimal.h"

#include <QCborValue>
#include <QVariant>

namespace ovnet
{

// Column and parameter types as they travel on the wire.
enum class FieldType : int {
    Unknown = 0,
    Integer = 1,   // qlonglong
    Double = 2,    // double
    Decimal = 3,   // OvDecimal, mantissa on the wire, scale beside it
    Text = 4,      // QString
    Bytes = 5,     // QByteArray
    Date = 6,      // QDate, Julian day on the wire
    Time = 7,      // QTime, 1/10000 s since midnight on the wire
    Timestamp = 8, // QDateTime, Julian day * 864000000 + time units on the wire
    Boolean = 9,   // bool
    Memo = 10,     // text BLOB, QString
    Blob = 11,     // binary BLOB, QByteArray
};

class WireValue
{
public:
    static constexpr qint64 kTimeUnitsPerDay = 864000000; // 1/10000 s

    // Encodes a QVariant of the given type; an invalid or null variant becomes CBOR null.
    static QCborValue encode(const QVariant &value, FieldType type);
    // Decodes a CBOR value of the given type (scale for decimals) into its QVariant.
    static QVariant decode(const QCborValue &value, FieldType type, int scale);
    // The wire type a QVariant naturally travels as (parameters set without an explicit type).
    static FieldType typeOf(const QVariant &value);
    // An integer field of a message; anything else is 0 (QCborValue::toInteger() of a double
    // outside the 64-bit range is undefined).
    static qint64 integerOf(const QCborValue &value) { return value.isInteger() ? value.toInteger() : 0; }

    static qint64 timeToUnits(const QTime &t) { return qint64(t.msecsSinceStartOfDay()) * 10; }
    static QTime unitsToTime(qint64 units) { return QTime::fromMSecsSinceStartOfDay(int(units / 10)); }
};

} // namespace ovnet
