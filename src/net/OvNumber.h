#pragma once

#include "OvDecimal.h"

#include <optional>
#include <QStringView>

namespace ovnet
{

// A number as every comparison in the client sees it: exact (units * 10^-scale) while it can be,
// a double otherwise. Integers, exact decimals and numeric text compare without rounding.
struct OvNumber {
    bool exact = true;
    qint64 units = 0;
    int scale = 0;
    double d = 0;

    // compare() result when two numbers have no order (a NaN).
    static constexpr int kNoOrder = 2;

    static OvNumber ofInt(qint64 v) { return OvNumber{true, v, 0, 0}; }
    static OvNumber ofDouble(double v) { return OvNumber{false, 0, 0, v}; }
    static OvNumber ofDecimal(const OvDecimal &v);
    double toDouble() const;
    std::optional<OvDecimal> toDecimal() const; // exact numbers only

    // Optional sign, digits with at most one "." or "," as the decimal separator, blanks around.
    // Exact when the digits fit; an exponent or more digits than fit give a double.
    static std::optional<OvNumber> parse(QStringView text);
    // -1, 0 or 1; kNoOrder when either side is NaN.
    static int compare(const OvNumber &a, const OvNumber &b);
};

} // namespace ovnet
