#pragma once

// Live updates of one database: which connection wants which events, and the relay of what the
// listener heard to them, coalesced so a name goes out at most once per interval.

#include "LiveEvents.h"

#include <memory>
#include <mutex>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class QTimer;

class LiveHub : public QObject
{
    Q_OBJECT
public:
    // Called on the subscriber's own thread (a queued call) with the notification frame, packed
    // once for every subscriber to hear the same names.
    using Deliver = std::function<void(const QByteArray &frame)>;

    explicit LiveHub(const ServerConfig &config, QObject *parent = nullptr);
    ~LiveHub() override;

    void start(FbConnection &catalogue); // learns the tables that post events, starts listening
    void stop();
    // Thread-safe. `receiver` lives in another thread; `deliver` runs there. Empty names: no more.
    // Returns once every change committed from now on of those names will be announced (or after
    // kRegisterWaitMs), so what the subscriber reads next misses nothing.
    // False, and nothing changed, when the distinct names of all connections would pass live_max_names.
    bool subscribe(QObject *receiver, const QStringList &names, Deliver deliver);
    void unsubscribe(QObject *receiver);
    // A name a connection may ask for: of a table with events, within the engine's limits.
    bool acceptable(const QString &name) const;

    static constexpr int kCoalesceMs = 250; // per name
    static constexpr int kBatchMs = 100;    // between two relays: a busy stream goes out in batches
    // The engine reports the names of one commit block by block (a block holds 15): a short wait
    // before the first relay after a quiet time lets one commit, a whole series, go out as one change.
    static constexpr int kGatherMs = 20;
    static constexpr int kMaxNamesPerConnection = 2000;
    static constexpr int kRegisterWaitMs = 1000;
    static QByteArray noteFrame(const QStringList &names, int compressionLevel);

private:
    struct Subscriber {
        QSet<QString> names;
        Deliver deliver;
    };
    // With m_mutex held: the receiver's names from now on; the generation to wait for, or 0.
    quint64 replaceNames(QObject *receiver, const QStringList &names, Deliver deliver);
    bool withinBudget(QObject *receiver, const QStringList &names) const; // with m_mutex held
    quint64 publishNames();                 // with m_mutex held: the wanted set to the listener
    void onFired(const QStringList &names); // on this object's thread
    void flush();
    // With m_mutex held: counts the names in or out, tells the listener when the set changed.
    bool countNames(QObject *receiver, const QSet<QString> &names, int step);

    const ServerConfig &m_config;
    std::unique_ptr<LiveEvents> m_events;
    QSet<QString> m_tables;
    mutable std::mutex m_mutex;
    QHash<QObject *, Subscriber> m_subscribers;       // guarded by m_mutex
    QHash<QString, QList<QObject *>> m_subscribersOf; // guarded by m_mutex: who wants a name
    QHash<QString, qint64> m_lastSent;                // when each name last went out
    QSet<QString> m_pending;
    QElapsedTimer m_clock;
    qint64 m_lastFlush = -kBatchMs;
    QTimer *m_flushTimer = nullptr;
};
