/*
 * Converts between Qt dates and day numbers, and reads and writes dates in a process-wide pair of
 * format patterns. The patterns live in one static FormatSettings, built on first use from the
 * system locale. formatSettings and setFormatSettings share it, so a change affects every later
 * DateTimeToStr and TryStrToDate call. Conversions back from a number return invalid Qt values
 * outside years 1..9999.
 */
#include "ovDateUtils.h"

#include "ovStrUtils.h"

#include <cmath>
#include <QLocale>
#include <QStringList>

namespace ovutil
{

namespace
{

constexpr qint64 kMsPerDay = 86400000;
// 01.01.0001 and 01.01.10000 as day numbers: the range a date can take.
constexpr double kFirstDay = -693593;
constexpr double kPastLastDay = 2958466;
// Two-digit years fall in the hundred-year window that starts this many years before the current
// year.
constexpr int kTwoDigitYearWindow = 50;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

// The regional long time format carries the time zone; the program never shows it.
QString withoutTimeZone(const QString &pattern)
{
    QString result;
    bool quoted = false;
    // Skips every unquoted 't', the Qt time-zone letter, and keeps quoted literal text; the quote
    // character itself is kept and only flips the state.
    for (QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

FormatSettings &settingsRef()
{
    // The lambda runs once, on the first call, so the system locale is read only then.
    static FormatSettings settings = [] {
        const QLocale locale = QLocale::system();
        return FormatSettings{locale.dateFormat(QLocale::ShortFormat),
                              withoutTimeZone(locale.timeFormat(QLocale::LongFormat))};
    }();
    return settings;
}

bool readNumber(const QString &text, int &value, qsizetype &digits)
{
    const QString t = Trim(text);
    digits = t.size();
    // Accepts only one to four ASCII digits after trimming, so signs and five-digit years fail.
    if (digits == 0 || digits > 4)
        return false;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    value = t.toInt();
    return true;
}

} // namespace

TDateTime DateToDayNumber(const QDate &date)
{
    return date.isValid() ? double(epoch().daysTo(date)) : 0.0;
}

TDateTime DateTimeToDayNumber(const QDateTime &dateTime)
{
    const double days = DateToDayNumber(dateTime.date());
    const double time = double(dateTime.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before day 0 the fraction still counts forward from midnight, so it is subtracted.
    return days < 0 ? days - time : days + time;
}

QDateTime DayNumberToDateTime(TDateTime value)
{
    if (!std::isfinite(value) || value <= kFirstDay - 1 || value >= kPastLastDay)
        return {};
    // Rounds to whole milliseconds before truncating division splits days from time. The time is
    // the remainder of the magnitude, which mirrors DateTimeToDayNumber: -1.25 gives days -1 and a
    // time of 06:00.
    const qint64 ms = std::llround(value * kMsPerDay);
    const qint64 days = ms / kMsPerDay;
    const qint64 time = (ms < 0 ? -ms : ms) % kMsPerDay;
    const QDate date = epoch().addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(time)));
}

QDate DayNumberToDate(TDateTime value)
{
    return DayNumberToDateTime(value).date();
}

const FormatSettings &formatSettings()
{
    return settingsRef();
}

void setFormatSettings(const FormatSettings &settings)
{
    settingsRef() = settings;
}

QString DateTimeToStr(const QDateTime &dateTime)
{
    const FormatSettings &fs = formatSettings();
    QString text = dateTime.date().toString(fs.shortDateFormat);
    if (dateTime.time() != QTime(0, 0))
        text += u' ' + dateTime.time().toString(fs.longTimeFormat);
    return text;
}

bool TryStrToDate(const QString &text, TDateTime &result)
{
    const QString format = formatSettings().shortDateFormat;
    // The separator is the first character that is neither a letter nor a quote, or '.' if there
    // is none; "dd/MM/yyyy" gives '/'.
    QChar separator = u'.';
    for (QChar c : format) {
        if (!c.isLetter() && c != u'\'') {
            separator = c;
            break;
        }
    }
    // Order of day, month and year as their first letters stand in the format.
    QString order;
    for (QChar c : format) {
        const QChar k = c.toLower();
        if ((k == u'd' || k == u'm' || k == u'y') && !order.contains(k))
            order += k;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");

    const QStringList parts = Trim(text).split(separator);
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    // With two parts the year is left out of the order and stays the current year.
    if (parts.size() == 2)
        order.remove(u'y');

    int day = 0, month = 0;
    int year = QDate::currentDate().year();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        int value = 0;
        qsizetype digits = 0;
        if (!readNumber(parts.at(i), value, digits))
            return false;
        switch (order.at(i).unicode()) {
        case u'd':
            day = value;
            break;
        case u'm':
            month = value;
            break;
        default:
            year = value;
            // Also applies to one-digit years. With window start 1975, 30 becomes 1930, which is
            // below 1975 and so moves to 2030; 80 becomes 1980 and stays.
            if (digits <= 2) {
                const int windowStart = QDate::currentDate().year() - kTwoDigitYearWindow;
                year += windowStart / 100 * 100;
                if (year < windowStart)
                    year += 100;
            }
            break;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1 || year > 9999)
        return false;
    result = DateToDayNumber(date);
    return true;
}

QString Dtos(TDateTime date)
{
    const QDate d = DayNumberToDate(date);
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

TDateTime StoD(const QString &s)
{
    // The pieces are joined as day.month.year to match the "dd.MM.yyyy" short format. Any text
    // that fails to parse yields day 0.
    const QString text = Copy(s, 7, 2) + u'.' + Copy(s, 5, 2) + u'.' + Copy(s, 1, 4);
    TDateTime result = 0;
    return TryStrToDate(text, result) ? result : 0;
}

QString StrNow()
{
    return DateTimeToStr(QDateTime::currentDateTime());
}

QString StrNowStamp()
{
    return StrNowStamp(QDateTime::currentDateTime());
}

QString StrNowStamp(const QDateTime &at)
{
    return at.toString(QStringLiteral("ddMMyyyy_HHmmss"));
}

} // namespace ovutil
