#include "BenchFixture.h"

#include "BenchSql.h"
#include "LoadRun.h"
#include "WireError.h"
#include "WireProtocol.h"

#include <QDir>
#include <QFile>

bool BenchFixture::prepare(QString *error)
{
    if (!m_baseline.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    // Clients may not change the structure: the table comes with the database, the rows by a client.
    m_server.setFixture(QString(benchsql::kCreateTable) + QStringLiteral(";\n") + loadrun::kFixture);
    if (!m_server.start(error) || !fillTable(error))
        return false;
    m_server.stop();
    if (!copyDatabase(error))
        return false;
    if (!m_server.restart()) {
        *error = QStringLiteral("server did not restart");
        return false;
    }
    return true;
}

std::unique_ptr<ovnet::WireClient> BenchFixture::login()
{
    auto c = m_server.client();
    c->setToken(c->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                {QStringLiteral("admin"), QStringLiteral("admin")})
                    .toString());
    if (c->token().isEmpty())
        throw ovnet::WireError(QStringLiteral("login admin/admin refused"));
    return c;
}

bool BenchFixture::fillTable(QString *error)
{
    try {
        auto c = login();
        const qint64 n = c->execute(benchsql::kFillTable, {});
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

bool BenchFixture::copyDatabase(QString *error)
{
    const QString from = QDir(m_server.dataDir()).filePath(QStringLiteral("orvanta.fdb"));
    if (!QFile::copy(from, baselineDatabase())) {
        *error = QStringLiteral("cannot copy %1").arg(from);
        return false;
    }
    return true;
}
