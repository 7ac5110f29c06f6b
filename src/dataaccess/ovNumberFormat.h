#pragma once

#include <QString>

// A number written by a display format of the book definitions: up to three sections
// "positive;negative;zero"; in a section "," asks for groups of thousands, zeros after "." are
// decimals always written and "#" after "." decimals written when not zero; any other character
// is written as it stands (a "-" in the negative section). The Russian separators are used.
QString FormatFloat(const QString &format, double value);
