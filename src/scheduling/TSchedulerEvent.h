#pragma once

// What the day scheduler shows: bookable resources and the events booked on them.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

struct TSchedulerResource {
    qint64 id = 0;
    QString name;
};

struct TSchedulerEvent {
    qint64 id = 0;
    qint64 resourceId = 0;
    QDateTime start;
    QDateTime finish;
    QString caption;
    QString message;
    QString hint;
    int eventType = 0; // 0: a plain, non-recurring event
    int options = 0;
    QVariantMap extra; // further fields of the source row

    bool overlaps(const QDateTime &from, const QDateTime &to) const { return start < to && finish > from; }
};
