/*
 * Builds the reservations window's lists from scheduler events and resources. Rows() turns events
 * into rows with resource names and sorts them with Before. ResourceEntries() merges neighbouring
 * resources of one name into one entry. ReservationsOf() collects the plain events of an entry's
 * resources in start order.
 */
#include "TReservationList.h"

#include <QHash>

#include <algorithm>

namespace TReservationList
{
namespace
{
int compareText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}
} // namespace

bool Before(const Row &a, const Row &b)
{
    // Each key falls through only on a tie, and the id comes last, so two distinct ids always get
    // one order.
    if (const int c = compareText(a.customer, b.customer))
        return c < 0;
    if (const int c = compareText(a.resource, b.resource))
        return c < 0;
    if (a.start != b.start)
        return a.start < b.start;
    return a.id < b.id;
}

QList<Row> Rows(const QList<TSchedulerEvent> &events, const QList<TSchedulerResource> &resources)
{
    QHash<qint64, QString> names;
    for (const TSchedulerResource &r : resources)
        names.insert(r.id, r.name);
    QList<Row> rows;
    rows.reserve(events.size());
    for (const TSchedulerEvent &e : events)
        rows.append({e.id, e.resourceId, e.caption, names.value(e.resourceId), e.start, e.finish});
    std::sort(rows.begin(), rows.end(), Before);
    return rows;
}

QString DateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QString date = value.date().toString(QStringLiteral("dd.MM.yyyy"));
    // Example: a time of 9:05 prints "9:05:00" after the date, with no leading zero on the hour.
    if (value.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + value.time().toString(QStringLiteral("H:mm:ss"));
}

QList<ResourceEntry> ResourceEntries(const QList<TSchedulerResource> &resources)
{
    QList<ResourceEntry> entries;
    for (const TSchedulerResource &r : resources) {
        // Only adjacent names merge: A, B, A gives three entries.
        if (!entries.isEmpty() && entries.last().name == r.name)
            entries.last().resourceIds << r.id;
        else
            entries.append({r.name, {r.id}});
    }
    return entries;
}

QList<TSchedulerEvent> ReservationsOf(const ResourceEntry &entry, const QList<TSchedulerEvent> &events)
{
    QList<TSchedulerEvent> out;
    for (const TSchedulerEvent &e : events)
        if (e.eventType == 0 && entry.resourceIds.contains(e.resourceId))
            out << e;
    std::sort(out.begin(), out.end(), [](const TSchedulerEvent &a, const TSchedulerEvent &b) {
        return a.start != b.start ? a.start < b.start : a.id < b.id;
    });
    return out;
}
} // namespace TReservationList
