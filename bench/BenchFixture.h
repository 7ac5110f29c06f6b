#pragma once

#include "TestServer.h"

#include <memory>
#include <QString>
#include <QTemporaryDir>

// A server on a fresh data directory holding the bench table, and a copy of its database file
// for the in-process baseline (the server owns its own file exclusively).
class BenchFixture
{
public:
    bool prepare(QString *error);
    quint16 port() const { return m_server.port(); }
    qint64 serverPid() const { return m_server.pid(); }
    std::unique_ptr<ovnet::WireClient> login();
    QString baselineDatabase() const;
    QString baselineDir() const { return m_baseline.path(); }
    void stop() { m_server.stop(); }

private:
    bool fillTable(QString *error);
    bool copyDatabase(QString *error);

    TestServer m_server;
    QTemporaryDir m_baseline;
};
