#pragma once

// The server's one listener for the database events of live updates: a thread with its own
// attachment that queues interest in the names some connection wants and reports which of them
// were posted (committed) since.

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <ibase.h>
#include <list>
#include <memory>
#include <mutex>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <thread>

struct ServerConfig;
class FbConnection;

class LiveEvents
{
public:
    using Fired = std::function<void(const QStringList &names)>;
    LiveEvents(const ServerConfig &config, Fired fired);
    ~LiveEvents();
    LiveEvents(const LiveEvents &) = delete;
    LiveEvents &operator=(const LiveEvents &) = delete;

    void start();
    void stop();
    // The names wanted from now on; thread-safe. Returns the set's generation for waitRegistered().
    quint64 setNames(const QSet<QString> &names);
    // Until the database announces every change committed from now on of the names of that
    // generation (registered and their counts known), or the time is up; thread-safe.
    bool waitRegistered(quint64 generation, int timeoutMs);
    quint64 generation() const;
    // Tables whose triggers post live events.
    static QSet<QString> tablesWithEvents(FbConnection &conn);

private:
    // One queued interest: the engine writes the updated counts into `result` on delivery.
    struct Request {
        LiveEvents *owner = nullptr;
        QStringList names;
        QByteArray buffer;
        QByteArray result;
        ISC_LONG id = 0;
        bool delivered = false;
        bool primed = false; // it has been answered once
    };
    static void onDelivery(void *request, ISC_USHORT length, const ISC_UCHAR *updated);
    void run();
    void serve(FbConnection &conn);
    void collect(Request &request, const QSet<QString> &wanted, QStringList *fired);
    void queue(FbConnection &conn, Request &request);
    void queueNew(FbConnection &conn, const QSet<QString> &wanted);
    bool markRegistered(quint64 generation);

    const ServerConfig &m_config;
    Fired m_fired;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QSet<QString> m_wanted;      // guarded by m_mutex
    bool m_changed = false;      // guarded by m_mutex
    bool m_stop = false;         // guarded by m_mutex
    bool m_anyDelivered = false; // guarded by m_mutex
    quint64 m_generation = 0;    // guarded by m_mutex: of m_wanted
    quint64 m_registered = 0;    // guarded by m_mutex: generation in place
    std::condition_variable m_registeredWake;
    std::list<std::unique_ptr<Request>> m_requests; // the thread's own
    QHash<QString, quint32> m_counts;               // last count seen per name, the thread's own
};
