#pragma once

#include <libical/ical.h>
#include <QList>
#include <QString>

class IcsZone;

// A series' recurrence rule, read in the hotel's wall-clock time and expanded within bounds: a rule
// without an end stops after kOpenOccurrences or a year, one with an end after kMaxOccurrences or
// kMaxYears, so no rule, however written, keeps the writer busy.
class IcsRule
{
public:
    static constexpr int kOpenOccurrences = 366;
    static constexpr int kMaxOccurrences = 3660;
    static constexpr int kMaxYears = 10;

    // False with *error set when the text is no rule that can be expanded from start.
    bool read(const QString &text, icaltimetype start, const IcsZone &zone, QString *error);
    // The starts the rule gives, in order (wall clock).
    const QList<icaltimetype> &occurrences() const { return m_occurrences; }
    // The rule as a document states it: UNTIL in UTC, as beside a start with a zone it must be, and
    // ended at the last occurrence expanded when the bounds cut the rule short.
    icalrecurrencetype written(const IcsZone &zone) const;

private:
    icalrecurrencetype m_rule{};
    QList<icaltimetype> m_occurrences;
    bool m_cut = false;
};
