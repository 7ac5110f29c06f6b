/*
 * Converts a TSeriesRule to and from a recurrence rule string of ';'-separated NAME=VALUE parts,
 * and expands rule strings into start times with the libical recurrence iterator. ToRRule and
 * FromRRule work on the struct's fields. Expand, EndBefore and From work on rule text plus the
 * series' first start. EndBefore and From rebuild the text by dropping its COUNT and UNTIL parts
 * and appending a COUNT counted from Expand's result. Expand stops at kMaxOccurrences starts or
 * one year after the first start, and refuses a rule that does not itself give the first start.
 */
#include "TSeriesRule.h"

#include "calendar/IcsEventWriter.h"
#include "text/TextLoading.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{
// Index i is Qt weekday i + 1 (Monday = 1); ToRRule and FromRRule both rely on this order.
const char *const kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// Only the date and time fields are used, so the result is a local date-time and any zone on the
// value is dropped.
QDateTime fromIcal(const icaltimetype &v)
{
    return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second));
}

// The name must be followed by '=', so "COUNT" cannot match a longer name. For example,
// part("FREQ=WEEKLY;count=5", "COUNT") gives "5". An absent part gives an empty string.
QString part(const QString &rrule, const QString &name)
{
    for (const QString &p : rrule.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (p.startsWith(name + QLatin1Char('='), Qt::CaseInsensitive))
            return p.mid(name.size() + 1);
    return {};
}

// Callers append a fresh COUNT to this, so the result never holds two end parts.
QString withoutEnd(const QString &rrule)
{
    QStringList kept;
    for (const QString &p : rrule.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.startsWith(QLatin1String("COUNT="), Qt::CaseInsensitive) &&
            !p.startsWith(QLatin1String("UNTIL="), Qt::CaseInsensitive))
            kept << p;
    return kept.join(QLatin1Char(';'));
}

// UNTIL is inclusive, so it uses the last second of the day and a start at any time on that date
// still counts.
QString untilText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
}
} // namespace

// The interval is clamped to at least 1. Weekly BYDAY is written Monday first, whatever order
// weekdays holds. Monthly writes no INTERVAL, so it repeats every month. COUNT wins when both
// count and until are set.
QString TSeriesRule::ToRRule() const
{
    QStringList parts;
    switch (frequency) {
    case Frequency::Daily:
        parts << QStringLiteral("FREQ=DAILY") << QStringLiteral("INTERVAL=%1").arg(qMax(1, interval));
        break;
    case Frequency::Weekly: {
        parts << QStringLiteral("FREQ=WEEKLY") << QStringLiteral("INTERVAL=%1").arg(qMax(1, interval));
        QStringList days;
        for (int d = 1; d <= 7; ++d)
            if (weekdays.contains(d))
                days << QLatin1String(kDays[d - 1]);
        // With no weekdays chosen, BYDAY is left out, and the standard then repeats on the first
        // start's weekday.
        if (!days.isEmpty())
            parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
        break;
    }
    case Frequency::Monthly:
        parts << QStringLiteral("FREQ=MONTHLY")
              << QStringLiteral("BYMONTHDAY=%1").arg(qBound(1, monthDay, 31));
        break;
    }
    if (count > 0)
        parts << QStringLiteral("COUNT=%1").arg(count);
    else if (until.isValid())
        parts << QStringLiteral("UNTIL=") + untilText(until);
    return parts.join(QLatin1Char(';'));
}

// A missing or unknown FREQ gives nullopt. A missing, zero or bad INTERVAL gives 1. A missing
// BYMONTHDAY reads as 0 and is clamped to 1. Unknown BYDAY entries are skipped. UNTIL reads only
// its eight date digits, and an invalid date is left invalid.
std::optional<TSeriesRule> TSeriesRule::FromRRule(const QString &rrule)
{
    TSeriesRule r;
    const QString freq = part(rrule, QStringLiteral("FREQ")).toUpper();
    if (freq == QLatin1String("DAILY"))
        r.frequency = Frequency::Daily;
    else if (freq == QLatin1String("WEEKLY"))
        r.frequency = Frequency::Weekly;
    else if (freq == QLatin1String("MONTHLY"))
        r.frequency = Frequency::Monthly;
    else
        return std::nullopt;
    const QString interval = part(rrule, QStringLiteral("INTERVAL"));
    r.interval = interval.isEmpty() ? 1 : qMax(1, interval.toInt());
    for (const QString &d : part(rrule, QStringLiteral("BYDAY")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (int i = 0; i < 7; ++i)
            if (d.compare(QLatin1String(kDays[i]), Qt::CaseInsensitive) == 0)
                r.weekdays << i + 1;
    r.monthDay = qBound(1, part(rrule, QStringLiteral("BYMONTHDAY")).toInt(), 31);
    r.count = part(rrule, QStringLiteral("COUNT")).toInt();
    r.until = QDate::fromString(part(rrule, QStringLiteral("UNTIL")).left(8), QStringLiteral("yyyyMMdd"));
    return r;
}

// Scans at most 62 days from `from` and ignores interval. Daily returns `from` itself. Weekly
// returns the first chosen weekday, or `from` when none is chosen. Monthly returns the first day
// numbered monthDay. A day not found in the scan gives an invalid date.
QDate TSeriesRule::FirstDate(const QDate &from) const
{
    QDate d = from;
    for (int i = 0; i < 62; ++i, d = d.addDays(1)) {
        if (frequency == Frequency::Daily)
            return d;
        if (frequency == Frequency::Weekly && (weekdays.isEmpty() || weekdays.contains(d.dayOfWeek())))
            return d;
        if (frequency == Frequency::Monthly && d.day() == monthDay)
            return d;
    }
    return {};
}

QList<QDateTime> TSeriesRule::Expand(const QString &rrule, const QDateTime &first, QString *error)
{
    // A null error pointer sends the messages to a local, so the checks below can still read
    // `why`.
    QString ignored;
    QString &why = error ? *error : ignored;
    why.clear();
    const QByteArray text = rrule.toLatin1();
    // Clears the error left by an earlier call, so it is not taken as this rule's failure.
    icalerror_clear_errno();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
    if (rule.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        why = TextByKey(QStringLiteral("seriesruleunreadable"));
        return {};
    }
    icalrecur_iterator *it = icalrecur_iterator_new(rule, IcsEventWriter::wallClock(first));
    if (!it) {
        why = TextByKey(QStringLiteral("seriesruleunreadable"));
        return {};
    }
    // Hitting either limit empties the list instead of cutting it short. A rule with neither COUNT
    // nor UNTIL therefore always ends here as "too long".
    const QDateTime last = first.addYears(1);
    QList<QDateTime> starts;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        const QDateTime start = fromIcal(t);
        if (starts.size() >= kMaxOccurrences || start >= last) {
            why = TextByKey(QStringLiteral("seriestoolong"));
            starts.clear();
            break;
        }
        starts << start;
    }
    icalrecur_iterator_free(it);
    // An empty expansion, or one that does not begin exactly at `first`, counts as unreadable
    // rather than being shifted.
    if (why.isEmpty() && (starts.isEmpty() || starts.first() != first)) {
        why = TextByKey(QStringLiteral("seriesruleunreadable"));
        starts.clear();
    }
    return starts;
}

// COUNT becomes the number of starts before `start`. For example, ten weekly starts with `start`
// the fourth give COUNT=3. The count is kept at least 1, so an empty expansion or `start` being
// the first still yields COUNT=1.
QString TSeriesRule::EndBefore(const QString &rrule, const QDateTime &first, const QDateTime &start)
{
    const QList<QDateTime> starts = Expand(rrule, first);
    const int before =
        int(std::count_if(starts.cbegin(), starts.cend(), [&](const QDateTime &s) { return s < start; }));
    return withoutEnd(rrule) + QStringLiteral(";COUNT=%1").arg(qMax(1, before));
}

// COUNT becomes the number of starts on or after `start`. With ten starts and `start` the fourth,
// that is 7, so the rule expanded from `start` gives the remaining ones.
QString TSeriesRule::From(const QString &rrule, const QDateTime &first, const QDateTime &start)
{
    const QList<QDateTime> starts = Expand(rrule, first);
    const int from =
        int(std::count_if(starts.cbegin(), starts.cend(), [&](const QDateTime &s) { return s >= start; }));
    return withoutEnd(rrule) + QStringLiteral(";COUNT=%1").arg(qMax(1, from));
}
