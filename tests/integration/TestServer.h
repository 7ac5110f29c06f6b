#pragma once

#include "WireClient.h"

#include <memory>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real orvanta-server on a free loopback port with a fresh database, for one test program.
class TestServer
{
public:
    TestServer();
    ~TestServer();

    bool start(QString *error = nullptr);
    void stop();    // SIGTERM and wait
    bool restart(); // same data directory and port
    quint16 port() const { return m_port; }
    QString dataDir() const { return m_dir.path(); }

    // A client connected to this server; logged in when a login is given.
    std::unique_ptr<ovnet::WireClient> client(const QString &login = {}, const QString &password = {});

private:
    bool launch(QString *error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
