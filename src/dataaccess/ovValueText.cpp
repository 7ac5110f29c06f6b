// Reading values written as text: the one date, time and yes/no reader of the client.

#include "ovDateUtils.h"
#include "ovValue.h"

namespace ovvalue
{

namespace
{
// Reads up to maxDigits decimal digits at i; -1 when there are fewer than minDigits.
int readDigits(QStringView s, qsizetype &i, int minDigits, int maxDigits)
{
    // i moves past every digit read, even when fewer than minDigits were found, so callers stop on
    // -1 and do not reuse i. Example: "2024-" with min 4 and max 4 returns 2024 and leaves i on
    // the '-'.
    int value = 0;
    int n = 0;
    while (i < s.size() && n < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
        value = value * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    return n >= minDigits ? value : -1;
}

std::optional<QTime> parseTimeAt(QStringView s, qsizetype &i)
{
    // Hours take one or two digits; minutes and seconds take exactly two. QTime's validity check
    // below rejects values such as 25:00 or 10:61.
    const int h = readDigits(s, i, 1, 2);
    if (h < 0 || i >= s.size() || s[i] != u':')
        return std::nullopt;
    ++i;
    const int m = readDigits(s, i, 2, 2);
    if (m < 0)
        return std::nullopt;
    int sec = 0;
    int ms = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = readDigits(s, i, 2, 2);
        if (sec < 0)
            return std::nullopt;
        if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
            ++i;
            const qsizetype start = i;
            ms = readDigits(s, i, 1, 3);
            if (ms < 0)
                return std::nullopt;
            // The fraction is padded to milliseconds: ".5" gives 500 and ".05" gives 50.
            for (qsizetype n = i - start; n < 3; ++n)
                ms *= 10;
        }
    }
    const QTime t(h, m, sec, ms);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// 'dd.mm.yyyy' (the users' format) or 'yyyy-mm-dd'; i ends after the date.
std::optional<QDate> parseDateAt(QStringView s, qsizetype &i)
{
    int y = 0;
    int m = 0;
    int d = 0;
    const int first = readDigits(s, i, 1, 4);
    if (first < 0 || i >= s.size())
        return std::nullopt;
    // i is counted from the start of the text, so i <= 2 means a one- or two-digit day and i == 4
    // means a four-digit year. "1.2.2024" reads as 1 February 2024 and "2024-1-5" as 5 January.
    if (s[i] == u'.' && i <= 2) {
        ++i;
        d = first;
        m = readDigits(s, i, 1, 2);
        if (m < 0 || i >= s.size() || s[i] != u'.')
            return std::nullopt;
        ++i;
        y = readDigits(s, i, 4, 4);
    } else if (s[i] == u'-' && i == 4) {
        ++i;
        y = first;
        m = readDigits(s, i, 1, 2);
        if (m < 0 || i >= s.size() || s[i] != u'-')
            return std::nullopt;
        ++i;
        d = readDigits(s, i, 1, 2);
    } else {
        return std::nullopt;
    }
    // y is -1 when the dot form has fewer than four year digits, so "1.2.24" fails here and
    // parseDateTime then tries the short date format.
    if (y < 0 || d < 0)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}
} // namespace

std::optional<QTime> parseTime(QStringView s)
{
    s = s.trimmed();
    qsizetype i = 0;
    auto t = parseTimeAt(s, i);
    // The time must take up the whole trimmed text.
    if (!t || i != s.size())
        return std::nullopt;
    return t;
}

std::optional<DateTimeText> parseDateTime(QStringView s)
{
    s = s.trimmed();
    qsizetype i = 0;
    const auto date = parseDateAt(s, i);
    if (!date) { // the program's own short date format, date only
        ovutil::TDateTime day = 0;
        if (!s.isEmpty() && ovutil::TryStrToDate(s.toString(), day))
            return DateTimeText{ovutil::DayNumberToDate(day), QTime(0, 0)};
        return std::nullopt;
    }
    QTime time(0, 0);
    // After the date, only ' ' or 'T' followed by a time that runs to the end is allowed:
    // "2024-01-05T10:30" passes, while "2024-01-05 x" fails.
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T')
            return std::nullopt;
        ++i;
        auto t = parseTimeAt(s, i);
        if (!t || i != s.size())
            return std::nullopt;
        time = *t;
    }
    return DateTimeText{*date, time};
}

std::optional<bool> parseBool(QStringView s)
{
    s = s.trimmed();
    // Any other text, such as "yes", gives nullopt.
    if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1")
        return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0")
        return false;
    return std::nullopt;
}

} // namespace ovvalue
