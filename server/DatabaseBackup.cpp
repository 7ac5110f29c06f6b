/*
 * Runs backups and restores through the engine's service manager with the Firebird C API.
 * ServiceHandle attaches to service_mgr, on the database's server or locally when embedded, and
 * detaches when it leaves scope. backup and restore each build a request of tagged parameters and
 * pass it to run, which starts the action and drains its verbose output while keeping the last
 * five lines. restore judges success by those lines as well as by any error. verify restores into
 * a uniquely named scratch database, counts rows in two tables and drops it.
 */
#include "DatabaseBackup.h"

#include "FbConnection.h"
#include "FbError.h"
#include "ServerConfig.h"

#include <ibase.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QUuid>

namespace
{
// "host:" (or "host/port:") of a database on a Firebird server, empty for a local file.
QString serverPart(const ServerConfig &config)
{
    // For the database "srv:/data/ov.fdb" this gives "srv:", and localPath gives "/data/ov.fdb";
    // section from field 1 on keeps any later colons in the path.
    return config.isEmbedded() ? QString()
                               : config.database.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
}

QString localPath(const ServerConfig &config, const QString &database)
{
    return config.isEmbedded() ? database : database.section(QLatin1Char(':'), 1);
}

void addText(QByteArray &spb, char tag, const QString &value)
{
    // The layout is tag, a two-byte little-endian length, then the UTF-8 bytes: a 300-byte path
    // gets the length bytes 0x2C 0x01.
    const QByteArray v = value.toUtf8();
    spb.append(tag);
    spb.append(char(v.size() & 0xff));
    spb.append(char((v.size() >> 8) & 0xff));
    spb.append(v);
}

void addInt(QByteArray &spb, char tag, quint32 value)
{
    // The layout is tag, then four value bytes, lowest first.
    spb.append(tag);
    for (int i = 0; i < 4; ++i)
        spb.append(char((value >> (8 * i)) & 0xff));
}

class ServiceHandle
{
public:
    ServiceHandle(const ServerConfig &config)
    {
        QByteArray spb;
        spb.append(char(isc_spb_version));
        spb.append(char(isc_spb_current_version));
        const QByteArray user = config.dbUser.toUtf8();
        const QByteArray password = config.dbPassword.toUtf8();
        // In this attach block, user and password take one-byte lengths, unlike addText's two; an
        // empty password is left out entirely.
        spb.append(char(isc_spb_user_name));
        spb.append(char(user.size()));
        spb.append(user);
        if (!password.isEmpty()) {
            spb.append(char(isc_spb_password));
            spb.append(char(password.size()));
            spb.append(password);
        }
        // This is "srv:service_mgr" on a server, or plain "service_mgr" when embedded.
        const QByteArray name = (serverPart(config) + QStringLiteral("service_mgr")).toUtf8();
        ISC_STATUS_ARRAY st;
        if (isc_service_attach(st, ushort(name.size()), name.constData(), &m_handle, ushort(spb.size()),
                               spb.constData()))
            throw FbError::fromEngine(st);
    }
    ~ServiceHandle()
    {
        ISC_STATUS_ARRAY st;
        // A failed attach throws from the constructor, whose destructor then never runs; the check
        // covers a handle that was never set.
        if (m_handle)
            isc_service_detach(st, &m_handle);
    }
    ServiceHandle(const ServiceHandle &) = delete;
    ServiceHandle &operator=(const ServiceHandle &) = delete;
    isc_svc_handle *handle() { return &m_handle; }

private:
    isc_svc_handle m_handle = 0;
};
bool stillRunning(isc_svc_handle *handle)
{
    ISC_STATUS_ARRAY st;
    const char items[] = {char(isc_info_svc_running)};
    char buffer[16] = {};
    if (isc_service_query(st, handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer))
        throw FbError::fromEngine(st);
    // The reply is the item byte followed by a four-byte integer, which is non-zero while the
    // action is still running.
    return buffer[0] == char(isc_info_svc_running) && isc_vax_integer(buffer + 1, 4) != 0;
}
} // namespace

// Starts the action and reads its output to the end, which is when the engine has finished it;
// the engine reports a failed action as the error of the last query.
QStringList DatabaseBackup::run(const ServerConfig &config, const QByteArray &request)
{
    ServiceHandle service(config);
    ISC_STATUS_ARRAY st;
    if (isc_service_start(st, service.handle(), nullptr, ushort(request.size()), request.constData()))
        throw FbError::fromEngine(st);
    const char items[] = {char(isc_info_svc_line)};
    QStringList tail; // the last lines: the end of a restore, or an error the engine gives as text
    for (;;) {
        char buffer[4096];
        if (isc_service_query(st, service.handle(), nullptr, 0, nullptr, sizeof items, items, sizeof buffer,
                              buffer))
            throw FbError::fromEngine(st);
        // A reply that does not begin with the line item ends the output.
        if (buffer[0] != char(isc_info_svc_line))
            break;
        // The two-byte length follows the item byte, so the line's text starts at offset 3.
        const int length = isc_vax_integer(buffer + 1, 2);
        if (length <= 0) {
            // No line now: the end, or a loaded machine where the next line is still to come.
            if (!stillRunning(service.handle()))
                break;
            QThread::msleep(20);
            continue;
        }
        // The line is clipped to what the buffer holds, at most 4093 bytes; only the last five
        // lines are kept.
        tail << QString::fromUtf8(buffer + 3, qMin<int>(length, int(sizeof buffer) - 3));
        if (tail.size() > 5)
            tail.removeFirst();
    }
    // An action whose last line mentions an error throws with the whole kept tail as its message.
    if (!tail.isEmpty() && tail.constLast().contains(QLatin1String("ERROR"), Qt::CaseInsensitive))
        throw FbError(tail.join(QLatin1Char('\n')));
    return tail;
}

void DatabaseBackup::backup(const ServerConfig &config, const QString &file)
{
    QByteArray request;
    request.append(char(isc_action_svc_backup));
    addText(request, isc_spb_dbname, localPath(config, config.database));
    addText(request, isc_spb_bkp_file, file);
    // The server's own attachment: the gate lets no other through.
    addInt(request, isc_spb_options, isc_spb_bkp_no_triggers);
    // With verbose on, the action reports its progress as lines, which run drains and restore
    // inspects.
    request.append(char(isc_spb_verbose));
    try {
        run(config, request);
    } catch (const FbError &e) {
        QFile::remove(file); // half a backup is no backup
        // The engine's message is wrapped with the database and the file named.
        throw FbError(
            QStringLiteral("Backup of %1 to %2 failed: %3").arg(config.database, file, e.message()));
    }
}

void DatabaseBackup::restore(const ServerConfig &config, const QString &file, const QString &database)
{
    // These checks can only be made for a local file; on a server, the named files are on that
    // machine.
    if (config.isEmbedded() && QFileInfo::exists(database))
        throw FbError(QStringLiteral("%1 exists; a restore makes a new database and replaces none: move it "
                                     "away or name another file")
                          .arg(database));
    if (config.isEmbedded() && !QFileInfo::exists(file))
        throw FbError(QStringLiteral("Backup file %1 not found").arg(file));
    QByteArray request;
    request.append(char(isc_action_svc_restore));
    addText(request, isc_spb_bkp_file, file);
    addText(request, isc_spb_dbname, localPath(config, database));
    addInt(request, isc_spb_options, isc_spb_res_create); // fails where a database exists
    request.append(char(isc_spb_verbose));
    try {
        // A cut-off backup file ends the restore early without an error: only a restore that got to
        // its last words made the whole database.
        const QStringList tail = run(config, request);
        // A tail that stops at some table's line, without the final words, throws and names that
        // last line.
        if (!tail.join(QLatin1Char('\n')).contains(QLatin1String("finishing, closing, and going home")))
            throw FbError(QStringLiteral("the restore stopped after \"%1\"")
                              .arg(tail.value(tail.size() - 1).trimmed()));
    } catch (const FbError &e) {
        // Only an embedded database is a local file that can be removed here.
        if (config.isEmbedded())
            QFile::remove(database);
        throw FbError(QStringLiteral("Restore of %1 failed (a damaged or foreign backup file?): %2")
                          .arg(file, e.message()));
    }
}

void DatabaseBackup::verify(const ServerConfig &config, const QString &file)
{
    // A backup /b/ov.fbk gives /b/ov.fbk.verify-1a2b3c4d.fdb, eight characters of a fresh UUID, so
    // that separate runs name separate files.
    const QString target = QStringLiteral("%1.verify-%2.fdb")
                               .arg(file, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    const QString database = serverPart(config) + target;
    // On failure, restore throws with its own cleanup already done, before any attach.
    restore(config, file, database);
    try {
        FbConnection conn;
        conn.attach(database, config.dbUser, config.dbPassword);
        conn.begin();
        const int steps = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OV_SCHEMA_STEPS")).toInt();
        const int users = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OV_USERS")).toInt();
        conn.commit();
        // A copy with no rows in either table is not a usable database of this schema, even when
        // the restore ran to its end.
        if (steps == 0 || users == 0)
            throw FbError(QStringLiteral("the restored copy holds no users or schema steps"));
        // On success the copy is dropped through the engine; on failure it is removed by its path.
        conn.dropDatabase();
    } catch (const FbError &e) {
        QFile::remove(target);
        throw FbError(QStringLiteral("Backup %1 did not read back: %2").arg(file, e.message()));
    }
}
