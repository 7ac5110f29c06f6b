/*
 * Builds, converts, reads and orders OvNumber values. An exact number keeps integer units and a
 * decimal scale from 0 to 18; anything outside that falls back to a double. parse reads plain
 * digit text straight into units and scale, and hands exponents or overlong digit runs to the C
 * locale's double reader. compare brings two exact sides to a common scale in 128-bit arithmetic,
 * and compares as doubles whenever either side is not exact.
 */
#include "OvNumber.h"

#include <cmath>
#include <QLocale>

namespace ovnet
{

namespace
{
constexpr int kMaxScale = 18;

qint64 pow10(int n)
{
    // Clamped so that a scale outside 0..18 never reaches OvDecimal::pow10.
    return OvDecimal::pow10(qBound(0, n, kMaxScale));
}
} // namespace

OvNumber OvNumber::ofDecimal(const OvDecimal &v)
{
    // A scale outside 0..18 cannot be kept exact here, so such a decimal becomes a double.
    if (v.scale < 0 || v.scale > kMaxScale)
        return ofDouble(v.toDouble());
    return OvNumber{true, v.units, v.scale, 0};
}

double OvNumber::toDouble() const
{
    return exact ? double(units) / double(pow10(scale)) : d;
}

std::optional<OvDecimal> OvNumber::toDecimal() const
{
    if (!exact)
        return std::nullopt;
    return OvDecimal{units, scale};
}

std::optional<OvNumber> OvNumber::parse(QStringView s)
{
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        ++i;
    }
    qint64 units = 0;
    // Stays -1 until a separator is seen, then counts the digits after it: "12.30" ends with units
    // 1230 and scale 2.
    int scale = -1;
    bool anyDigit = false;
    bool fitsExact = true;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // Only the first separator counts; a second one fails the digit test below and ends the
        // scan.
        if ((c == u'.' || c == u',') && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        anyDigit = true;
        // After a qint64 overflow or a 19th fraction digit, the exact reading is abandoned, but
        // the scan goes on so that i still tells whether the whole text was digits.
        if (fitsExact && (__builtin_mul_overflow(units, qint64(10), &units) ||
                          __builtin_add_overflow(units, qint64(c - u'0'), &units) ||
                          (scale >= 0 && scale + 1 > kMaxScale)))
            fitsExact = false;
        if (scale >= 0)
            ++scale;
    }
    if (!anyDigit)
        return std::nullopt;
    // A stop before the end (an exponent, a second separator, other text) or a lost digit sends
    // the text to the double reader, which must read all of it.
    if (i == s.size() && fitsExact)
        return OvNumber{true, negative ? -units : units, qMax(scale, 0), 0};
    // Exponent, overflow or a very long fraction: the C locale reads it as a double.
    bool ok = false;
    const double d = QLocale::c().toDouble(s.toString().replace(u',', u'.'), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return ofDouble(d);
}

int OvNumber::compare(const OvNumber &a, const OvNumber &b)
{
    if (a.exact && b.exact) {
        // 10^18 * 2^63 still fits 128 bits.
        __int128 x = a.units;
        __int128 y = b.units;
        if (a.scale < b.scale)
            x *= pow10(b.scale - a.scale);
        else if (b.scale < a.scale)
            y *= pow10(a.scale - b.scale);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A double is only as exact as itself: the other side is read at its precision too.
    const double x = a.toDouble();
    const double y = b.toDouble();
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    // Neither less nor greater nor equal only happens with a NaN.
    return x == y ? 0 : kNoOrder;
}

} // namespace ovnet
