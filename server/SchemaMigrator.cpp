/*
 * Upgrades an existing database through numbered steps, each a list of resource scripts, and
 * records each finished step in OV_SCHEMA_STEPS. upgrade reads the reached step with version,
 * refuses databases too old or too new, copies an embedded file aside, and then calls migrate,
 * which runs every later step in order and then regrants privileges. migrate reports the step
 * under way through current, so a failure can be named and an embedded file put back from the
 * copy. A newly built database is stamped with the latest step by stampNew instead.
 */
#include "SchemaMigrator.h"

#include "FbConnection.h"
#include "FbError.h"
#include "Privileges.h"
#include "SchemaInstaller.h"
#include "ServerConfig.h"

#include <QElapsedTimer>
#include <QFile>

// A script a step names may not change once released: a later change of the schema is a new step.
const QList<SchemaMigrator::Step> &SchemaMigrator::steps()
{
    // Numbers must rise through the list, since latest takes the last entry and migrate applies
    // steps in list order; the list must never be empty.
    static const QList<Step> list = {
        {2,
         QStringLiteral("hotel rows under views"),
         {QStringLiteral(":/migrations/002_hotel_tables.sql"),
          QStringLiteral(":/schema/065_hotel_rows.sql")}},
        {3, QStringLiteral("attachment gate"), {QStringLiteral(":/schema/073_attach_gate.sql")}},
        {4,
         QStringLiteral("one grant per role and function; encoder parameters checked"),
         {QStringLiteral(":/schema/074_rights_keys.sql")}},
        {5, QStringLiteral("audit trail"), {QStringLiteral(":/schema/098_audit.sql")}},
        {6,
         QStringLiteral("listing panel demo: look-up, list choice, printed mark, added table"),
         {QStringLiteral(":/schema/096b_demo_panel.sql")}},
        {7,
         QStringLiteral("one named row of encoder parameters per workstation"),
         {QStringLiteral(":/schema/076_lockparams_one_row.sql")}},
        {8,
         QStringLiteral("booking series; the hotel's time zone"),
         {QStringLiteral(":/schema/077_booking_series.sql")}},
        {9, QStringLiteral("calendar feeds"), {QStringLiteral(":/schema/078_calendar_tokens.sql")}},
    };
    return list;
}

int SchemaMigrator::latest()
{
    return steps().constLast().number;
}

// Reads the first column of the query as a count; a NULL result converts to 0 and so gives false.
bool SchemaMigrator::has(FbConnection &conn, const QString &sql)
{
    return conn.scalar(sql).toInt() > 0;
}

// With OV_SCHEMA_STEPS present, its highest step is the answer; otherwise the step is inferred
// from which objects exist. For example, a database with roles, OV_HOTEL_HOTELS and OV_SERVER_KEYS
// but without the HOTEL_USERALLOWTASKS_ONCE index counts as step 3.
int SchemaMigrator::version(FbConnection &conn)
{
    const bool roles = Privileges::installed(conn);
    const auto relation = [&](const char *name) {
        // Only the fixed names passed below are spliced into the SQL text.
        return has(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                             .arg(QLatin1String(name)));
    };
    conn.begin();
    int v = 0;
    // An empty OV_SCHEMA_STEPS gives NULL, which reads as 0, the value that upgrade rejects as too
    // old.
    if (relation("OV_SCHEMA_STEPS"))
        v = conn.scalar(QStringLiteral("SELECT MAX(STEP) FROM OV_SCHEMA_STEPS")).toInt();
    else if (!roles)
        v = 0; // before client sessions had engine roles
    else if (!relation("OV_HOTEL_HOTELS"))
        v = 1;
    else if (!relation("OV_SERVER_KEYS"))
        v = 2;
    else if (!has(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES "
                                       "WHERE RDB$INDEX_NAME = 'HOTEL_USERALLOWTASKS_ONCE'")))
        v = 3;
    else
        v = 4;
    conn.commit();
    return v;
}

namespace
{
// Committed on its own after all of a step's scripts have run, so a step is recorded only once
// every one of its scripts has succeeded.
void record(FbConnection &conn, int step, const QString &name)
{
    conn.begin();
    conn.execute(QStringLiteral("INSERT INTO OV_SCHEMA_STEPS (STEP, NAME) VALUES (?, ?)"),
                 {{{}, ovnet::FieldType::Integer, step}, {{}, ovnet::FieldType::Text, name}});
    conn.commit();
}
} // namespace

void SchemaMigrator::stampNew(FbConnection &conn)
{
    record(conn, latest(), QStringLiteral("created"));
}

void SchemaMigrator::apply(FbConnection &conn, const Step &step)
{
    for (const QString &script : step.scripts)
        SchemaInstaller::runScript(conn, script, script.section(QLatin1Char('/'), -1));
    record(conn, step.number, step.name);
}

void SchemaMigrator::migrate(const ServerConfig &config, int from, const Step **current)
{
    FbConnection conn;
    conn.attach(config.database, config.dbUser, config.dbPassword);
    conn.begin();
    const bool recorded = has(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                                   "WHERE RDB$RELATION_NAME = 'OV_SCHEMA_STEPS'"));
    conn.commit();
    // A database older than OV_SCHEMA_STEPS gets the table first, so that record can write into
    // it.
    if (!recorded)
        SchemaInstaller::runScript(conn, QStringLiteral(":/schema/075_schema_steps.sql"),
                                   QStringLiteral("075_schema_steps.sql"));
    for (const Step &step : steps()) {
        if (step.number <= from)
            continue;
        *current = &step;
        QElapsedTimer clock;
        clock.start();
        apply(conn, step);
        qInfo("orvanta-server: upgrade step %d (%s) applied in %lld ms", step.number, qPrintable(step.name),
              clock.elapsed());
    }
    *current = nullptr;
    // What the sessions may do follows the rights matrix of this server, not the old one.
    Privileges::regrant(conn);
}

void SchemaMigrator::upgrade(const ServerConfig &config)
{
    int from = 0;
    {
        FbConnection conn;
        conn.attach(config.database, config.dbUser, config.dbPassword);
        from = version(conn);
    }
    if (from == latest())
        return;
    if (from == 0)
        throw FbError(QStringLiteral("%1 was made by a server too old to upgrade (its client sessions have "
                                     "no engine roles); move it away and a new one is created")
                          .arg(config.database));
    if (from > latest())
        throw FbError(
            QStringLiteral("%1 was made by a newer server (upgrade step %2; this server knows up to "
                           "step %3): run that server or a newer one")
                .arg(config.database)
                .arg(from)
                .arg(latest()));
    // The engine holds no attachment now, so a plain copy of the file is a consistent one.
    const QString copy = QStringLiteral("%1.before-step-%2").arg(config.database).arg(from + 1);
    if (config.isEmbedded()) {
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier attempt is
        // removed first.
        QFile::remove(copy);
        if (!QFile::copy(config.database, copy))
            throw FbError(
                QStringLiteral("Cannot copy %1 to %2 before upgrading it").arg(config.database, copy));
        qInfo("orvanta-server: upgrading %s from step %d to %d; the database as it was: %s",
              qPrintable(config.database), from, latest(), qPrintable(copy));
    } else {
        qInfo("orvanta-server: upgrading %s from step %d to %d", qPrintable(config.database), from, latest());
    }
    const Step *current = nullptr;
    try {
        migrate(config, from, &current);
    } catch (const FbError &e) {
        QString restored;
        if (config.isEmbedded()) {
            // The copy takes the real name back only if removing the current file succeeds;
            // otherwise the message points to the copy. On a server nothing was copied, so
            // restored stays empty.
            const bool back = QFile::remove(config.database) && QFile::rename(copy, config.database);
            restored = back ? QStringLiteral("the database is as it was")
                            : QStringLiteral("the database as it was is %1").arg(copy);
        }
        const QString where = current ? QStringLiteral("step %1 (%2)").arg(current->number).arg(current->name)
                                      : QStringLiteral("the rights of the sessions");
        throw FbError(QStringLiteral("Upgrade of %1 failed at %2: %3; %4")
                          .arg(config.database, where, e.message(), restored));
    }
    qInfo("orvanta-server: %s upgraded to step %d", qPrintable(config.database), latest());
}
