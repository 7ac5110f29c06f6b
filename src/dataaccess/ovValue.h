#pragma once

#include "net/OvNumber.h"
#include "net/WireValue.h"

#include <optional>
#include <QDateTime>
#include <QStringView>
#include <QVariant>

// The client's one value core: conversions between the typed values of fields and parameters and
// what callers ask for (NULL reads as 0, "" or false), the readers of numbers, dates and yes/no
// written as text, and the order of two values. Datasets, indexes, ranges, sorting, Locate and the
// filter evaluator all decide with these, so they never disagree on a cell.
namespace ovvalue
{

struct DateTimeText {
    QDate date;
    QTime time; // midnight for a plain date
};
// 'dd.mm.yyyy' or 'yyyy-mm-dd', optionally followed by ' ' or 'T' and h:mm[:ss[.zzz]]; otherwise a
// date alone in the program's short date format.
std::optional<DateTimeText> parseDateTime(QStringView text);
std::optional<QTime> parseTime(QStringView text); // h:mm[:ss[.zzz]]
std::optional<bool> parseBool(QStringView text);  // true / false in any case, 1 / 0
// Integers, doubles, exact decimals and booleans as numbers; nullopt for anything else.
std::optional<ovnet::OvNumber> numberOf(const QVariant &v);

bool isNull(const QVariant &v);
qint64 toInteger(const QVariant &v); // throws TovDataError on text that is no number
double toFloat(const QVariant &v);   // same
QString toString(const QVariant &v); // dates in the program's formats, decimals with their scale
QDateTime toDateTime(const QVariant &v);
bool toBool(const QVariant &v);
// The text a grid shows for a value of the given type.
QString displayText(const QVariant &v, ovnet::FieldType type);
// Orders two values for sorting, ranges and Locate: NULL first, numbers by exact value, texts by
// code points (optionally without case), dates by time, a text against a number or a date read
// as one when it is one; -1, 0 or 1.
int compare(const QVariant &a, const QVariant &b, bool caseInsensitive = false);
// Converts a value set by a caller to the storage form of a column type; throws on a misfit.
QVariant coerce(const QVariant &v, ovnet::FieldType type, int scale);

} // namespace ovvalue
