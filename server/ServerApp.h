#pragma once

#include "ServerConfig.h"
#include "TokenStore.h"

#include <memory>
#include <QObject>

class ServerListener;
class QSocketNotifier;

// The server process: database preparation, listener and orderly shutdown on SIGTERM/SIGINT.
class ServerApp : public QObject
{
    Q_OBJECT
public:
    explicit ServerApp(const ServerConfig &config);
    ~ServerApp() override;

    // Prepares the data directory and database and starts listening; false with a message on stderr.
    bool start();

private:
    void prepareEnvironment();
    void prepareDatabase();
    void installSignalHandlers();
    void stop();

    ServerConfig m_config;
    TokenStore m_tokens;
    std::unique_ptr<ServerListener> m_listener;
    QSocketNotifier *m_signalNotifier = nullptr;
};
