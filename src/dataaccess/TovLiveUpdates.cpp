/*
 * Merges the event names of all registered watchers into one subscription on the WireClient and
 * fans the client's notifications out to the watchers. Add, Remove, SetEnabled and the watchers'
 * own changes all end in Changed. Changed restarts a zero-interval single-shot timer, so several
 * changes in one event-loop pass produce one subscribe. subscribe skips sending when nothing
 * changed and defers while a request is in flight. It starts the retry timer when a non-empty
 * subscription is not active. That timer calls renewSubscription every kRetryMs until it succeeds
 * or the client reports the subscription active.
 */
#include "TovLiveUpdates.h"

#include "net/WireClient.h"
#include "net/WireError.h"

#include <QTimer>

// The instance is a direct child of the client and is found again with findChild. Since the
// constructor is private, each client has at most one instance, and it is deleted with the client.
TovLiveUpdates *TovLiveUpdates::For(ovnet::WireClient *client)
{
    auto *found = client->findChild<TovLiveUpdates *>(QString(), Qt::FindDirectChildrenOnly);
    return found ? found : new TovLiveUpdates(client);
}

TovLiveUpdates::TovLiveUpdates(ovnet::WireClient *client) : QObject(client), FClient(client)
{
    FSubscribeTimer = new QTimer(this);
    FSubscribeTimer->setSingleShot(true);
    FSubscribeTimer->setInterval(0); // windows change what they watch in steps: send the sum once
    connect(FSubscribeTimer, &QTimer::timeout, this, &TovLiveUpdates::subscribe);
    FRetryTimer = new QTimer(this);
    FRetryTimer->setInterval(kRetryMs);
    // Stops itself once renewSubscription reports success; onSubscriptionChanged also stops it
    // when the subscription comes back.
    connect(FRetryTimer, &QTimer::timeout, this, [this] {
        if (FClient->renewSubscription())
            FRetryTimer->stop();
    });
    connect(FClient, &ovnet::WireClient::notified, this, &TovLiveUpdates::onNotified);
    connect(FClient, &ovnet::WireClient::subscriptionChanged, this, &TovLiveUpdates::onSubscriptionChanged);
}

bool TovLiveUpdates::Active() const
{
    return FClient->subscriptionActive();
}

bool TovLiveUpdates::Wanted() const
{
    return !FClient->subscribedEvents().isEmpty();
}

void TovLiveUpdates::SetEnabled(bool on)
{
    FEnabled = on;
    Changed();
}

void TovLiveUpdates::Add(TWatcher watcher)
{
    FWatchers << std::move(watcher);
}

void TovLiveUpdates::Remove(QObject *owner)
{
    // Also drops any watcher whose owner was destroyed without calling Remove, since its QPointer
    // is then null.
    FWatchers.removeIf([owner](const TWatcher &w) { return !w.owner || w.owner == owner; });
    Changed();
}

void TovLiveUpdates::Changed()
{
    FSubscribeTimer->start();
}

void TovLiveUpdates::SubscribeNow()
{
    // Sends only a pending change; with no change waiting, this does nothing.
    if (!FSubscribeTimer->isActive())
        return;
    FSubscribeTimer->stop();
    subscribe();
}

void TovLiveUpdates::subscribe()
{
    QStringList names;
    for (const TWatcher &w : std::as_const(FWatchers))
        if (w.owner && FEnabled)
            names << w.names();
    // Two windows watching the same name send it once, and sorting makes the list independent of
    // watcher order for the comparison below.
    names.removeDuplicates();
    names.sort();
    // Same names with an active subscription, or nothing wanted at all, means there is nothing to
    // send. Same names on an inactive subscription still go on to subscribe.
    if (names == FClient->subscribedEvents() && (names.isEmpty() || Active()))
        return;
    if (FClient->requestInFlight()) { // called from inside a request's wait: after it
        // Tries again after kRetryMs / 10, which is 200 ms.
        FSubscribeTimer->start(kRetryMs / 10);
        return;
    }
    try {
        FClient->subscribe(names);
    } catch (const ovnet::WireError &) {
        // shown by nothing: the retry below keeps trying quietly
    }
    if (!names.isEmpty() && !Active())
        FRetryTimer->start(); // no link now, or it failed: connect and subscribe again by itself
}

void TovLiveUpdates::onNotified(const QStringList &names)
{
    const auto watchers = FWatchers; // a window may close while it handles one
    for (const TWatcher &w : watchers)
        if (w.owner && FEnabled)
            w.deliver(names);
}

void TovLiveUpdates::onSubscriptionChanged(bool active)
{
    // A lost subscription with names still wanted starts the retry; with nothing subscribed, there
    // is nothing to restore.
    if (active)
        FRetryTimer->stop();
    else if (!FClient->subscribedEvents().isEmpty())
        FRetryTimer->start();
    emit activeChanged(active);
}
