#include "TestServer.h"

#include "net/ServerTrust.h"
#include "net/WireError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

TestServer::TestServer() = default;

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(QString *error)
{
    // The server picks its own port and writes it down: a port probed here could be taken by a
    // parallel test before the server binds it.
    m_port = 0;
    if (!launch(error))
        return false;
    // Pinning happens after launch because the port and the certificate exist only once the server
    // is up.
    if (tls())
        ovnet::ServerTrust::pin(serverName(), fingerprint());
    return true;
}

bool TestServer::tls() const
{
    // TLS defaults to on. Only "false" or "0" turn it off, so any other value, "no" included,
    // leaves it on.
    const QString value = m_settings.value(QStringLiteral("tls"), true).toString();
    return value != QLatin1String("false") && value != QLatin1String("0");
}

QString TestServer::serverName() const
{
    return ovnet::ServerTrust::serverName(QStringLiteral("127.0.0.1"), m_port);
}

QByteArray TestServer::fingerprint() const
{
    const QString named = m_settings.value(QStringLiteral("tls_certificate")).toString();
    // The tls_certificate setting wins over server.crt in the data directory. Only the first
    // certificate of the chain is fingerprinted, and an unreadable file gives an empty
    // fingerprint.
    const QList<QSslCertificate> chain =
        QSslCertificate::fromPath(named.isEmpty() ? m_dir.filePath(QStringLiteral("server.crt")) : named);
    return chain.isEmpty() ? QByteArray() : ovnet::ServerTrust::fingerprint(chain.first());
}

std::unique_ptr<QSslSocket> TestServer::rawSocket(const QString &from) const
{
    auto s = std::make_unique<QSslSocket>();
    // Binding to a chosen local address lets a test connect from that address.
    s->bind(QHostAddress(from), 0);
    if (!tls()) {
        s->connectToHost(QHostAddress::LocalHost, m_port);
        s->waitForConnected(3000);
        return s;
    }
    s->setPeerVerifyMode(QSslSocket::VerifyNone); // our own server, whose certificate start() read
    s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
    // Waits at most 3 s, so the caller has to check the socket's state itself.
    s->waitForEncrypted(3000);
    return s;
}

void TestServer::writeConfig()
{
    const QString fixture = m_dir.filePath(QStringLiteral("fixture.sql"));
    if (!m_fixture.isEmpty()) {
        QFile f(fixture);
        if (f.open(QIODevice::WriteOnly))
            f.write(m_fixture.toUtf8());
    }
    QSettings ini(m_dir.filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
    // The file is cleared so keys left by an earlier launch in the same directory do not remain.
    ini.clear();
    ini.beginGroup(QStringLiteral("server"));
    ini.setValue(QStringLiteral("demo_workstation"), false); // the tests choose their workstations
    // The test's settings come after demo_workstation, so they can override it.
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
        ini.setValue(it.key(), it.value());
    if (!m_fixture.isEmpty())
        ini.setValue(QStringLiteral("extra_schema"), fixture);
    ini.endGroup();
    ini.sync();
}

bool TestServer::launch(QString *error)
{
    writeConfig();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    // Removing the old file keeps a port from an earlier launch from being read as the new one.
    QFile::remove(portFile);
    // m_port is 0 on start, which lets the server choose. On restart it is the previous port, so
    // the pinned server name stays valid.
    QStringList args = {QStringLiteral("--port"),      QString::number(m_port),
                        QStringLiteral("--port-file"), portFile,
                        QStringLiteral("--data-dir"),  m_dir.path()};
    if (!m_settings.isEmpty() || !m_fixture.isEmpty())
        args << QStringLiteral("--config") << m_dir.filePath(QStringLiteral("server.ini"));
    // ORVANTA_SERVER_BINARY in the environment runs another build, for comparing two in one benchmark.
    m_process.start(qEnvironmentVariable("ORVANTA_SERVER_BINARY", QStringLiteral(ORVANTA_SERVER_BINARY)),
                    args);
    if (!m_process.waitForStarted(10000)) {
        if (error)
            *error = m_process.errorString();
        return false;
    }
    // The first start builds the demo database; the port file appears once it listens.
    if (waitForPortFile(portFile))
        return true;
    if (error)
        *error = QStringLiteral("server did not start (exit code %1)").arg(m_process.exitCode());
    return false;
}

bool TestServer::waitForPortFile(const QString &path)
{
    // Up to 1200 rounds of about 100 ms, roughly two minutes. The loop stops early if the process
    // exits. A file that is empty, partial or out of the range 1–65535 is read again in the next
    // round.
    for (int i = 0; i < 1200 && m_process.state() != QProcess::NotRunning; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const uint port = f.readAll().trimmed().toUInt(&ok);
            if (ok && port > 0 && port <= 65535) {
                m_port = quint16(port);
                return true;
            }
        }
        m_process.waitForFinished(100); // also notices a server that gave up at start
    }
    return false;
}

void TestServer::stop()
{
    stopProcess(m_process);
}

bool TestServer::waitForPort(const QProcess &process, quint16 port, int tries)
{
    // Each try waits up to 100 ms for the connection and then sleeps 100 ms. A process that has
    // exited ends the wait at once with false.
    for (int i = 0; i < tries; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(100);
    }
    return false;
}

void TestServer::stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The process first gets 20 s to end after terminate; only then is it killed.
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool TestServer::restart()
{
    stop();
    // launch reuses the current m_port, so the restarted server listens where the old one did.
    return launch(nullptr);
}

std::unique_ptr<ovnet::WireClient> TestServer::client(const QString &login, const QString &password)
{
    auto c = std::make_unique<ovnet::WireClient>();
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(m_port);
    c->setIdentity(ovnet::kClientUser, ovnet::kDefaultIdentityPassword);
    // Up to 3 reconnect attempts, 200 ms apart.
    c->setMaxReconnectAttempts(3);
    c->setReconnectInterval(200);
    c->setPlainTcp(!tls());
    if (!login.isEmpty())
        c->setToken(c->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                    {login, password})
                        .toString());
    return c;
}

QCborMap TestServer::exchange(QTcpSocket &socket, QCborMap body, int timeoutMs)
{
    // The client identity is added to the body, so a test's map needs only the request's own keys.
    body.insert(ovnet::key::user, ovnet::kClientUser);
    body.insert(ovnet::key::pass, ovnet::kDefaultIdentityPassword);
    socket.write(ovnet::WireFrame::pack(body.toCborValue().toCbor()));
    socket.flush();
    ovnet::FrameReader reader;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Returns as soon as a whole frame has arrived. If the frame does not inflate, the result
        // is an empty map.
        if (reader.state() == ovnet::FrameReader::State::Ready) {
            const auto plain = ovnet::WireFrame::inflate(reader.take());
            return plain ? QCborValue::fromCbor(*plain).toMap() : QCborMap();
        }
        // A closed socket with nothing left to read cannot complete the frame.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // At least 1 ms is passed so the wait always gets a positive timeout.
        if (socket.bytesAvailable() ||
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            reader.append(socket.readAll());
    }
    // An empty map means a timeout or a closed connection.
    return {};
}

QString TestServer::failure(const std::function<void()> &fn)
{
    // Only a WireError is turned into its message; any other exception passes through to the
    // caller.
    try {
        fn();
    } catch (const ovnet::WireError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
