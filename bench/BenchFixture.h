#pragma once

#include "TestServer.h"

#include <memory>
#include <QString>
#include <QTemporaryDir>

// A server on a fresh data directory holding the bench table, a copy of its database file for the
// in-process baseline (the server owns its own file exclusively), and a second server set to plain
// TCP on another copy, to weigh what TLS costs.
class BenchFixture
{
public:
    bool prepare(QString *error);
    quint16 port() const { return m_server.port(); }
    qint64 serverPid() const { return m_server.pid(); }
    quint16 plainPort() const { return m_plain.port(); }
    qint64 plainPid() const { return m_plain.pid(); }
    std::unique_ptr<ovnet::WireClient> login() { return login(m_server); }
    std::unique_ptr<ovnet::WireClient> loginPlain() { return login(m_plain); }
    QString baselineDatabase() const;
    QString baselineDir() const { return m_baseline.path(); }
    void stop()
    {
        m_server.stop();
        m_plain.stop();
    }

private:
    static std::unique_ptr<ovnet::WireClient> login(TestServer &server);
    bool fillTable(QString *error);
    bool copyDatabase(const QString &to, QString *error);

    TestServer m_server;
    TestServer m_plain;
    QTemporaryDir m_baseline;
};
