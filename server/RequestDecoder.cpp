/*
 * Checks the typed parts of a request against what they declare before anything decodes or binds
 * them. typeOf and scaleOf validate the declared type and scale, and fits checks the CBOR wire
 * kind and the range of each value. value then hands only matching values to WireValue::decode.
 * params and columns run each array entry through these checks, and every failure throws FbError
 * naming the parameter (as ":name") or the column.
 */
#include "RequestDecoder.h"

#include "FbError.h"
#include "net/WireProtocol.h"

#include <QCborMap>
#include <QDateTime>

using ovnet::FieldType;
using ovnet::WireColumn;
using ovnet::WireParam;
using ovnet::WireValue;
namespace key = ovnet::key;

namespace
{
// The engine's date range, 01.01.0001 to 31.12.9999, as Julian days.
const qint64 kFirstDay = QDate(1, 1, 1).toJulianDay();
const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay();

// Joins the complaint and the name with a space, e.g. "Unknown value type for :ID".
[[noreturn]] void refuse(const QString &what, const QString &name)
{
    throw FbError(QStringLiteral("%1 %2").arg(what, name));
}

FieldType typeOf(const QCborValue &t, const QString &name)
{
    // Unknown passes this check, but fits refuses it, so a parameter of that type can only carry
    // null.
    if (!t.isInteger() || t.toInteger() < int(FieldType::Unknown) || t.toInteger() > int(FieldType::Blob))
        refuse(QStringLiteral("Unknown value type for"), name);
    return FieldType(t.toInteger());
}

int scaleOf(const QCborValue &s, const QString &name)
{
    // An absent scale means 0, so integer and text parameters need not send one.
    if (s.isUndefined() || s.isNull())
        return 0;
    if (!s.isInteger() || s.toInteger() < 0 || s.toInteger() > RequestDecoder::kMaxScale)
        refuse(QStringLiteral("Decimal scale out of range 0..18 for"), name);
    return int(s.toInteger());
}

// Dates are Julian day numbers, times are units since midnight, and timestamps are day times
// kTimeUnitsPerDay plus the time. The last timestamp accepted is therefore the last time unit of
// 31.12.9999.
bool fits(const QCborValue &v, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Decimal:
        return v.isInteger();
    case FieldType::Double:
        // An integer also passes as a double, so a client may send 2 for 2.0.
        return v.isDouble() || v.isInteger();
    case FieldType::Text:
    case FieldType::Memo:
        return v.isString();
    case FieldType::Bytes:
    case FieldType::Blob:
        return v.isByteArray();
    case FieldType::Date:
        return v.isInteger() && v.toInteger() >= kFirstDay && v.toInteger() <= kLastDay;
    case FieldType::Time:
        return v.isInteger() && v.toInteger() >= 0 && v.toInteger() < WireValue::kTimeUnitsPerDay;
    case FieldType::Timestamp:
        return v.isInteger() && v.toInteger() >= kFirstDay * WireValue::kTimeUnitsPerDay &&
               v.toInteger() < (kLastDay + 1) * WireValue::kTimeUnitsPerDay;
    case FieldType::Boolean:
        return v.isBool();
    case FieldType::Unknown:
        return false;
    }
    return false;
}
} // namespace

QVariant RequestDecoder::value(const QCborValue &v, FieldType type, int scale, const QString &name)
{
    // Null is checked before the type, so a null passes whatever type is declared.
    if (v.isNull() || v.isUndefined())
        return QVariant();
    // CBOR integers beyond 64 bits arrive as tags or doubles and are refused with the rest.
    if (!fits(v, type))
        refuse(QStringLiteral("Value of the wrong type or out of range for"), name);
    return WireValue::decode(v, type, scale);
}

QList<WireParam> RequestDecoder::params(const QCborArray &array)
{
    QList<WireParam> out;
    out.reserve(array.size());
    // A non-map entry becomes an empty map and is refused as "Parameter without a name".
    for (const QCborValue &item : array) {
        const QCborMap m = item.toMap();
        WireParam p;
        if (!m.value(key::name).isString())
            throw FbError(QStringLiteral("Parameter without a name"));
        p.name = m.value(key::name).toString();
        const QString label = QLatin1Char(':') + p.name;
        p.type = typeOf(m.value(key::type), label);
        p.scale = scaleOf(m.value(key::scale), label);
        p.value = value(m.value(key::value), p.type, p.scale, label);
        out.append(p);
    }
    return out;
}

QList<WireColumn> RequestDecoder::columns(const QCborArray &array)
{
    QList<WireColumn> out;
    out.reserve(array.size());
    for (const QCborValue &item : array) {
        const QCborMap m = item.toMap();
        WireColumn c;
        c.name = m.value(key::name).toString();
        c.type = typeOf(m.value(key::type), c.name);
        c.scale = scaleOf(m.value(key::scale), c.name);
        const QCborValue size = m.value(key::size);
        // Size is clamped to 0..2^30: 5000000000 becomes 1073741824 and -3 becomes 0. A
        // non-integer size becomes 0. A column needs no name, unlike a parameter.
        c.size = size.isInteger() ? int(qBound(qint64(0), size.toInteger(), qint64(1) << 30)) : 0;
        out.append(c);
    }
    return out;
}
