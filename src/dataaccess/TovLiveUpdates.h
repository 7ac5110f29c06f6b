#pragma once

// Live updates of one server connection: gathers what every open window watches into the
// connection's one subscription, hands the server's notifications to the windows that watch them,
// and after a lost link (a server restart) connects and subscribes again by itself.

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace ovnet
{
class WireClient;
}
class QTimer;

class TovLiveUpdates : public QObject
{
    Q_OBJECT
public:
    // The one of this connection, made on first use (a child of the client).
    static TovLiveUpdates *For(ovnet::WireClient *client);

    bool Active() const; // the server holds the subscription
    bool Wanted() const; // some window watches something
    // Off: nothing is subscribed and nothing delivered (the settings, or a test of stale views).
    void SetEnabled(bool on);
    bool Enabled() const { return FEnabled; }
    // A watcher (a window's TovLiveSubscription): what it watches, and where its notifications go.
    struct TWatcher {
        QPointer<QObject> owner;
        std::function<QStringList()> names;
        std::function<void(const QStringList &)> deliver;
    };
    void Add(TWatcher watcher);
    void Remove(QObject *owner);
    void Changed(); // a subscription's names changed: subscribe again shortly
    // A changed subscription goes to the server now; it answers once every change committed from
    // then on will be announced, so what a window reads next misses nothing.
    void SubscribeNow();

    static constexpr int kRetryMs = 2000;

signals:
    void activeChanged(bool active);

private:
    explicit TovLiveUpdates(ovnet::WireClient *client);
    void subscribe();
    void onNotified(const QStringList &names);
    void onSubscriptionChanged(bool active);

    ovnet::WireClient *FClient;
    QList<TWatcher> FWatchers;
    QTimer *FSubscribeTimer;
    QTimer *FRetryTimer;
    bool FEnabled = true;
};
