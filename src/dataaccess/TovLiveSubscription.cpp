/*
 * Keeps one window's watched event names and turns the connection's notifications into typed
 * signals for it. The constructor registers this object with the connection's shared
 * TovLiveUpdates, passing callbacks that read FNames and call Deliver. The Watch methods replace
 * the names of one group and tell TovLiveUpdates that its union changed. The destructor
 * unregisters the object. Every call to TovLiveUpdates is skipped once FClient is null.
 */
#include "TovLiveSubscription.h"

#include "net/LiveEventNames.h"
#include "net/WireClient.h"
#include "TovLiveUpdates.h"

namespace live = ovnet::live;

// The callbacks capture this; Remove in the destructor takes them out before the object goes away.
TovLiveSubscription::TovLiveSubscription(ovnet::WireClient *client, QObject *parent)
    : QObject(parent), FClient(client)
{
    if (FClient)
        TovLiveUpdates::For(FClient)->Add(
            {this, [this] { return FNames; }, [this](const QStringList &names) { Deliver(names); }});
}

TovLiveSubscription::~TovLiveSubscription()
{
    if (FClient)
        TovLiveUpdates::For(FClient)->Remove(this);
}

void TovLiveSubscription::WatchBookings(const QList<qint64> &resources, const QDate &day)
{
    QStringList names;
    for (qint64 id : resources)
        names << live::bookingEvent(id, day);
    // Passed as the group key, so setNames drops every earlier name whose live::tableOf equals it,
    // along with the old resources and day.
    setNames(live::kBookings, names);
}

void TovLiveSubscription::WatchTable(const QString &table, const QList<qint64> &rows)
{
    // The table's own event is always included, so a call with no rows still hears any change to
    // the table.
    QStringList names{live::tableEvent(table)};
    for (qint64 id : rows)
        names << live::rowEvent(table, id);
    setNames(live::tableEvent(table), names);
}

void TovLiveSubscription::Clear()
{
    // With nothing watched, there is nothing to report, so no resubscribe gets scheduled.
    if (FNames.isEmpty())
        return;
    FNames.clear();
    if (FClient)
        TovLiveUpdates::For(FClient)->Changed();
}

// The names of one table are replaced, the others kept.
void TovLiveSubscription::setNames(const QString &table, const QStringList &names)
{
    QStringList next;
    for (const QString &n : std::as_const(FNames))
        if (live::tableOf(n) != table)
            next << n;
    next << names;
    // An unchanged list sends no Changed, so repeating the same Watch call costs no
    // resubscription.
    if (next == FNames)
        return;
    FNames = next;
    if (FClient)
        TovLiveUpdates::For(FClient)->Changed();
}

void TovLiveSubscription::SubscribeNow()
{
    if (FClient)
        TovLiveUpdates::For(FClient)->SubscribeNow();
}

bool TovLiveSubscription::Subscribed() const
{
    if (!FClient || !FClient->subscriptionActive())
        return false;
    // True only if the server holds every watched name. With no names, it is true whenever the
    // subscription is active.
    const QStringList held = FClient->subscribedEvents();
    return std::all_of(FNames.cbegin(), FNames.cend(),
                       [&held](const QString &n) { return held.contains(n); });
}

void TovLiveSubscription::Deliver(const QStringList &names)
{
    // Keeps only the names this window watches; notifications meant for other windows are ignored
    // here.
    QStringList mine;
    for (const QString &n : names)
        if (FNames.contains(n))
            mine << n;
    if (mine.isEmpty())
        return;
    for (const QString &n : std::as_const(mine)) {
        qint64 resource = 0;
        QDate day;
        // Tries a booking name first, then a row name (rowOf nonzero). Anything else is reported
        // as a whole-table change carrying the name itself.
        if (live::parseBooking(n, &resource, &day))
            emit bookingsChanged(resource, day);
        else if (const qint64 row = live::rowOf(n))
            emit rowChanged(live::tableOf(n), row);
        else
            emit tableChanged(n);
    }
    emit notified(mine);
}
