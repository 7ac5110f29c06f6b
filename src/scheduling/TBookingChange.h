#pragma once

// A change of bookings and series as the rows were before and as they are after it. The change is
// written as the difference of the two (one request, one transaction), and undone as the difference
// the other way round once the rows still are as it left them. Updates and deletes name every
// column as it was read, so a row changed at another desk meanwhile fails the whole change.

#include "net/WireClient.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct TBookingRow {
    qint64 id = 0;
    qint64 resource = 0;
    QDateTime start, finish;
    QString name, phone;
    qint64 series = 0;     // 0: a booking of its own
    QDateTime seriesStart; // the start the series' rule gave it
    bool operator==(const TBookingRow &) const = default;
};

struct TSeriesRow {
    qint64 id = 0;
    qint64 resource = 0;
    QDateTime start, finish; // the first occurrence
    QString rrule, name, phone;
    bool operator==(const TSeriesRow &) const = default;
};

class TBookingChange
{
public:
    QList<TBookingRow> itemsBefore, itemsAfter;
    QList<TSeriesRow> seriesBefore, seriesAfter;

    bool IsEmpty() const { return Deltas().isEmpty(); }
    QList<ovnet::ResolveDelta> Deltas() const;
    TBookingChange Reversed() const;
    // The days whose bookings the change touches, each once (what a desk showing them reloads).
    QList<QDate> Days() const;

    static QString ItemColumns(); // as a select list, in the order the rows are read
    static QString SeriesColumns();
    static TBookingRow ItemFrom(const QVariantList &row);
    static TSeriesRow SeriesFrom(const QVariantList &row);
};
