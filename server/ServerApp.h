#pragma once

#include "LoginThrottle.h"
#include "ServerConfig.h"
#include "StatementWatchdog.h"
#include "TokenStore.h"

#include <memory>
#include <QObject>

class BackupSchedule;
class CalendarFeed;
class LiveHub;
class MemoryBudget;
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
    // The engine's backup of the database into file (the database must not be open in another
    // process when it is a local file: a running server takes its own, see backup_dir).
    bool backupTo(const QString &file);
    // A new database from a backup, where the configuration puts the database; one already there
    // is never replaced.
    bool restoreFrom(const QString &file);

private:
    bool writePortFile() const;
    void prepareEnvironment();
    void prepareDatabase();
    void installDemoReports();
    void prepareServerDatabase();
    void buildDatabase(const QString &name);
    void installSignalHandlers();
    bool startCalendarFeed();
    void reloadLimits();
    void stop();
    static void raiseDescriptorLimit();

    ServerConfig m_config;
    TokenStore m_tokens{m_config};
    StatementWatchdog m_watchdog{m_config.statementTimeoutMs};
    LoginThrottle m_throttle{m_config.loginFreeFailures, m_config.loginMaxDelayMs,
                             m_config.loginThrottleEntries};
    std::unique_ptr<LiveHub> m_live;
    std::unique_ptr<MemoryBudget> m_budget; // before the listener, whose sessions use it
    std::unique_ptr<CalendarFeed> m_feed;   // before the listener: its sessions' addresses name its port
    std::unique_ptr<ServerListener> m_listener;
    std::unique_ptr<BackupSchedule> m_backups; // first to go: waits for a backup under way
    QSocketNotifier *m_signalNotifier = nullptr;
};
