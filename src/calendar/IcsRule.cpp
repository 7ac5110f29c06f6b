/*
 * Parses a recurrence text with libical and turns UNTIL into a floating wall-clock time. The rule
 * is then expanded from a given wall-clock start until the iterator ends or a count or year bound
 * is hit, and the object records whether a bound cut it short. written restates the rule for
 * output, with UNTIL converted back to UTC.
 */
#include "IcsRule.h"

#include "IcsZone.h"

namespace
{
bool hasEnd(const icalrecurrencetype &rule)
{
    return rule.count > 0 || !icaltime_is_null_time(rule.until);
}
} // namespace

bool IcsRule::read(const QString &text, icaltimetype start, const IcsZone &zone, QString *error)
{
    // State is reset so that one object can read several rules in turn.
    m_occurrences.clear();
    m_cut = false;
    m_rule = icalrecurrencetype_from_string(text.toUtf8().constData());
    icalerror_clear_errno();
    // Unparsable text yields no frequency, and rules with RSCALE are refused outright.
    if (m_rule.freq == ICAL_NO_RECURRENCE || m_rule.rscale) {
        *error = QStringLiteral("Cannot read the recurrence rule \"%1\"").arg(text);
        return false;
    }
    // Expanded in wall-clock time: an end of the day or in UTC becomes a wall-clock instant too.
    if (!icaltime_is_null_time(m_rule.until)) {
        if (m_rule.until.is_date) {
            // A date-only UNTIL becomes the last second of that day, so an occurrence on that date
            // is still included.
            m_rule.until.is_date = 0;
            m_rule.until.hour = 23;
            m_rule.until.minute = 59;
            m_rule.until.second = 59;
        }
        if (icaltime_is_utc(m_rule.until))
            m_rule.until = zone.fromUtc(m_rule.until);
        m_rule.until.zone = nullptr;
    }
    icalrecur_iterator *it = icalrecur_iterator_new(m_rule, start);
    if (!it) {
        icalerror_clear_errno();
        *error = QStringLiteral("Cannot expand the recurrence rule \"%1\"").arg(text);
        return false;
    }
    const bool ends = hasEnd(m_rule);
    const int most = ends ? kMaxOccurrences : kOpenOccurrences;
    icaltimetype horizon = start;
    // For example, an open rule starting in year Y stops at the same day and time in year Y+1.
    horizon.year += ends ? kMaxYears : 1;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        // The bound is checked before appending, so the list never exceeds most entries, and m_cut
        // is set only when the iterator still had more.
        if (m_occurrences.size() == most || icaltime_compare(t, horizon) > 0) {
            m_cut = true;
            break;
        }
        m_occurrences << t;
    }
    icalrecur_iterator_free(it);
    return true;
}

icalrecurrencetype IcsRule::written(const IcsZone &zone) const
{
    icalrecurrencetype out = m_rule;
    // When cut, COUNT is dropped and UNTIL set to the last kept occurrence, so a reader expands
    // exactly what was written.
    if (m_cut && !m_occurrences.isEmpty()) {
        out.count = 0;
        out.until = m_occurrences.constLast();
    }
    if (!icaltime_is_null_time(out.until))
        out.until = zone.toUtc(out.until);
    return out;
}
