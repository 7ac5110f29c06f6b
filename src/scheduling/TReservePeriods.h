#pragma once

// Time arithmetic of the reservations: the free periods a resource's rows leave on a day, the pieces
// a selection is split into around them, and the free stretches of many resources over many days.
// Rows of one resource may overlap (old data, appointments beside reservations): they are merged by
// the running maximum of their ends before any gap is taken.

#include <QDateTime>
#include <QHash>
#include <QList>

namespace TReservePeriods
{
struct Span {
    QDateTime start;
    QDateTime finish;
    bool operator==(const Span &) const = default;
};

struct Taken {
    qint64 resourceId = 0;
    QDateTime start;
    QDateTime finish;
};

struct FreeStretch {
    qint64 resourceId = 0;
    Span span;
};

// The day's bookable time: 00:00 to 23:59 of that date.
Span DayBounds(const QDate &day);
// Sorted by start, overlapping or touching spans joined.
QList<Span> Merge(QList<Span> spans);
// The non-empty gaps that `taken` leaves within `bounds`.
QList<Span> Gaps(const QList<Span> &taken, const Span &bounds);
// The free periods of a day: the gaps within DayBounds(day).
QList<Span> FreePeriods(const QList<Span> &taken, const QDate &day);
// The new reservations for a selection: the free periods of the selection's first day, clipped to it.
// Empty when nothing in the selection is free.
QList<Span> Split(const QList<Span> &taken, const Span &selection);
// Free stretches of at least `minMinutes` on each day from `from` to `to` (inclusive) of each resource,
// by resource (in the given order), then start. `taken` may hold rows of any resources, in any order.
// Nothing before `notBefore` (the present, for a desk) is offered; invalid: no such limit.
QList<FreeStretch> FindFree(const QList<Taken> &taken, const QList<qint64> &resources, const QDate &from,
                            const QDate &to, int minMinutes, const QDateTime &notBefore = QDateTime());
// "h:mm:ss-h:mm:ss", the way a free period is listed.
QString PeriodText(const Span &span);
} // namespace TReservePeriods
