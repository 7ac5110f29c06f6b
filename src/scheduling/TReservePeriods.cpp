/*
 * Computes the free time that booked spans leave. Merge sorts spans by start and joins those that
 * overlap or touch. A single forward walk over the merged list then emits the gaps within given
 * bounds. Gaps, FreePeriods and Split only choose the bounds (a whole day, or a selection clipped
 * to its first day) and merge again on each call. FindFree groups rows by resource and merges each
 * resource's rows once. It then reuses the walk for every day, with a start index that only moves
 * forward, and keeps gaps of the minimum length.
 */
#include "TReservePeriods.h"

#include <algorithm>

namespace TReservePeriods
{
namespace
{
// Gaps of spans already merged (sorted, disjoint), starting the walk at `first`.
void gapsOfMerged(const QList<Span> &merged, qsizetype first, const Span &bounds, QList<Span> &out)
{
    // The cursor marks the end of time already accounted for. Example: bounds 08:00–18:00 and
    // merged spans 07:00–09:00 and 12:00–13:00 move the cursor to 09:00 and emit 09:00–12:00, then
    // move it to 13:00; the tail check adds 13:00–18:00.
    QDateTime cursor = bounds.start;
    // The list is sorted, so the first span starting at or after the bounds' finish ends the walk:
    // no later span can reach back into the bounds.
    for (qsizetype i = first; i < merged.size() && merged[i].start < bounds.finish; ++i) {
        if (merged[i].finish <= cursor)
            continue;
        if (merged[i].start > cursor)
            out.append({cursor, merged[i].start});
        cursor = merged[i].finish;
    }
    if (cursor < bounds.finish)
        out.append({cursor, bounds.finish});
}
} // namespace

Span DayBounds(const QDate &day)
{
    // The finish is 23:59 of the same date, so a free period of the day ends at 23:59 at the
    // latest.
    return {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59))};
}

QList<Span> Merge(QList<Span> spans)
{
    // Sorting by start is enough because a joined span keeps the running maximum of the ends.
    // Example: 09:00–11:00, 10:00–10:30 and 11:00–12:00 become one 09:00–12:00; the inner span
    // cannot shorten it, and the touching one extends it.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    QList<Span> merged;
    for (const Span &s : spans) {
        if (!merged.isEmpty() && s.start <= merged.last().finish)
            merged.last().finish = std::max(merged.last().finish, s.finish);
        else
            merged.append(s);
    }
    return merged;
}

QList<Span> Gaps(const QList<Span> &taken, const Span &bounds)
{
    QList<Span> out;
    // For empty or inverted bounds the walk could emit nothing, so the merge is skipped.
    if (bounds.start < bounds.finish)
        gapsOfMerged(Merge(taken), 0, bounds, out);
    return out;
}

QList<Span> FreePeriods(const QList<Span> &taken, const QDate &day)
{
    return Gaps(taken, DayBounds(day));
}

QList<Span> Split(const QList<Span> &taken, const Span &selection)
{
    const Span day = DayBounds(selection.start.date());
    // Only the day the selection starts on counts. Example: 22:00 to 02:00 of the next day gives
    // bounds 22:00–23:59. Empty bounds return no pieces.
    return Gaps(taken, {std::max(day.start, selection.start), std::min(day.finish, selection.finish)});
}

// Each resource's rows are sorted and merged once; the days are then walked with one cursor, so the
// cost grows with rows + days, not rows × days.
QList<FreeStretch> FindFree(const QList<Taken> &taken, const QList<qint64> &resources, const QDate &from,
                            const QDate &to, int minMinutes, const QDateTime &notBefore)
{
    // from the next whole minute on
    const QDateTime earliest =
        !notBefore.isValid() ? QDateTime()
        : notBefore.time().second() == 0 && notBefore.time().msec() == 0
            ? notBefore
            : QDateTime(notBefore.date(), QTime(notBefore.time().hour(), notBefore.time().minute()))
                  .addSecs(60);
    // The rows are bucketed by resource. A resource without rows gets an empty list from value(),
    // so each of its days is one whole gap.
    QHash<qint64, QList<Span>> byResource;
    for (const Taken &t : taken)
        byResource[t.resourceId].append({t.start, t.finish});
    const qint64 minSecs = qint64(minMinutes) * 60;
    QList<FreeStretch> found;
    QList<Span> gaps;
    for (qint64 resource : resources) {
        const QList<Span> merged = Merge(byResource.value(resource));
        qsizetype first = 0;
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            Span bounds = DayBounds(day);
            // earliest is notBefore rounded up to a whole minute (10:15:30 becomes 10:16). Days
            // that end before it get a start past their finish and are skipped by the next test.
            if (earliest.isValid() && bounds.start < earliest)
                bounds.start = earliest;
            if (bounds.start >= bounds.finish)
                continue;
            // Days are walked in order, so a span that ends before this day's start cannot touch
            // any later day; `first` never has to move back.
            while (first < merged.size() && merged[first].finish <= bounds.start)
                ++first;
            gaps.clear();
            gapsOfMerged(merged, first, bounds, gaps);
            for (const Span &g : gaps)
                if (g.start.secsTo(g.finish) >= minSecs)
                    found.append({resource, g});
        }
    }
    return found;
}

QString PeriodText(const Span &span)
{
    const QString format = QStringLiteral("H:mm:ss");
    // "H" gives the hour without a leading zero, for example 9:05:00-13:00:00.
    return span.start.time().toString(format) + QLatin1Char('-') + span.finish.time().toString(format);
}
} // namespace TReservePeriods
