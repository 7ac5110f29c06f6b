#pragma once

#include <QDateTime>
#include <QString>

// Dates as day numbers: day 0 is 30.12.1899 and the fraction is the time of day.
namespace ovutil
{

using TDateTime = double;

TDateTime DateToDayNumber(const QDate &date);
TDateTime DateTimeToDayNumber(const QDateTime &dateTime);
// Invalid QDate / QDateTime when the number is out of the years 1..9999.
QDate DayNumberToDate(TDateTime value);
QDateTime DayNumberToDateTime(TDateTime value);

// The program's date and time formats as Qt patterns. They start as the workstation's regional
// formats; the main window forces the date to "dd.MM.yyyy" (separator ".").
struct FormatSettings {
    QString shortDateFormat;
    QString longTimeFormat;
};
const FormatSettings &formatSettings();
void setFormatSettings(const FormatSettings &settings);

// Date, a blank and the time; the time is left out when it is exactly midnight.
QString DateTimeToStr(const QDateTime &dateTime);
// Reads a date written in the short date format (day, month and year in its order, with its
// separator; a one- or two-digit year falls within 50 years before or after this year).
bool TryStrToDate(const QString &text, TDateTime &result);

QString Dtos(TDateTime date);
// Day 0 when the text is not a date.
TDateTime StoD(const QString &s);
QString StrNow();
QString StrNowStamp();
QString StrNowStamp(const QDateTime &at);

} // namespace ovutil
