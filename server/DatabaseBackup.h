#pragma once

#include <QString>
#include <QStringList>

struct ServerConfig;

// Backups with the engine's own service manager: a backup is a consistent snapshot of one
// transaction, taken while sessions go on working; a restore makes a new database from one.
// On a Firebird server the files named are on that server's machine.
class DatabaseBackup
{
public:
    static void backup(const ServerConfig &config, const QString &file);
    // Never replaces a file that is there: a live database is not overwritten by mistake.
    static void restore(const ServerConfig &config, const QString &file, const QString &database);
    // Restores the backup to a temporary database beside it and reads it; throws FbError when the
    // backup cannot be restored or read.
    static void verify(const ServerConfig &config, const QString &file);

private:
    // The last lines of the engine's output.
    static QStringList run(const ServerConfig &config, const QByteArray &request);
};
