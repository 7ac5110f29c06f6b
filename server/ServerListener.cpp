#include "ServerListener.h"

#include "ServerConfig.h"
#include "ServerSession.h"

#include <QThread>
#include <QTimer>
#include <unistd.h>

ServerListener::ServerListener(const ServerConfig &config, TokenStore &tokens, StatementWatchdog &watchdog,
                               LoginThrottle &throttle, LiveHub *live, QObject *parent)
    : QTcpServer(parent), m_config(config), m_tokens(tokens), m_watchdog(watchdog), m_throttle(throttle),
      m_live(live)
{
    setListenBacklogSize(1024); // a burst of connects must not push a real client into SYN retries
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of descriptors (or a like resource): Qt has paused accepting; retry shortly.
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
}

ServerListener::~ServerListener()
{
    shutdown();
}

bool ServerListener::makeRoom()
{
    const auto live = std::count_if(m_connections.cbegin(), m_connections.cend(),
                                    [](const Connection &c) { return !c.evicted; });
    if (live < m_config.maxConnections)
        return true;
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
    auto *thread = new QThread(this);
    auto *session = new ServerSession(socketDescriptor, m_config, m_tokens, m_watchdog, m_throttle, m_live);
    session->moveToThread(thread);
    connect(thread, &QThread::started, session, &ServerSession::start);
    connect(session, &ServerSession::finished, thread, &QThread::quit);
    // The session (and its database attachment) is destroyed in its own thread.
    connect(thread, &QThread::finished, session, &QObject::deleteLater, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_connections.removeIf([thread](const Connection &c) { return c.thread == thread; });
        thread->deleteLater();
    });
    m_connections << Connection{thread, session->authenticatedFlag()};
    thread->start();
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
