#pragma once

#include <optional>
#include <QMetaType>
#include <QString>

namespace ovnet
{

// Exact decimal of NUMERIC/DECIMAL columns: units * 10^-scale.
struct OvDecimal {
    qint64 units = 0;
    int scale = 0;

    static qint64 pow10(int n); // n from 0 to 18
    double toDouble() const;
    QString toString() const; // "-12.30" style, always `scale` fraction digits
    // Exact rescale; nullopt when digits would be lost or the value overflows.
    std::optional<OvDecimal> rescaled(int newScale) const;
    // The number reader of OvNumber; nullopt unless the text is exact.
    static std::optional<OvDecimal> fromString(const QString &text);
    // A double that is (within rounding noise) a multiple of 10^-scale.
    static std::optional<OvDecimal> fromDouble(double value, int scale);

    // Exact order of the values whatever the scales: -1, 0 or 1.
    static int compare(const OvDecimal &a, const OvDecimal &b);
    friend bool operator==(const OvDecimal &a, const OvDecimal &b) { return compare(a, b) == 0; }
};

} // namespace ovnet

Q_DECLARE_METATYPE(ovnet::OvDecimal)
