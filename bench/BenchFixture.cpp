/*
 * Builds the benchmark's servers in a fixed order. The main server starts with the fixture schema,
 * and a client fills the bench table. The server then stops so its database file can be copied
 * twice: once as the in-process baseline and once for a second server. Both servers then run, the
 * second without TLS. login trades the login call for a session token. Each step reports failure
 * through the error string, and prepare stops at the first one.
 */
#include "BenchFixture.h"

#include "BenchSql.h"
#include "LoadRun.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"

#include <QDir>
#include <QFile>

bool BenchFixture::prepare(QString *error)
{
    // QTemporaryDir is invalid when it could not create its directory, and every copy below lands
    // in it.
    if (!m_baseline.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    // Clients may not change the structure: the table comes with the database, the rows by a client.
    m_server.setFixture(
        QString(benchsql::kCreateTable) + QStringLiteral(";\n") + QString::fromUtf8(benchsql::kBookFixture) +
        loadrun::kFixture +
        QStringLiteral("CREATE TABLE BENCH_MILLION (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40),"
                       " AMOUNT NUMERIC(15,2), STAMP TIMESTAMP);\n"));
    if (!m_server.start(error) || !fillTable(error))
        return false;
    // Stopped before copying so the file is not written while it is read; restart brings the
    // filled database back.
    m_server.stop();
    const QString plainDatabase = m_baseline.filePath(QStringLiteral("plain.fdb"));
    if (!copyDatabase(baselineDatabase(), error) || !copyDatabase(plainDatabase, error))
        return false;
    if (!m_server.restart()) {
        *error = QStringLiteral("server did not restart");
        return false;
    }
    // The plain server runs on a copy of its own, since a server holds its file exclusively.
    m_plain.setSetting(QStringLiteral("tls"), false);
    m_plain.setSetting(QStringLiteral("database"), plainDatabase);
    return m_plain.start(error);
}

std::unique_ptr<ovnet::WireClient> BenchFixture::login(TestServer &server)
{
    auto c = server.client();
    c->setToken(c->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                {QStringLiteral("admin"), QStringLiteral("admin")})
                    .toString());
    // An empty token means the login was refused; throwing lets fillTable and other callers handle
    // it like any wire error.
    if (c->token().isEmpty())
        throw ovnet::WireError(QStringLiteral("login admin/admin refused"));
    return c;
}

bool BenchFixture::fillTable(QString *error)
{
    try {
        auto c = login();
        const qint64 n = c->execute(benchsql::kFillTable, {});
        // The fill must report exactly kRowCount affected rows (1000 x 100 = 100000); any other
        // count fails prepare.
        if (n != benchsql::kRowCount) {
            *error = QStringLiteral("bench table filled with %1 rows").arg(n);
            return false;
        }
    } catch (const ovnet::WireError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

QString BenchFixture::baselineDatabase() const
{
    return m_baseline.filePath(QStringLiteral("bench.fdb"));
}

bool BenchFixture::copyDatabase(const QString &to, QString *error)
{
    const QString from = QDir(m_server.dataDir()).filePath(QStringLiteral("orvanta.fdb"));
    // QFile::copy does not overwrite an existing file, so each destination must not exist yet.
    if (!QFile::copy(from, to)) {
        *error = QStringLiteral("cannot copy %1").arg(from);
        return false;
    }
    return true;
}
