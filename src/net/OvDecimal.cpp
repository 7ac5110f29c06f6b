/*
 * Holds a fixed-point decimal as a 64-bit count of units and a power-of-ten scale, where the value
 * is units / 10^scale. Text and double output, exact rescaling and conversion from doubles work on
 * that pair directly, while parsing and comparison go through OvNumber. Rescaling and fromDouble
 * return nullopt instead of overflowing or losing digits.
 */
#include "OvDecimal.h"

#include "OvNumber.h"

#include <cmath>
#include <limits>

namespace ovnet
{

namespace
{
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};
constexpr int kMaxScale = 18;
} // namespace

qint64 OvDecimal::pow10(int n)
{
    // No bounds check: n must lie within 0..18.
    return kPow10[n];
}

double OvDecimal::toDouble() const
{
    // The scale is clamped to 0..18 before the table lookup.
    return double(units) / double(kPow10[qBound(0, scale, kMaxScale)]);
}

QString OvDecimal::toString() const
{
    const int sc = qBound(0, scale, kMaxScale);
    const bool negative = units < 0;
    // Work on the magnitude as unsigned so INT64_MIN is fine.
    quint64 mag = negative ? quint64(0) - quint64(units) : quint64(units);
    QString digits = QString::number(mag);
    if (sc > 0) {
        // Pads with zeros so at least one digit precedes the point: units 5 at scale 3 gives
        // "0005", then "0.005".
        if (digits.size() <= sc)
            digits.prepend(QString(sc - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - sc, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

std::optional<OvDecimal> OvDecimal::rescaled(int newScale) const
{
    if (newScale < 0 || newScale > kMaxScale || scale < 0 || scale > kMaxScale)
        return std::nullopt;
    if (newScale == scale)
        return *this;
    if (newScale > scale) {
        qint64 out = 0;
        // Raising the scale multiplies with an overflow check; for example, 12 at scale 2 becomes
        // 1200 at scale 4.
        if (__builtin_mul_overflow(units, kPow10[newScale - scale], &out))
            return std::nullopt;
        return OvDecimal{out, newScale};
    }
    const qint64 div = kPow10[scale - newScale];
    // Lowering the scale works only when no digits are lost: 1200 at scale 3 becomes 12 at scale
    // 1, but 1234 gives nullopt.
    if (units % div != 0)
        return std::nullopt;
    return OvDecimal{units / div, newScale};
}

std::optional<OvDecimal> OvDecimal::fromString(const QString &text)
{
    const auto n = OvNumber::parse(text);
    return n ? n->toDecimal() : std::nullopt;
}

std::optional<OvDecimal> OvDecimal::fromDouble(double value, int scale)
{
    if (!std::isfinite(value) || scale < 0 || scale > kMaxScale)
        return std::nullopt;
    const long double scaled = static_cast<long double>(value) * kPow10[scale];
    const long double rounded = std::round(scaled);
    // Rejects magnitudes at or above 9.2e18, just under the qint64 maximum of about 9.22e18.
    if (std::fabs(rounded) >= 9.2e18L)
        return std::nullopt;
    // Binary doubles carry noise in the last bits; anything beyond that is a real fraction.
    const long double tolerance = std::max(1e-6L, std::fabs(scaled) * 1e-12L);
    // For example, 0.1 at scale 2 rounds to 10 within tolerance, while 0.125 at scale 2 leaves
    // 12.5 and is refused.
    if (std::fabs(scaled - rounded) > tolerance)
        return std::nullopt;
    return OvDecimal{qint64(rounded), scale};
}

int OvDecimal::compare(const OvDecimal &a, const OvDecimal &b)
{
    return OvNumber::compare(OvNumber::ofDecimal(a), OvNumber::ofDecimal(b));
}

} // namespace ovnet
