#pragma once

// How a booking repeats: every N days, every N weeks on chosen weekdays, or monthly on a day of the
// month; until a date or for a number of times. Written and read as a recurrence rule of the
// calendar standard ("FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TH;COUNT=52"), which is what the database keeps
// and what calendars get, and expanded by the same library that writes calendars, so the dates a
// desk books are the dates a calendar shows.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TSeriesRule
{
public:
    enum class Frequency { Daily, Weekly, Monthly };
    static constexpr int kMaxOccurrences = 366; // and at most a year from the first one

    Frequency frequency = Frequency::Weekly;
    int interval = 1;    // every N days or weeks (monthly: every month)
    QList<int> weekdays; // Weekly: 1 = Monday … 7 = Sunday; empty = the first date's weekday
    int monthDay = 1;    // Monthly
    QDate until;         // inclusive; or
    int count = 0;       // the number of times (0: until decides)

    QString ToRRule() const;
    static std::optional<TSeriesRule> FromRRule(const QString &rrule);

    // The first date on or after `from` the rule books.
    QDate FirstDate(const QDate &from) const;
    // The starts from the first one (which the rule must give), at most a year and kMaxOccurrences;
    // empty with *error set when the rule asks for more or cannot be read.
    static QList<QDateTime> Expand(const QString &rrule, const QDateTime &first, QString *error = nullptr);
    // The same rule ending before `start` (one of its dates), and the rule of what remains from it.
    static QString EndBefore(const QString &rrule, const QDateTime &first, const QDateTime &start);
    static QString From(const QString &rrule, const QDateTime &first, const QDateTime &start);
};
