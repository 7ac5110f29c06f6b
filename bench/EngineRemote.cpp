/*
 * Drives the engine's own server as the comparison path. start creates and fills a fresh database,
 * then leaves one read-only transaction open with both statements prepared. roundtrips and
 * bulkFetches time trivial and fetchAll against that state. Any engine error is caught, kept for
 * lastError and turned into false or an empty sample list.
 */
#include "EngineRemote.h"

#include "BenchSql.h"
#include "FbConnection.h"
#include "FbError.h"
#include "FbStatement.h"
#include "FirebirdServer.h"

#include <QElapsedTimer>

EngineRemote::EngineRemote() = default;

EngineRemote::~EngineRemote()
{
    // Statements go first, then the open transaction is rolled back, then the connection closes
    // and finally the server stops, each released before what it relies on.
    m_trivial.reset();
    m_rows.reset();
    if (m_conn && m_conn->inTransaction())
        m_conn->rollback();
    m_conn.reset();
    if (m_server)
        m_server->stop();
}

qint64 EngineRemote::serverPid() const
{
    return m_server ? m_server->pid() : 0;
}

bool EngineRemote::start(QString *error)
{
    if (const QString why = FirebirdServer::unavailableReason(); !why.isEmpty()) {
        *error = why;
        return false;
    }
    m_server = std::make_unique<FirebirdServer>();
    if (!m_server->start(error))
        return false;
    const QString database = m_server->databaseName(QStringLiteral("remote.fdb"));
    try {
        FbConnection::create(database, QStringLiteral("SYSDBA"), m_server->password());
        m_conn = std::make_unique<FbConnection>();
        m_conn->attach(database, QStringLiteral("SYSDBA"), m_server->password());
        m_conn->begin();
        // The table is created and committed in its own transaction before a second one fills it.
        m_conn->executeImmediate(QString(benchsql::kCreateTable));
        m_conn->commit();
        m_conn->begin();
        m_conn->executeImmediate(QString(benchsql::kFillTable));
        m_conn->commit();
        // One read-only transaction kept open and each statement prepared once, as a program would.
        m_conn->begin(FbConnection::Access::ReadOnly);
        m_trivial = std::make_unique<FbStatement>(*m_conn, QString(benchsql::kTrivial));
        m_rows = std::make_unique<FbStatement>(*m_conn, QString(benchsql::kSelectRows));
    } catch (const FbError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

bool EngineRemote::trivial()
{
    try {
        m_trivial->execute();
        const bool got = m_trivial->fetch() && m_trivial->value(0).isValid();
        // Closing the cursor after each run lets the same prepared statement execute again.
        m_trivial->closeCursor();
        return got;
    } catch (const FbError &e) {
        m_error = e.message();
        return false;
    }
}

bool EngineRemote::fetchAll()
{
    try {
        m_rows->execute();
        int rows = 0;
        qint64 valid = 0;
        while (m_rows->fetch()) {
            ++rows;
            for (int c = 0; c < benchsql::kColumnCount; ++c)
                valid += m_rows->value(c).isValid() ? 1 : 0;
        }
        m_rows->closeCursor();
        // Besides the row count, each of the 5 columns of every row must hold a valid value:
        // 100,000 rows need 500,000.
        if (rows != benchsql::kRowCount || valid != qint64(rows) * benchsql::kColumnCount) {
            m_error = QStringLiteral("engine remote fetch read %1 rows").arg(rows);
            return false;
        }
        return true;
    } catch (const FbError &e) {
        m_error = e.message();
        return false;
    }
}

QList<qint64> EngineRemote::roundtrips(int warmup, int iterations)
{
    // Warm-up results are ignored; only a timed run turns a failure into an empty list.
    for (int i = 0; i < warmup; ++i)
        trivial();
    QList<qint64> samples;
    samples.reserve(iterations);
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        // One failed run discards every sample so far; lastError tells why.
        if (!trivial())
            return {};
        samples << clock.nsecsElapsed();
    }
    return samples;
}

QList<qint64> EngineRemote::bulkFetches(int repetitions)
{
    QList<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < repetitions; ++i) {
        clock.start();
        if (!fetchAll())
            return {};
        samples << clock.nsecsElapsed();
    }
    return samples;
}
