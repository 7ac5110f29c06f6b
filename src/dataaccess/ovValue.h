#pragma once

#include "WireValue.h"

#include <QDateTime>
#include <QVariant>

// Conversions between the typed values of fields and parameters and what callers ask for,
// with the rules of the desk client's datasets (NULL reads as 0, "" or false).
namespace ovvalue
{

bool isNull(const QVariant &v);
qint64 toInteger(const QVariant &v); // throws std::runtime_error on text that is no number
double toFloat(const QVariant &v);   // same
QString toString(const QVariant &v); // dates in the program's formats, decimals with their scale
QDateTime toDateTime(const QVariant &v);
bool toBool(const QVariant &v);
// The text a grid shows for a value of the given type.
QString displayText(const QVariant &v, ovnet::FieldType type);
// Orders two values for sorting, ranges and Locate: NULL first, numbers by value, texts by code
// points (optionally without case), dates by time; -1, 0 or 1.
int compare(const QVariant &a, const QVariant &b, bool caseInsensitive = false);
// Converts a value set by a caller to the storage form of a column type; throws on a misfit.
QVariant coerce(const QVariant &v, ovnet::FieldType type, int scale);

} // namespace ovvalue
