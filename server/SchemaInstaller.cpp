/*
 * Builds a fresh database's schema from SQL scripts kept in the program's resources. install runs
 * every script in :/schema in name order through runScript, optionally adds a row of encoder
 * parameters for this computer, and then runs a site's extra script. runScript splits a file into
 * statements and commits each one in its own transaction, so a failure stops the run and keeps the
 * statements already committed.
 */
#include "SchemaInstaller.h"

#include "FbConnection.h"
#include "FbError.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

void SchemaInstaller::runScript(FbConnection &conn, const QString &path, const QString &label)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FbError(QStringLiteral("Cannot read schema script %1").arg(label));
    const QStringList statements = SqlScript::split(QString::fromUtf8(f.readAll()));
    for (const QString &stmt : statements) {
        try {
            conn.begin();
            conn.executeImmediate(stmt);
            conn.commit();
        } catch (const FbError &e) {
            conn.rollback();
            // The rethrown error keeps the engine's message and adds the first 200 characters of
            // the failing statement.
            throw FbError(QStringLiteral("%1: %2\n%3").arg(label, e.message(), stmt.left(200)));
        }
    }
}

// The demo's encoder simulator (127.0.0.1:5000, started beside the server) serves the computer the
// database is made on, so that a newcomer working there finds the key-card commands at once.
void SchemaInstaller::registerThisWorkstation(FbConnection &conn)
{
    const QString host = QSysInfo::machineHostName().left(256).trimmed();
    if (host.isEmpty())
        return;
    conn.begin();
    // The NOT EXISTS compares trimmed, upper-cased names, so a second run, or a host already
    // listed in another case, adds no second row.
    conn.execute(QStringLiteral("INSERT INTO HOTEL_LOCKPARAMS (WORKSTATION, IP, PORT, ENCODERNUMBER) "
                                "SELECT ?, '127.0.0.1', 5000, 1 FROM RDB$DATABASE WHERE NOT EXISTS "
                                "(SELECT 1 FROM HOTEL_LOCKPARAMS WHERE UPPER(TRIM(WORKSTATION)) = UPPER(?))"),
                 {{{}, ovnet::FieldType::Text, host}, {{}, ovnet::FieldType::Text, host}});
    conn.commit();
}

void SchemaInstaller::install(FbConnection &conn, const QString &extraScript, bool registerWorkstation)
{
    const QDir dir(QStringLiteral(":/schema"));
    // Sorting by name makes the files' numeric prefixes set the order in which scripts run.
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        runScript(conn, dir.filePath(name), name);
    if (registerWorkstation)
        registerThisWorkstation(conn);
    if (!extraScript.isEmpty())
        runScript(conn, extraScript, extraScript);
}
