/*
 * Turns the QVariant values of fields and parameters into integers, doubles, text, date-times and
 * booleans, and through coerce into the storage form of a column type. NULL or invalid input gives
 * 0, an empty string, an invalid date-time or false. Text that is no number or date throws
 * TovDataError. Exact decimals travel as OvDecimal inside the variant and are recognised by their
 * meta type. compare builds on numberOf, the text readers and toString: it tries exact numbers
 * first, then times, then a number or date read from the other side, and falls back to comparing
 * the texts.
 */
#include "ovValue.h"

#include "ovDataError.h"

#include "ovDateUtils.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using ovnet::FieldType;
using ovnet::OvDecimal;

namespace ovvalue
{

namespace
{
bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<OvDecimal>();
}

// Always throws, so callers can use it where a return would otherwise be needed on bad text.
[[noreturn]] void notANumber(const QVariant &v)
{
    throw TovDataError(QStringLiteral("'%1' is not a valid number").arg(v.toString()));
}
} // namespace

bool isNull(const QVariant &v)
{
    // An empty QVariant and a typed null both count as NULL, so every reader below treats them
    // alike.
    return !v.isValid() || v.isNull();
}

qint64 toInteger(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (isDecimal(v)) {
        // Exact, halves away from zero, so large amounts keep their last digits.
        const OvDecimal d = v.value<OvDecimal>();
        // A scale of 0 is already whole. A negative scale, or one above 18, goes through double,
        // because 10 to the power of 19 would overflow qint64.
        if (d.scale <= 0 || d.scale > 18)
            return d.scale == 0 ? d.units : qRound64(d.toDouble());
        qint64 p = 1;
        for (int i = 0; i < d.scale; ++i)
            p *= 10;
        // Division truncates toward zero and the remainder then decides the rounding. Units 12345
        // at scale 2 give q 123 and r 45; 90 < 100, so the result is 123. Units -150 at scale 2
        // give q -1 and r -50; 100 >= 100, so the result is -2.
        const qint64 q = d.units / p, r = d.units % p;
        return (r >= 0 ? r : -r) * 2 >= p ? q + (d.units < 0 ? -1 : 1) : q;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        // Only whole numbers are accepted in text: "1.5" fails toLongLong and throws rather than
        // being rounded.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            notANumber(v);
        return n;
    }
    case QMetaType::Double:
        // Doubles round half away from zero through qRound64.
        return qRound64(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.toLongLong();
    }
}

double toFloat(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (isDecimal(v))
        return v.value<OvDecimal>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        // Text goes through the same OvNumber reader that compare uses, so a text that sorts as a
        // number also converts as one.
        const auto n = ovnet::OvNumber::parse(v.toString());
        if (!n)
            notANumber(v);
        return n->toDouble();
    }
    // Dates become day numbers, the same scale that DayNumberToDateTime reads back in toDateTime.
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return ovutil::DateTimeToDayNumber(toDateTime(v));
    return v.toDouble();
}

QString toString(const QVariant &v)
{
    if (isNull(v))
        return QString();
    if (isDecimal(v))
        return v.value<OvDecimal>().toString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        // Dates and times follow the program's format settings, so this text changes when those
        // settings do.
        return v.toDate().toString(ovutil::formatSettings().shortDateFormat);
    case QMetaType::QTime:
        return v.toTime().toString(ovutil::formatSettings().longTimeFormat);
    case QMetaType::QDateTime:
        return ovutil::DateTimeToStr(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3" rather than in
        // its 17-digit form.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        // Bytes are read as UTF-8, the same encoding coerce uses when it stores text in a byte
        // column.
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QDateTime toDateTime(const QVariant &v)
{
    if (isNull(v))
        return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        // A time alone gets the fixed date 1899-12-30, so it can be held and compared as a
        // date-time.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::Double:
        return ovutil::DayNumberToDateTime(v.toDouble());
    case QMetaType::QString: {
        // Unlike dateTimeOf, which returns nullopt, this throws on text that is no date.
        const auto t = parseDateTime(v.toString());
        if (!t)
            throw TovDataError(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
        return QDateTime(t->date, t->time);
    }
    default:
        return v.toDateTime();
    }
}

bool toBool(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Text that is neither true/false nor 1/0 reads as false instead of throwing.
        return parseBool(v.toString()).value_or(false);
    }
    if (isDecimal(v))
        return v.value<OvDecimal>().units != 0;
    return v.toBool();
}

QString displayText(const QVariant &v, FieldType type)
{
    if (isNull(v))
        return QString();
    // NULL shows nothing for every type. Binary and memo columns show a placeholder instead of
    // their content.
    switch (type) {
    case FieldType::Blob:
    case FieldType::Bytes:
        return QStringLiteral("(BLOB)");
    case FieldType::Memo:
        return QStringLiteral("(MEMO)");
    default:
        return toString(v);
    }
}

std::optional<ovnet::OvNumber> numberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return ovnet::OvNumber::ofInt(v.toLongLong());
    case QMetaType::ULongLong: {
        // Unsigned values above qint64's maximum fall back to a double and lose their exact low
        // digits.
        const qulonglong u = v.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? ovnet::OvNumber::ofDouble(double(u))
                                                                  : ovnet::OvNumber::ofInt(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return ovnet::OvNumber::ofDouble(v.toDouble());
    case QMetaType::Bool:
        return ovnet::OvNumber::ofInt(v.toBool() ? 1 : 0);
    default:
        // Text is never a number here. compareAsNumbers reads it separately, and only when the
        // other side is numeric.
        if (isDecimal(v))
            return ovnet::OvNumber::ofDecimal(v.value<OvDecimal>());
        return std::nullopt;
    }
}

namespace
{
int sign(int r)
{
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool temporal(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
           v.typeId() == QMetaType::QTime;
}

// Works like toDateTime, but returns nullopt for text that is no date and for values that are
// neither temporal nor text, so compare can fall back to text order instead of throwing.
std::optional<QDateTime> dateTimeOf(const QVariant &v)
{
    if (temporal(v))
        return toDateTime(v);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto t = parseDateTime(v.toString());
    if (!t)
        return std::nullopt;
    return QDateTime(t->date, t->time);
}

// A number against a text or a date; nullopt when the other side is no number.
std::optional<int> compareAsNumbers(const ovnet::OvNumber &n, const QVariant &other, bool numberFirst)
{
    std::optional<ovnet::OvNumber> o;
    if (other.typeId() == QMetaType::QString)
        o = ovnet::OvNumber::parse(other.toString());
    else if (temporal(other))
        o = ovnet::OvNumber::ofDouble(ovutil::DateTimeToDayNumber(toDateTime(other)));
    // A text that does not parse, or any other type, gives nullopt, so compare falls through to
    // the text order.
    if (!o)
        return std::nullopt;
    // numberFirst keeps the caller's argument order so the sign is not inverted: 5 against "7"
    // gives -1, while "7" against 5 gives 1.
    const int r = numberFirst ? ovnet::OvNumber::compare(n, *o) : ovnet::OvNumber::compare(*o, n);
    return r == ovnet::OvNumber::kNoOrder ? 0 : r;
}
} // namespace

int compare(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool na = isNull(a), nb = isNull(b);
    // NULL sorts before any value and two NULLs are equal, so compare(NULL, 0) is -1.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const auto numA = numberOf(a), numB = numberOf(b);
    if (numA && numB) {
        const int r = ovnet::OvNumber::compare(*numA, *numB);
        // OvNumber's no-order result counts as equal, so the answer stays -1, 0 or 1.
        return r == ovnet::OvNumber::kNoOrder ? 0 : r;
    }
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (b.toTime() < a.toTime() ? 1 : 0);
    // Example: 5 against "5.0" parses the text to 5 and gives 0. 3 against "abc" finds no number
    // and ends in the text order of "3" and "abc".
    if (numA || numB) {
        if (const auto r = numA ? compareAsNumbers(*numA, b, true) : compareAsNumbers(*numB, a, false))
            return *r;
    } else if (temporal(a) || temporal(b)) {
        // Two dates, or a date and a text date, are compared as date-times. A time against a date
        // first gets its fixed 1899-12-30 date from toDateTime.
        const auto x = dateTimeOf(a), y = dateTimeOf(b);
        if (x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    // QString::compare may return any negative or positive value; sign narrows it to -1, 0 or 1.
    return sign(QString::compare(toString(a), toString(b),
                                 caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

QVariant coerce(const QVariant &v, FieldType type, int scale)
{
    if (isNull(v))
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(qlonglong(toInteger(v)));
    case FieldType::Double:
        return QVariant(toFloat(v));
    case FieldType::Decimal: {
        std::optional<OvDecimal> d;
        if (isDecimal(v)) {
            // If rescaled yields nothing, d stays empty and the double path below gets a second
            // try before the throw.
            d = v.value<OvDecimal>().rescaled(scale);
        } else if (v.typeId() == QMetaType::QString) {
            const auto parsed = OvDecimal::fromString(v.toString());
            if (!parsed)
                notANumber(v);
            d = parsed->rescaled(scale);
        }
        if (!d) // money and quantities from arithmetic: round to the column's scale
            d = OvDecimal::fromDouble(qRound64(toFloat(v) * std::pow(10.0, scale)) / std::pow(10.0, scale),
                                      scale);
        if (!d)
            throw TovDataError(QStringLiteral("'%1' does not fit the field").arg(v.toString()));
        return QVariant::fromValue(*d);
    }
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(toString(v));
    case FieldType::Date:
        return QVariant(toDateTime(v).date());
    case FieldType::Time:
        return QVariant(toDateTime(v).time());
    case FieldType::Timestamp:
        return QVariant(toDateTime(v));
    case FieldType::Boolean:
        return QVariant(toBool(v));
    case FieldType::Bytes:
    case FieldType::Blob:
        // Text stored in a byte column is written as UTF-8; anything else uses QVariant's own byte
        // conversion.
        return v.typeId() == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case FieldType::Unknown:
        break;
    }
    // Unknown column types keep the value unchanged.
    return v;
}

} // namespace ovvalue
