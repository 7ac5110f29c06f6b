#pragma once

#include <memory>
#include <QList>
#include <QString>

class FbConnection;
class FbStatement;
class FirebirdServer;

// The two tiers a user could pick instead of ours: the database engine's own server on a loopback
// port, reached through the engine's remote protocol with a prepared statement and a transaction kept
// open, as a small program written against the engine's API would do. Same table, same statements.
class EngineRemote
{
public:
    EngineRemote();
    ~EngineRemote();

    // Starts the engine's server with a fresh database holding the bench table; false and the reason.
    bool start(QString *error);
    QList<qint64> roundtrips(int warmup, int iterations); // nanoseconds; empty on error
    QList<qint64> bulkFetches(int repetitions);           // nanoseconds; empty on error
    QString lastError() const { return m_error; }
    qint64 serverPid() const; // 0 before start

private:
    bool trivial();
    bool fetchAll();

    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<FbConnection> m_conn;
    std::unique_ptr<FbStatement> m_trivial, m_rows;
    QString m_error;
};
