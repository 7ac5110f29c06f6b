/*
 * Wraps table cells and literals as typed filter values, converts them between kinds, and orders
 * or matches them for the filter's comparisons. cellValue turns a cell's QVariant into a Val of
 * one kind. The to* helpers turn a Val into a number, boolean, date-time or time; for a string
 * literal they take the conversion already stored on its lit, and otherwise they parse the text.
 * compareValues picks one common kind for two operands and returns -1, 0, 1 or kNoOrder.
 * compareStrings and likeMatch map characters through keyChar with the cell's CaseMap and the
 * case-insensitive flag. truthOf turns any Val into a condition result, and failAt raises the
 * parse error.
 */
#include "TovFilterNodes.h"

#include "TovFilterExpression.h"

#include <cmath>
#include <limits>
#include <QDateTime>

namespace ovfilter
{

// Returns -1, 0 or 1. With no case map on either side, Qt's compare does the work. Otherwise each
// code unit is mapped by keyChar with its own side's map, and the mapped code units are compared.
// When one string is a prefix of the other, the shorter orders first, so "ab" comes before "abc".
int compareStrings(QStringView a, CaseMap ca, QStringView b, CaseMap cb, bool ci)
{
    if (ca == CaseMap::None && cb == CaseMap::None) {
        const int r = a.compare(b, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // Qt may return any negative or positive amount; this clamps it to -1 or 1 for callers
        // that test the exact value.
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = keyChar(a[i].unicode(), ca, ci);
        const char16_t y = keyChar(b[i].unicode(), cb, ci);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Matches s against a LIKE pattern where % takes any run of characters, including none, and _
// takes exactly one. The match is greedy and backtracks to the last %. Only the subject's
// characters go through keyChar. Example: s "abc" and p "a%c": 'a' matches, % records starP=2 and
// starS=1, then 'b' fails against 'c'. The match backtracks to pi=2 and si=2, 'c' matches, and the
// call ends with pi=3, which equals p.size().
bool likeMatch(QStringView s, CaseMap cm, bool ci, QStringView p)
{
    qsizetype si = 0;
    qsizetype pi = 0;
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            // Remembers the position just after % and where the subject stood, so a later mismatch
            // can retry with % swallowing one more character.
            starP = ++pi;
            starS = si;
            continue;
        }
        if (pi < p.size() && (p[pi] == u'_' || keyChar(s[si].unicode(), cm, ci) == p[pi].unicode())) {
            ++si;
            ++pi;
            continue;
        }
        // A mismatch with no earlier % to fall back on fails outright.
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    // Trailing % signs match an empty rest, so "ab" matches "ab%%".
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

// The Val keeps a pointer to the cell and, for byte arrays, to its QByteArray, so it must not
// outlive the QVariant. Integral types become integer Nums and floating types become double Nums.
// A Bool becomes a Num of 0 or 1 of kind Bool, and a QDate becomes a Date at midnight. An invalid
// variant becomes Null.
Val cellValue(const QVariant &cell, CaseMap cm)
{
    Val v;
    v.cell = &cell;
    v.cmap = cm;
    const void *p = cell.constData();
    switch (cell.typeId()) {
    case QMetaType::UnknownType:
        v.kind = Val::Null;
        break;
    case QMetaType::LongLong:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const qlonglong *>(p));
        break;
    case QMetaType::Int:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const int *>(p));
        break;
    case QMetaType::UInt:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const uint *>(p));
        break;
    case QMetaType::Short:
        v.kind = Val::Number;
        v.num = Num::ofInt(*static_cast<const short *>(p));
        break;
    case QMetaType::ULongLong: {
        const qulonglong u = *static_cast<const qulonglong *>(p);
        v.kind = Val::Number;
        // A qulonglong above the qint64 maximum cannot be held as an integer, so it becomes a
        // double; 2^63 gives about 9.22e18.
        v.num = u > qulonglong(std::numeric_limits<qint64>::max()) ? Num::ofDouble(double(u))
                                                                   : Num::ofInt(qint64(u));
        break;
    }
    case QMetaType::Double:
        v.kind = Val::Number;
        v.num = Num::ofDouble(*static_cast<const double *>(p));
        break;
    case QMetaType::Float:
        v.kind = Val::Number;
        v.num = Num::ofDouble(*static_cast<const float *>(p));
        break;
    case QMetaType::Bool:
        v.kind = Val::Bool;
        v.num = Num::ofInt(*static_cast<const bool *>(p) ? 1 : 0);
        break;
    case QMetaType::QString:
        v.kind = Val::String;
        v.str = *static_cast<const QString *>(p);
        break;
    case QMetaType::QDate:
        v.kind = Val::Date;
        v.date = *static_cast<const QDate *>(p);
        v.time = QTime(0, 0);
        break;
    case QMetaType::QTime:
        v.kind = Val::Time;
        v.time = *static_cast<const QTime *>(p);
        break;
    case QMetaType::QDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(p);
        v.kind = Val::DateTime;
        v.date = dt.date();
        v.time = dt.time();
        break;
    }
    case QMetaType::QByteArray:
        v.kind = Val::Bytes;
        v.bytes = static_cast<const QByteArray *>(p);
        break;
    default:
        // Decimals become Nums of their own kind. Every other unlisted type becomes Other, which
        // compareValues never orders.
        if (cell.typeId() == kDecimalTypeId) {
            v.kind = Val::Number;
            v.num = Num::ofDecimal(*static_cast<const OvDecimal *>(p));
        } else {
            v.kind = Val::Other;
        }
        break;
    }
    return v;
}

// Numbers and Bools give their Num. Strings give the literal's prepared number, or else whatever
// OvNumber::parse makes of the text. Every other kind gives nothing.
std::optional<Num> toNum(const Val &v)
{
    if (v.kind == Val::Number || v.kind == Val::Bool)
        return v.num;
    if (v.kind == Val::String)
        return v.lit ? v.lit->asNum : OvNumber::parse(v.str);
    return std::nullopt;
}

// A string is read as a boolean and becomes 1 or 0. A string that the boolean reading rejects
// gives nothing, even if it would parse as a number. Other kinds fall back to toNum.
std::optional<Num> toBoolNum(const Val &v)
{
    if (v.kind == Val::String) {
        const auto b = v.lit ? v.lit->asBool : ovvalue::parseBool(v.str);
        if (b)
            return Num::ofInt(*b);
        return std::nullopt;
    }
    return toNum(v);
}

// A Date carries the midnight time that cellValue gave it, so it compares like a DateTime at
// 00:00.
std::optional<DateTimeText> toDateTime(const Val &v)
{
    if (v.kind == Val::Date || v.kind == Val::DateTime)
        return DateTimeText{v.date, v.time};
    if (v.kind == Val::String)
        return v.lit ? v.lit->asDateTime : ovvalue::parseDateTime(v.str);
    return std::nullopt;
}

std::optional<QTime> toTime(const Val &v)
{
    if (v.kind == Val::Time)
        return v.time;
    if (v.kind == Val::String)
        return v.lit ? v.lit->asTime : ovvalue::parseTime(v.str);
    return std::nullopt;
}

// Uses only operator<, so T needs nothing else to be ordered.
template <typename T> int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Chooses the comparison by the operands' kinds in a fixed priority. Null on either side gives
// kNoOrder, and two Strings compare as text. After that come date or date-time, time, bool, number
// and bytes, with the other side converted to that kind. Example: a Number against a String goes
// to the Number branch; if the string converts, the two Nums are compared, and otherwise the
// result is kNoOrder.
int compareValues(const Val &a, const Val &b, bool ci)
{
    if (a.kind == Val::Null || b.kind == Val::Null)
        return kNoOrder;
    if (a.kind == Val::String && b.kind == Val::String)
        return compareStrings(a.str, a.cmap, b.str, b.cmap, ci);

    auto either = [&](Val::Kind k) { return a.kind == k || b.kind == k; };
    if (either(Val::Date) || either(Val::DateTime)) {
        const auto x = toDateTime(a);
        const auto y = toDateTime(b);
        if (!x || !y)
            return kNoOrder;
        // The date decides first and the time only breaks a tie.
        const int r = order(x->date, y->date);
        return r != 0 ? r : order(x->time, y->time);
    }
    if (either(Val::Time)) {
        const auto x = toTime(a);
        const auto y = toTime(b);
        return x && y ? order(*x, *y) : kNoOrder;
    }
    // Bool is checked before Number, so a Bool against a String reads the string as a boolean, not
    // as a number.
    if (either(Val::Bool)) {
        const auto x = toBoolNum(a);
        const auto y = toBoolNum(b);
        return x && y ? Num::compare(*x, *y) : kNoOrder;
    }
    if (either(Val::Number)) {
        const auto x = toNum(a);
        const auto y = toNum(b);
        return x && y ? Num::compare(*x, *y) : kNoOrder;
    }
    if (either(Val::Bytes)) {
        // A string takes part as the literal's prepared bytes, or else as its UTF-8 encoding.
        auto bytesOf = [](const Val &v) -> std::optional<QByteArray> {
            if (v.kind == Val::Bytes)
                return *v.bytes;
            if (v.kind == Val::String)
                return v.lit ? v.lit->asBytes : v.str.toUtf8();
            return std::nullopt;
        };
        const auto x = bytesOf(a);
        const auto y = bytesOf(b);
        if (!x || !y)
            return kNoOrder;
        const int r = x->compare(*y);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return kNoOrder;
}

// True only when the value converts through toBoolNum to a nonzero number. Null, unconvertible
// strings, dates, times, bytes and Other are all false.
bool truthOf(const Val &v)
{
    const auto n = toBoolNum(v);
    return n && Num::compare(*n, Num::ofInt(0)) != 0;
}

// Always throws. The text and the position go into the message so the caller can see where parsing
// stopped.
void failAt(const QString &text, qsizetype pos, const QString &what)
{
    throw TovFilterError(
        QStringLiteral("Bad filter expression \"%1\" at position %2: %3").arg(text).arg(pos).arg(what));
}

} // namespace ovfilter
