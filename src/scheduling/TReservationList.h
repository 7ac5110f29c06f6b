#pragma once

// The lists of the reservations window: the reservation list in the scheduler's corner (sorted by a
// total order, so equal-looking rows still have one place), and the cancellation sub-form's resource
// entries, each mapped to the resources it stands for, never to a position.

#include "TSchedulerEvent.h"

#include <QList>

namespace TReservationList
{
struct Row {
    qint64 id = 0;
    qint64 resourceId = 0;
    QString customer;
    QString resource; // empty when the row has no resource
    QDateTime start;
    QDateTime finish;
};

struct ResourceEntry {
    QString name;
    QList<qint64> resourceIds; // adjacent resources of this name, shown once
};

// Customer, then resource name (both without regard to case), then start, then identifier.
bool Before(const Row &a, const Row &b);
QList<Row> Rows(const QList<TSchedulerEvent> &events, const QList<TSchedulerResource> &resources);
// "dd.MM.yyyy h:mm:ss"; the time left out when it is exactly midnight.
QString DateTimeText(const QDateTime &value);

QList<ResourceEntry> ResourceEntries(const QList<TSchedulerResource> &resources);
// The plain events of the entry's resources, by start, then identifier.
QList<TSchedulerEvent> ReservationsOf(const ResourceEntry &entry, const QList<TSchedulerEvent> &events);
} // namespace TReservationList
