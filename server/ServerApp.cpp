#include "ServerApp.h"

#include "BackupSchedule.h"
#include "CalendarFeed.h"
#include "DatabaseBackup.h"
#include "EngineAccounts.h"
#include "FbConnection.h"
#include "FbError.h"
#include "LiveHub.h"
#include "MemoryBudget.h"
#include "net/ServerTrust.h"
#include "net/TlsChannel.h"
#include "Privileges.h"
#include "SchemaInstaller.h"
#include "SchemaMigrator.h"
#include "ServerListener.h"
#include "TlsIdentity.h"

#include <atomic>
#include <csignal>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
int g_signalPipe[2] = {-1, -1};
std::atomic_bool g_stopped{false};
constexpr unsigned kStopGraceSecs = 3;

void onSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

ServerApp::ServerApp(const ServerConfig &config) : m_config(config) {}

ServerApp::~ServerApp()
{
    stop();
}

void ServerApp::prepareEnvironment()
{
    QDir().mkpath(m_config.dataDir);
    QFile::setPermissions(m_config.dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(m_config.filesRoot());
    // The embedded engine keeps its lock and sort files here, so no root rights are needed.
    const QString lock = QDir(m_config.dataDir).filePath(QStringLiteral("fb-lock"));
    const QString tmp = QDir(m_config.dataDir).filePath(QStringLiteral("fb-tmp"));
    QDir().mkpath(lock);
    QDir().mkpath(tmp);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(tmp));
}

void ServerApp::buildDatabase(const QString &name)
{
    FbConnection::create(name, m_config.dbUser, m_config.dbPassword);
    if (m_config.isEmbedded()) // the engine creates the file group-writable; it is for its owner only
        QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FbConnection conn;
    conn.attach(name, m_config.dbUser, m_config.dbPassword);
    SchemaInstaller::install(conn, m_config.extraSchema, m_config.registerWorkstation);
    Privileges::install(conn);
    SchemaMigrator::stampNew(conn);
}

// On a Firebird server the first orvanta-server to start builds the database in place; the others
// that share it find it there.
void ServerApp::prepareServerDatabase()
{
    try {
        FbConnection probe;
        probe.attach(m_config.database, m_config.dbUser, m_config.dbPassword);
        return;
    } catch (const FbError &e) {
        if (e.engineCode() != isc_io_error) // anything but a missing file: wrong password, no server
            throw;
    }
    buildDatabase(m_config.database);
    installDemoReports();
    qInfo("orvanta-server: created database %s", qPrintable(m_config.database));
}

void ServerApp::prepareDatabase()
{
    if (!m_config.isEmbedded())
        return prepareServerDatabase();
    if (QFile::exists(m_config.database))
        return;
    const QString partial = m_config.database + QStringLiteral(".new");
    QFile::remove(partial);
    buildDatabase(partial);
    installDemoReports();
    // Only a fully built database takes the real name, so a failed first start is retried cleanly.
    if (!QFile::rename(partial, m_config.database))
        throw FbError(QStringLiteral("Cannot rename %1").arg(partial));
    qInfo("orvanta-server: created database %s", qPrintable(m_config.database));
}

void ServerApp::installDemoReports()
{
    // The demo reports named in LISTREPORTS travel inside the binary like the schema; a file already
    // on the file service (changed by a report author) is kept.
    const QString target = QDir(m_config.filesRoot()).filePath(QStringLiteral("Reports"));
    QDir().mkpath(target);
    const QDir source(QStringLiteral(":/reports"));
    for (const QString &name : source.entryList(QDir::Files)) {
        const QString path = QDir(target).filePath(name);
        if (!QFile::exists(path) && QFile::copy(source.filePath(name), path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

void ServerApp::installSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char c = 0;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        if (c == SIGHUP) {
            reloadLimits();
            return;
        }
        QCoreApplication::quit();
    });
    struct sigaction sa {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void ServerApp::raiseDescriptorLimit()
{
    // Each connection costs a socket and its thread's wake-up descriptor; the soft limit is often 1024.
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

bool ServerApp::start()
{
    raiseDescriptorLimit();
    try {
        prepareEnvironment();
        prepareDatabase();
        SchemaMigrator::upgrade(m_config);
        FbConnection probe; // fail at start, not at the first request, when the database is unusable
        probe.attach(m_config.database, m_config.dbUser, m_config.dbPassword);
        if (!Privileges::installed(probe))
            throw FbError(QStringLiteral("%1 was made by an older server and lacks the roles of client "
                                         "sessions; move it away and a new one is created")
                              .arg(m_config.database));
        EngineAccounts::loadKeys(probe, m_config);
        m_live = std::make_unique<LiveHub>(m_config);
        m_live->start(probe);
    } catch (const FbError &e) {
        qCritical("orvanta-server: %s", qPrintable(e.message()));
        return false;
    }
    // The calendar feed is HTTPS with the same identity, whether the desks' port is encrypted or not.
    if (m_config.tls || !m_config.icsListen.isEmpty()) {
        QString error;
        const auto tls = TlsIdentity::load(m_config, &error);
        if (!tls) {
            qCritical("orvanta-server: %s", qPrintable(error));
            return false;
        }
        m_config.tlsConfiguration = *tls;
        m_config.tlsContext = ovnet::TlsChannel::serverContext(*tls, &error);
        if (!m_config.tlsContext) {
            qCritical("orvanta-server: %s", qPrintable(error));
            return false;
        }
        // What the desks are shown on first contact, for the administrator to confirm.
        const QByteArray fingerprint = ovnet::ServerTrust::fingerprint(tls->localCertificate());
        qInfo("orvanta-server: certificate fingerprint (SHA-256):\n%s",
              qPrintable(ovnet::ServerTrust::readable(fingerprint)));
    }
    if (!m_config.icsListen.isEmpty() && !startCalendarFeed())
        return false;
    installSignalHandlers();
    m_budget = std::make_unique<MemoryBudget>(qint64(m_config.maxMemoryMb) * 1024 * 1024);
    m_listener =
        std::make_unique<ServerListener>(m_config, m_tokens, m_watchdog, m_throttle, *m_budget, m_live.get());
    if (!m_listener->listen(QHostAddress(m_config.listen), m_config.port)) {
        qCritical("orvanta-server: cannot listen on %s:%u: %s", qPrintable(m_config.listen),
                  unsigned(m_config.port), qPrintable(m_listener->errorString()));
        return false;
    }
    m_backups = std::make_unique<BackupSchedule>(m_config);
    qInfo("orvanta-server: listening on %s:%u (%s), database %s", qPrintable(m_config.listen),
          unsigned(m_listener->serverPort()), m_config.tls ? "TLS" : "plain TCP",
          qPrintable(m_config.database));
    return writePortFile();
}

bool ServerApp::startCalendarFeed()
{
    m_feed = std::make_unique<CalendarFeed>(m_config, m_watchdog);
    QString error;
    if (!m_feed->start(m_config.tlsConfiguration, &error)) {
        qCritical("orvanta-server: cannot serve the calendar feed on %s:%u: %s",
                  qPrintable(m_config.icsListen), unsigned(m_config.icsPort), qPrintable(error));
        return false;
    }
    m_config.icsPort = m_feed->port(); // what addresses name when ics_port was 0
    qInfo("orvanta-server: calendar feed on %s:%u (HTTPS)", qPrintable(m_config.icsListen),
          unsigned(m_config.icsPort));
    return true;
}

// Limits change for what starts from now on: new connections, requests and statements. Addresses,
// ports, the database and TLS need a restart.
void ServerApp::reloadLimits()
{
    QString error;
    if (!m_config.reloadLimits(&error)) {
        qWarning("orvanta-server: limits not reloaded: %s", qPrintable(error));
        return;
    }
    m_watchdog.setTimeoutMs(m_config.statementTimeoutMs);
    m_throttle.setLimits(m_config.loginFreeFailures, m_config.loginMaxDelayMs);
    if (m_budget)
        m_budget->setLimit(qint64(m_config.maxMemoryMb) * 1024 * 1024);
    qInfo("orvanta-server: limits reloaded from %s (max_connections %d, max_result_rows %d, "
          "statement_timeout_ms %d, max_memory_mb %d)",
          qPrintable(m_config.configPath), int(m_config.maxConnections), int(m_config.maxResultRows),
          int(m_config.statementTimeoutMs), int(m_config.maxMemoryMb));
}

bool ServerApp::backupTo(const QString &file)
{
    try {
        prepareEnvironment();
        if (m_config.isEmbedded() && !QFile::exists(m_config.database))
            throw FbError(QStringLiteral("No database at %1").arg(m_config.database));
        const QString target = m_config.isEmbedded() ? QFileInfo(file).absoluteFilePath() : file;
        DatabaseBackup::backup(m_config, target);
        DatabaseBackup::verify(m_config, target);
        qInfo("orvanta-server: backup %s made and read back", qPrintable(target));
        return true;
    } catch (const FbError &e) {
        const bool inUse = e.message().contains(QLatin1String("already opened"));
        qCritical("orvanta-server: %s", qPrintable(e.message()));
        if (inUse)
            qCritical("orvanta-server: the database is open in a running server, which takes its own "
                      "backups while desks work (backup_dir, backup_every_hours); or stop it first");
        return false;
    }
}

bool ServerApp::restoreFrom(const QString &file)
{
    try {
        prepareEnvironment();
        DatabaseBackup::restore(m_config, m_config.isEmbedded() ? QFileInfo(file).absoluteFilePath() : file,
                                m_config.database);
        if (m_config.isEmbedded())
            QFile::setPermissions(m_config.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qInfo("orvanta-server: %s restored from %s", qPrintable(m_config.database), qPrintable(file));
        return true;
    } catch (const FbError &e) {
        qCritical("orvanta-server: %s", qPrintable(e.message()));
        return false;
    }
}

// Written whole or not at all, so a reader polling for it never sees half a number.
bool ServerApp::writePortFile() const
{
    if (m_config.portFile.isEmpty())
        return true;
    QSaveFile f(m_config.portFile);
    if (f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(m_listener->serverPort())) > 0 &&
        f.commit())
        return true;
    qCritical("orvanta-server: cannot write %s: %s", qPrintable(m_config.portFile),
              qPrintable(f.errorString()));
    return false;
}

void ServerApp::stop()
{
    if (!m_listener)
        return;
    // The engine can spin for long in its last detach after a cancelled statement. Everything is
    // committed by then, so a stop that takes too long ends the process without waiting for it.
    std::thread([] {
        ::sleep(kStopGraceSecs);
        if (!g_stopped) {
            qCritical("orvanta-server: engine did not stop in time; exiting");
            ::_exit(0);
        }
    }).detach();
    m_backups.reset();      // a backup under way ends first (within the grace above)
    m_watchdog.cancelAll(); // running statements end now, so the sessions' threads can
    m_listener->shutdown(); // every session detaches from the database in its own thread
    m_listener.reset();
    m_feed.reset(); // waits for a calendar being read
    m_live.reset(); // its attachment goes before the engine shuts down
    fb_shutdown(0, fb_shutrsn_app_stopped);
    g_stopped = true;
}
