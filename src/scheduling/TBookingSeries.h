#pragma once

// Series of bookings: made from a rule, and changed or deleted for one occurrence, for it and the
// ones after it, or for the whole series. Every operation is planned as a TBookingChange (the rows
// before and after), checked against the bookings it would meet, and written in one transaction, in
// which the database's no-overlap rule checks every row again: a series is never half written.

#include "TBookingChange.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class TGenId;

class TBookingSeries
{
public:
    enum class Scope { This, Following, Whole };
    struct Collision {
        QDateTime start, finish; // the occurrence as wanted
        QString holder;          // the booking in its way
        QDateTime heldFrom, heldTo;
    };

    TBookingSeries(ovnet::WireClient &client, TGenId &ids) : FClient(client), FIds(ids) {}

    TBookingRow Item(qint64 id);  // id 0 when the row is gone
    TSeriesRow Series(qint64 id); // id 0 when gone
    QList<TBookingRow> SeriesItems(qint64 series);

    // `first` gives the resource, the first start (which the rule must give), length, name and phone.
    // Empty with *error set when the rule is unreadable or too long.
    TBookingChange PlanCreate(const TBookingRow &first, const QString &rrule, QString *error);
    // `wanted` is `item` with its new resource, name, phone and times; the same shift and length go to
    // every occurrence of the scope. A scope beyond this one keeps the dates: *error otherwise.
    TBookingChange PlanEdit(const TBookingRow &item, const TBookingRow &wanted, Scope scope, QString *error);
    TBookingChange PlanDelete(const TBookingRow &item, Scope scope);

    // The occurrences the change writes that meet another booking (or one another).
    QList<Collision> Collisions(const TBookingChange &change);
    // The change without those occurrences: new ones left out, changed ones left as they were.
    static TBookingChange Skipping(const TBookingChange &change, const QList<Collision> &collisions);

    void Write(const TBookingChange &change); // one transaction; throws with the server's message

    enum class Outcome { Written, Cancelled, NothingLeft };
    // True leaves the dates out, false writes nothing.
    using Chooser = std::function<bool(const QList<Collision> &collisions, int occurrences)>;
    // Checked against the bookings first; when another desk books one of the dates between that check
    // and the write, the database refuses the whole write and the dates are asked about again as they
    // are now. `change` becomes what was written.
    Outcome WriteChecked(TBookingChange &change, const Chooser &choose);
    // The rows are as the change left them (nobody changed them since): it may be undone.
    bool StillAsWritten(const TBookingChange &change);

private:
    QList<TBookingRow> readItems(const QString &where, const QList<ovnet::WireParam> &params);
    TBookingChange planFollowing(const TBookingRow &item, const TBookingRow &wanted, const TSeriesRow &series,
                                 const QList<TBookingRow> &rows);

    ovnet::WireClient &FClient;
    TGenId &FIds;
};
