#pragma once

#include <QList>
#include <QTcpServer>

struct ServerConfig;
class TokenStore;
class QThread;

// Accepts connections and gives each its own thread and session.
class ServerListener : public QTcpServer
{
    Q_OBJECT
public:
    ServerListener(const ServerConfig &config, TokenStore &tokens, QObject *parent = nullptr);
    ~ServerListener() override;
    void shutdown(); // stops listening, ends every session and waits for their threads

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    const ServerConfig &m_config;
    TokenStore &m_tokens;
    QList<QThread *> m_threads;
};
