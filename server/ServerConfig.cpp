/*
 * Reads the server's settings from the [server] group of an INI file, then fills derived paths and
 * clamps limits into usable ranges. loadIni overwrites only what the file names, because each
 * field's current value is its default, so it must run before finish. reloadLimits repeats both
 * steps on a separate ServerConfig and copies back only the Reloadable fields, so a file that
 * fails to load leaves the running settings untouched.
 */
#include "ServerConfig.h"

#include "MemoryBudget.h"

#include "net/WireProtocol.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

bool ServerConfig::isEmbedded() const
{
    // "host:/path" or "host/port:/path" names a Firebird server; anything else is a local file.
    const int colon = database.indexOf(QLatin1Char(':'));
    // No colon gives -1, and a colon at index 0 or 1 still counts as local; a leading '/' outranks
    // any later colon, so "/srv/a:b.fdb" is local while "db:/srv/a.fdb" (colon at 2) is remote.
    return colon <= 1 || database.startsWith(QLatin1Char('/'));
}

QString ServerConfig::filesRoot() const
{
    return QDir(dataDir).filePath(QStringLiteral("files"));
}

QString ServerConfig::tlsCertificatePath() const
{
    return tlsCertificate.isEmpty() ? QDir(dataDir).filePath(QStringLiteral("server.crt")) : tlsCertificate;
}

QString ServerConfig::tlsKeyPath() const
{
    return tlsKey.isEmpty() ? QDir(dataDir).filePath(QStringLiteral("server.key")) : tlsKey;
}

bool ServerConfig::loadIni(const QString &path, QString *error)
{
    // Without this check a missing file would leave every field at its default and report no
    // error.
    if (!QFileInfo(path).isReadable()) {
        *error = QStringLiteral("Cannot read configuration file %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("server"));
    listen = ini.value(QStringLiteral("listen"), listen).toString();
    port = quint16(ini.value(QStringLiteral("port"), port).toUInt());
    portFile = ini.value(QStringLiteral("port_file"), portFile).toString();
    dataDir = ini.value(QStringLiteral("data_dir"), dataDir).toString();
    database = ini.value(QStringLiteral("database"), database).toString();
    dbUser = ini.value(QStringLiteral("db_user"), dbUser).toString();
    dbPassword = ini.value(QStringLiteral("db_password"), dbPassword).toString();
    identityPassword = ini.value(QStringLiteral("identity_password"), identityPassword).toString();
    compressionLevel = ini.value(QStringLiteral("compression"), compressionLevel).toInt();
    extraSchema = ini.value(QStringLiteral("extra_schema"), extraSchema).toString();
    // Any value other than false, 0, off or no (trimmed, in any case) is true, so "Yes", "2" or
    // even an empty value turns a flag on.
    const auto flag = [&ini](const char *key, bool value) {
        const QString text = ini.value(QLatin1String(key), value).toString().trimmed().toLower();
        return !QStringList{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("off"),
                            QStringLiteral("no")}
                    .contains(text);
    };
    tls = flag("tls", tls);
    statementFilter = flag("statement_filter", statementFilter);
    registerWorkstation = flag("demo_workstation", registerWorkstation);
    tlsCertificate = ini.value(QStringLiteral("tls_certificate"), tlsCertificate).toString();
    tlsKey = ini.value(QStringLiteral("tls_key"), tlsKey).toString();
    // The field's current value is the default, converted to int so that Reloadable fields work
    // too; text that is not a number reads as 0, which finish raises only where it sets a floor.
    const auto limit = [&ini](const char *key, auto *value) {
        *value = ini.value(QLatin1String(key), int(*value)).toInt();
    };
    limit("max_connections", &maxConnections);
    limit("max_frame_before_login", &preAuthFrameBytes);
    limit("max_inflated_before_login", &preAuthPlainBytes);
    limit("max_frame", &maxFrameBytes);
    limit("max_inflated", &maxPlainBytes);
    limit("login_timeout_ms", &authTimeoutMs);
    limit("frame_timeout_ms", &frameTimeoutMs);
    limit("idle_timeout_ms", &idleTimeoutMs);
    limit("statement_timeout_ms", &statementTimeoutMs);
    limit("max_result_rows", &maxResultRows);
    limit("max_reply_bytes", &maxReplyBytes);
    limit("max_output_kb", &maxOutputKb);
    limit("max_cursors", &maxCursors);
    limit("max_memory_mb", &maxMemoryMb);
    limit("token_idle_secs", &tokenIdleSecs);
    limit("login_free_failures", &loginFreeFailures);
    limit("login_max_delay_ms", &loginMaxDelayMs);
    limit("login_throttle_entries", &loginThrottleEntries);
    limit("live_rest_ms", &liveRestMs);
    limit("live_max_names", &liveMaxNames);
    backupDir = ini.value(QStringLiteral("backup_dir"), backupDir).toString();
    backupEveryHours = ini.value(QStringLiteral("backup_every_hours"), backupEveryHours).toDouble();
    limit("backup_keep", &backupKeep);
    icsListen = ini.value(QStringLiteral("ics_listen"), icsListen).toString().trimmed();
    icsPort = quint16(ini.value(QStringLiteral("ics_port"), icsPort).toUInt());
    icsPublicHost = ini.value(QStringLiteral("ics_public_host"), icsPublicHost).toString().trimmed();
    limit("ics_max_connections", &icsMaxConnections);
    limit("ics_timeout_ms", &icsTimeoutMs);
    icsRate = ini.value(QStringLiteral("ics_rate"), icsRate).toDouble();
    limit("ics_burst", &icsBurst);
    limit("ics_rate_addresses", &icsRateAddresses);
    // Parse errors are checked only after every key was read, so on failure this object may
    // already hold some of the file's values; reloadLimits reads into a separate object, so there
    // nothing changes.
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("Configuration file %1 is not a valid INI file (comments start with ';')")
                     .arg(path);
        return false;
    }
    return true;
}

void ServerConfig::finish()
{
    // The fallback directory is then made absolute, so the database, files and TLS paths derived
    // from it do not depend on the working directory.
    if (dataDir.isEmpty())
        dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                      .filePath(QStringLiteral("orvanta-server"));
    dataDir = QDir(dataDir).absolutePath();
    if (database.isEmpty())
        database = QDir(dataDir).filePath(QStringLiteral("orvanta.fdb"));
    if (identityPassword.isEmpty())
        identityPassword = ovnet::kDefaultIdentityPassword;
    compressionLevel = qBound(0, compressionLevel, 9);
    maxConnections = qMax(1, int(maxConnections));
    preAuthFrameBytes = qMax(int(ovnet::kMaxFrameBeforeLogin), preAuthFrameBytes); // clients rely on it
    // These floors build on one another in order: with max_frame = 1000, maxFrameBytes rises to
    // preAuthFrameBytes, and maxPlainBytes then rises to at least that.
    preAuthPlainBytes = qMax(preAuthFrameBytes, preAuthPlainBytes);
    maxFrameBytes = qMax(preAuthFrameBytes, maxFrameBytes);
    maxPlainBytes = qMax(maxFrameBytes, maxPlainBytes);
    tokenIdleSecs = qMax(1, int(tokenIdleSecs));
    liveRestMs = qBound(0, liveRestMs, 10000);
    maxOutputKb = qMax(64, int(maxOutputKb));
    maxCursors = qMax(0, int(maxCursors));
    // Zero or a negative value takes MemoryBudget's default instead of acting as a limit.
    if (maxMemoryMb <= 0)
        maxMemoryMb = MemoryBudget::defaultLimitMb();
    maxReplyBytes = qMax(64 * 1024, int(maxReplyBytes));
    backupKeep = qMax(1, backupKeep);
    icsMaxConnections = qMax(1, icsMaxConnections);
    icsTimeoutMs = qBound(100, icsTimeoutMs, 600000);
    icsRate = qMax(0.01, icsRate);
    icsBurst = qMax(1, icsBurst);
    icsRateAddresses = qMax(1, icsRateAddresses);
    // Only a local backup directory is made absolute; for a remote database the path names a
    // directory on that server's machine and is kept as written.
    if (!backupDir.isEmpty() && isEmbedded())
        backupDir = QDir(backupDir).absolutePath();
}

bool ServerConfig::reloadLimits(QString *error)
{
    if (configPath.isEmpty()) {
        *error = QStringLiteral("the server was started without a configuration file");
        return false;
    }
    ServerConfig fresh;
    if (!fresh.loadIni(configPath, error))
        return false;
    // The running data directory replaces whatever the file says, so finish resolves against it;
    // only the fields copied below change, so ports, TLS, paths and the other settings keep their
    // start values.
    fresh.dataDir = dataDir;
    fresh.finish();
    maxConnections = fresh.maxConnections;
    authTimeoutMs = fresh.authTimeoutMs;
    frameTimeoutMs = fresh.frameTimeoutMs;
    idleTimeoutMs = fresh.idleTimeoutMs;
    statementTimeoutMs = fresh.statementTimeoutMs;
    maxResultRows = fresh.maxResultRows;
    maxReplyBytes = fresh.maxReplyBytes;
    maxMemoryMb = fresh.maxMemoryMb;
    maxOutputKb = fresh.maxOutputKb;
    maxCursors = fresh.maxCursors;
    tokenIdleSecs = fresh.tokenIdleSecs;
    loginFreeFailures = fresh.loginFreeFailures;
    loginMaxDelayMs = fresh.loginMaxDelayMs;
    liveMaxNames = fresh.liveMaxNames;
    statementFilter = fresh.statementFilter;
    return true;
}
