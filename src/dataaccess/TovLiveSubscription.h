#pragma once

// What one window watches of the live updates, and its signals when those change at another desk:
//
//     auto *live = new TovLiveSubscription(settings->Client(), this);
//     live->WatchBookings(resourceIds, day);
//     connect(live, &TovLiveSubscription::bookingsChanged, this, &MyForm::reloadDay);

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace ovnet
{
class WireClient;
}

class TovLiveSubscription : public QObject
{
    Q_OBJECT
public:
    TovLiveSubscription(ovnet::WireClient *client, QObject *parent);
    ~TovLiveSubscription() override;

    // Bookings of these resources on the day; replaces what was watched of bookings.
    void WatchBookings(const QList<qint64> &resources, const QDate &day);
    // Any change of the table, and the rows given by id; replaces what was watched of that table.
    void WatchTable(const QString &table, const QList<qint64> &rows = {});
    void Clear();
    // What this window watches reaches the server before it reads (see TovLiveUpdates::SubscribeNow).
    void SubscribeNow();
    QStringList Names() const { return FNames; }
    // The server holds every name watched here (changes from now on are heard).
    bool Subscribed() const;
    // Called with the connection's notifications; emits for the names watched here.
    void Deliver(const QStringList &names);

signals:
    void bookingsChanged(qint64 resourceId, const QDate &day);
    void rowChanged(const QString &table, qint64 id);
    void tableChanged(const QString &table);
    // All names of one notification watched here, after the signals above.
    void notified(const QStringList &names);

private:
    void setNames(const QString &table, const QStringList &names);

    QPointer<ovnet::WireClient> FClient; // the connection may go first (logout)
    QStringList FNames;
};
