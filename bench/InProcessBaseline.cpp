/*
 * Sets up two embedded attachments to one database inside this process and times statements over
 * them. The first is Qt's QIBASE driver under a named connection; the second is an FbConnection.
 * open must succeed before any run method: it points the engine's lock and temporary folders into
 * workDir, switches the OV_ATTACH_GATE trigger off if it exists, then attaches both. roundtrips
 * times single trivial statements by either path after untimed warmups. bulkFetches times full
 * reads through the driver and checks every row and value. Failures during runs leave their text
 * in m_error and return empty sample lists.
 */
#include "InProcessBaseline.h"

#include "BenchSql.h"
#include "FbConnection.h"
#include "FbError.h"

#include <QCborStreamWriter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

InProcessBaseline::InProcessBaseline() = default;

// The native attachment is released first. Then the driver connection is closed and its name
// removed from Qt's registry; this is skipped when open never reached the point of naming it.
InProcessBaseline::~InProcessBaseline()
{
    m_native.reset();
    if (m_connection.isEmpty())
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool InProcessBaseline::open(const QString &database, const QString &workDir, QString *error)
{
    const QDir dir(workDir);
    dir.mkpath(QStringLiteral("lock"));
    dir.mkpath(QStringLiteral("tmp"));
    // Both variables are set before either attachment below is made, so the embedded engine sees
    // them when it first attaches.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
    try {
        // The copy is this process's own: Qt's driver cannot show the server's gate key, so the gate
        // is switched off here (it costs a client session one look-up when it attaches, nothing after).
        FbConnection owner;
        owner.attach(database, QStringLiteral("SYSDBA"), QString());
        owner.begin();
        // The block checks the trigger catalogue first, so a database without the trigger passes
        // without error. The ALTER goes through EXECUTE STATEMENT because DDL cannot appear
        // directly in PSQL.
        owner.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS BEGIN IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
            "'OV_ATTACH_GATE')) THEN EXECUTE STATEMENT 'ALTER TRIGGER OV_ATTACH_GATE INACTIVE'; END"));
        owner.commit();
    } catch (const FbError &e) {
        *error = e.message();
        return false;
    }
    // The connection name is assigned only after the gate step succeeds, so an earlier failure
    // leaves nothing for the destructor to remove.
    m_connection = QStringLiteral("bench-baseline");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
    db.setDatabaseName(database);
    db.setUserName(QStringLiteral("SYSDBA"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    try {
        m_native = std::make_unique<FbConnection>();
        m_native->attach(database, QStringLiteral("SYSDBA"), QString());
    } catch (const FbError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

bool InProcessBaseline::runTrivial()
{
    try {
        // Each call begins and commits its own kept read-only transaction and encodes the result
        // into a CBOR map. A non-empty buffer counts as success.
        m_native->begin(FbConnection::Access::KeptReadOnly);
        QByteArray out;
        QCborStreamWriter w(&out);
        w.startMap();
        m_native->query(QString(benchsql::kTrivial), {}, w);
        w.endMap();
        m_native->commit();
        return !out.isEmpty();
    } catch (const FbError &e) {
        // On failure the open transaction is rolled back, so the next call can begin a fresh one.
        m_native->rollback();
        m_error = e.message();
        return false;
    }
}

bool InProcessBaseline::runDriverTrivial()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // This path succeeds only if the statement runs, yields at least one row, and that row's first
    // value is valid.
    if (!q.exec(benchsql::kTrivial) || !q.next()) {
        m_error = q.lastError().text();
        return false;
    }
    return q.value(0).isValid();
}

QList<qint64> InProcessBaseline::roundtrips(int warmup, int iterations, Path path)
{
    const auto run = [&] { return path == Path::SameTransaction ? runTrivial() : runDriverTrivial(); };
    for (int i = 0; i < warmup; ++i)
        run();
    QList<qint64> samples;
    samples.reserve(iterations);
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        // A single failed run discards every sample gathered so far; warmup failures are ignored.
        if (!run())
            return {};
        samples << clock.nsecsElapsed();
    }
    return samples;
}

bool InProcessBaseline::fetchAll(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(sql.isEmpty() ? QString(benchsql::kSelectRows) : sql)) {
        m_error = q.lastError().text();
        return false;
    }
    int rows = 0;
    qint64 valid = 0;
    while (q.next()) {
        ++rows;
        for (int c = 0; c < benchsql::kColumnCount; ++c)
            valid += q.value(c).isValid() ? 1 : 0;
    }
    // A full read must have exactly kRowCount rows and rows*kColumnCount valid values; any other
    // count fails with the row count in the message.
    if (rows != benchsql::kRowCount || valid != qint64(rows) * benchsql::kColumnCount) {
        m_error = QStringLiteral("in-process fetch read %1 rows").arg(rows);
        return false;
    }
    return true;
}

QList<qint64> InProcessBaseline::bulkFetches(int repetitions, const QString &sql)
{
    QList<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < repetitions; ++i) {
        clock.start();
        if (!fetchAll(sql))
            return {};
        samples << clock.nsecsElapsed();
    }
    return samples;
}
