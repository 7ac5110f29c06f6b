#pragma once

#include <atomic>
#include <memory>
#include <QList>
#include <QTcpServer>

struct ServerConfig;
class TokenStore;
class StatementWatchdog;
class LoginThrottle;
class MemoryBudget;
class LiveHub;
class QThread;

// Accepts connections and gives each its own thread and session, up to a cap. When full, the
// oldest connection that has not yet authenticated makes room; when every one has, the newcomer
// is refused. Running out of descriptors pauses accepting for a moment instead of failing.
class ServerListener : public QTcpServer
{
    Q_OBJECT
public:
    ServerListener(const ServerConfig &config, TokenStore &tokens, StatementWatchdog &watchdog,
                   LoginThrottle &throttle, MemoryBudget &budget, LiveHub *live = nullptr,
                   QObject *parent = nullptr);
    ~ServerListener() override;
    void shutdown(); // stops listening, ends every session and waits for their threads

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Connection {
        QThread *thread;
        std::shared_ptr<std::atomic_bool> authenticated;
        bool evicted = false;
    };
    bool makeRoom();
    int descriptorCap() const;

    const ServerConfig &m_config;
    TokenStore &m_tokens;
    StatementWatchdog &m_watchdog;
    LoginThrottle &m_throttle;
    MemoryBudget &m_budget;
    LiveHub *m_live;
    QList<Connection> m_connections; // in the order they came
    qint64 m_baseDescriptors = 0;    // open when listening began
    bool m_warnedDescriptors = false;
};
