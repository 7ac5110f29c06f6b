#include "ServerListener.h"

#include "ServerConfig.h"
#include "ServerSession.h"

#include <climits>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// What one connection may hold: its socket, its thread's wake-up descriptors and, once logged in,
// what the engine opens for its attachment; and what stays free for the engine, files and logs.
constexpr qint64 kDescriptorsPerConnection = 4;
constexpr qint64 kDescriptorReserve = 64;

qint64 openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}
} // namespace

ServerListener::ServerListener(const ServerConfig &config, TokenStore &tokens, StatementWatchdog &watchdog,
                               LoginThrottle &throttle, MemoryBudget &budget, LiveHub *live, QObject *parent)
    : QTcpServer(parent), m_config(config), m_tokens(tokens), m_watchdog(watchdog), m_throttle(throttle),
      m_budget(budget), m_live(live)
{
    setListenBacklogSize(1024); // a burst of connects must not push a real client into SYN retries
    m_baseDescriptors = openDescriptors();
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of descriptors (or a like resource): Qt has paused accepting; retry shortly.
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
}

ServerListener::~ServerListener()
{
    shutdown();
}

// Read at every connection: the limit may be lowered while the server runs (prlimit).
int ServerListener::descriptorCap() const
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return INT_MAX;
    const qint64 room = qint64(rl.rlim_cur) - m_baseDescriptors - kDescriptorReserve;
    return int(qBound<qint64>(0, room / kDescriptorsPerConnection, qint64(INT_MAX)));
}

bool ServerListener::makeRoom()
{
    const auto live = std::count_if(m_connections.cbegin(), m_connections.cend(),
                                    [](const Connection &c) { return !c.evicted; });
    // A connection pushed out holds its descriptors until its thread has ended.
    const int byDescriptors = descriptorCap();
    if (m_connections.size() >= byDescriptors && !m_warnedDescriptors) {
        m_warnedDescriptors = true;
        qWarning("orvanta-server: %d connections fill what the descriptor limit allows; more are refused",
                 byDescriptors);
    }
    if (live < m_config.maxConnections && m_connections.size() < byDescriptors)
        return true;
    if (m_connections.size() >= byDescriptors + qsizetype(kDescriptorReserve / kDescriptorsPerConnection))
        return false; // even the ones pushed out have not let go yet
    for (Connection &c : m_connections) {
        if (!c.evicted && !*c.authenticated) {
            c.evicted = true;
            c.thread->quit(); // its session closes the socket as the thread ends
            return true;
        }
    }
    return false;
}

void ServerListener::incomingConnection(qintptr socketDescriptor)
{
    if (!makeRoom()) {
        ::close(int(socketDescriptor));
        return;
    }
    // The thread first: when the system has none to give, only this connection is refused.
    auto *thread = new QThread(this);
    thread->start();
    if (!thread->isRunning()) {
        delete thread;
        ::close(int(socketDescriptor));
        qWarning("orvanta-server: no thread for a new connection; it was refused");
        return;
    }
    auto *session =
        new ServerSession(socketDescriptor, m_config, m_tokens, m_watchdog, m_throttle, m_budget, m_live);
    session->moveToThread(thread);
    connect(session, &ServerSession::finished, thread, &QThread::quit);
    // The session (and its database attachment) is destroyed in its own thread.
    connect(thread, &QThread::finished, session, &QObject::deleteLater, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_connections.removeIf([thread](const Connection &c) { return c.thread == thread; });
        thread->deleteLater();
    });
    m_connections << Connection{thread, session->authenticatedFlag()};
    QMetaObject::invokeMethod(session, &ServerSession::start, Qt::QueuedConnection);
}

void ServerListener::shutdown()
{
    close();
    const QList<Connection> connections = m_connections;
    for (const Connection &c : connections)
        c.thread->quit();
    for (const Connection &c : connections)
        c.thread->wait();
}
