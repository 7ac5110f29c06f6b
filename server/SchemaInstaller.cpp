#include "SchemaInstaller.h"

#include "FbConnection.h"
#include "FbError.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>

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
            throw FbError(QStringLiteral("%1: %2\n%3").arg(label, e.message(), stmt.left(200)));
        }
    }
}

void SchemaInstaller::install(FbConnection &conn, const QString &extraScript)
{
    const QDir dir(QStringLiteral(":/schema"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : files)
        runScript(conn, dir.filePath(name), name);
    if (!extraScript.isEmpty())
        runScript(conn, extraScript, extraScript);
}
