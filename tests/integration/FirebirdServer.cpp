/*
 * Runs a private Firebird server for one test program. start picks a loopback port, writes a
 * firebird.conf into the temporary directory that binds that port and limits database files to the
 * directory, and points FIREBIRD, FIREBIRD_LOCK and FIREBIRD_TMP at it. It then builds the
 * security database with isql and launches the server binary, waiting until its port accepts
 * connections. The isql children copy m_process's environment, so the security database can only
 * be made after that environment is set. databaseName joins the port and directory into a
 * connection string, and stop and the destructor end the process through TestServer::stopProcess.
 */
#include "FirebirdServer.h"

#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>

namespace
{
const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");
// The script that makes a security database (the package builds its own from it too).
const QString kSecurityScript = QStringLiteral("/usr/share/firebird/3.0/security.sql");

// Listening on port 0 makes the system choose an unused loopback port. The probe closes on return,
// which leaves the port for the server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

FirebirdServer::~FirebirdServer()
{
    stop();
}

// Checks the server binary, isql and the security script in that order and reports the first one
// that is not readable. An empty string means all three are there.
QString FirebirdServer::unavailableReason()
{
    for (const QString &file : {kServerBinary, kIsql, kSecurityScript})
        if (!QFileInfo(file).isReadable())
            return QStringLiteral("%1 is missing or unreadable (Debian package firebird3.0-server, run "
                                  "scripts/install-deps.sh as root)")
                .arg(file);
    return {};
}

QString FirebirdServer::databaseName(const QString &file) const
{
    return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(m_dir.filePath(file));
}

bool FirebirdServer::start(QString *error)
{
    // The port is chosen first because the configuration written below names it.
    m_port = freePort();
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("lock"));
    dir.mkpath(QStringLiteral("tmp"));
    QFile conf(dir.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly)) {
        *error = conf.errorString();
        return false;
    }
    // DatabaseAccess Restrict keeps every database inside this directory. SecurityDatabase names
    // the file that makeSecurityDatabase creates before the server starts.
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                              "SecurityDatabase = %2\nDatabaseAccess = Restrict %3\n")
                   .arg(m_port)
                   .arg(dir.filePath(QStringLiteral("security3.fdb")), dir.path())
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes the engine read the firebird.conf written above in place of a system-wide
    // one.
    env.insert(QStringLiteral("FIREBIRD"), dir.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), dir.filePath(QStringLiteral("tmp")));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(dir.path());
    // The security database must exist before the server opens it, and it must be made after
    // setProcessEnvironment because isql takes its environment from m_process.
    if (!makeSecurityDatabase(error))
        return false;
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(kServerBinary, {});
    // Waits up to 10 s for the process to start. It then tries the port up to 300 times and gives
    // up early if the server exits.
    if (!m_process.waitForStarted(10000) || !TestServer::waitForPort(m_process, m_port, 300)) {
        *error = QStringLiteral("the Firebird server did not start: ") + m_process.errorString();
        return false;
    }
    return true;
}

// A security database of this run, its SYSDBA with a fresh password, made through the embedded
// engine before the server opens it.
bool FirebirdServer::makeSecurityDatabase(QString *error)
{
    const QString security = m_dir.filePath(QStringLiteral("security3.fdb"));
    m_password = QString::number(QRandomGenerator::system()->generate64(), 36);
    const QStringList asSysdba{QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")};
    // The three isql runs are chained with &&, so the first failure stops the rest and leaves its
    // message in error. The runs create an empty database, load the security script into it as
    // SYSDBA, then set SYSDBA's random password with the Srp plugin and commit.
    return isql({QStringLiteral("-q")}, QStringLiteral("CREATE DATABASE '%1';\n").arg(security), error) &&
           isql(asSysdba + QStringList{QStringLiteral("-i"), kSecurityScript, security}, {}, error) &&
           isql(asSysdba + QStringList{security},
                QStringLiteral("CREATE OR ALTER USER SYSDBA PASSWORD '%1' USING PLUGIN Srp;\nCOMMIT;\n")
                    .arg(m_password),
                error);
}

bool FirebirdServer::isql(const QStringList &args, const QString &input, QString *error)
{
    QProcess p;
    p.setProcessEnvironment(m_process.processEnvironment());
    p.setWorkingDirectory(m_dir.path());
    p.start(kIsql, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    // Closing stdin lets isql end when the script ends. Success needs a normal exit with code 0
    // within 60 s; otherwise error gets the arguments and isql's stderr.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error =
        QStringLiteral("isql %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return false;
}

void FirebirdServer::stop()
{
    TestServer::stopProcess(m_process);
}
