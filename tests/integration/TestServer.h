#pragma once

#include "net/WireClient.h"

#include <functional>
#include <memory>
#include <QCborMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class QSslSocket;
class QTcpSocket;

// A real orvanta-server on a free loopback port with a fresh database, for one test program.
class TestServer
{
public:
    TestServer();
    ~TestServer();

    // Before start(): a [server] setting of the server's INI file.
    void setSetting(const QString &key, const QVariant &value) { m_settings.insert(key, value); }
    // Before start(): tables and rows the test needs, created with the schema by the server itself
    // (clients may not run DDL).
    void setFixture(const QString &sqlScript) { m_fixture = sqlScript; }

    bool start(QString *error = nullptr);
    void stop();    // SIGTERM and wait
    bool restart(); // same data directory and port
    quint16 port() const { return m_port; }
    QString dataDir() const { return m_dir.path(); }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    // TLS unless the setting "tls" is false; start() pins the server's certificate for this
    // program, so every client here trusts it as a person would have on first contact.
    bool tls() const;
    QString serverName() const;     // host:port, as pins are kept
    QByteArray fingerprint() const; // of the certificate the server shows

    // A client connected to this server; logged in when a login is given.
    std::unique_ptr<ovnet::WireClient> client(const QString &login = {}, const QString &password = {});

    // A socket of this test's own, connected (and encrypted when the server is), from address from.
    std::unique_ptr<QSslSocket> rawSocket(const QString &from = QStringLiteral("127.0.0.1")) const;
    // One request on a raw socket (identity added), for tests that speak the protocol by hand.
    // An empty map when no reply came within timeoutMs.
    static QCborMap exchange(QTcpSocket &socket, QCborMap body, int timeoutMs = 5000);
    // The server's error text for what fn sends, or "<no error>".
    static QString failure(const std::function<void()> &fn);
    // Polls until a loopback port answers (100 ms a try); false when the process ended first.
    static bool waitForPort(const QProcess &process, quint16 port, int tries);
    // SIGTERM, then SIGKILL when it is not gone in 20 s.
    static void stopProcess(QProcess &process);

private:
    bool launch(QString *error);
    bool waitForPortFile(const QString &path);
    void writeConfig();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QVariantMap m_settings;
    QString m_fixture;
};
