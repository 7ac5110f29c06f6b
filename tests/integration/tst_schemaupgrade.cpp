// A database made by the first released server (tests/fixtures/release1.sql) is upgraded in place:
// every row stays and is read through the client, the upgraded schema and grants are those of a new
// database, a step that fails leaves the old database as it was, and a newer database is refused.

#include "FbConnection.h"
#include "SqlScript.h"
#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kDbName = QStringLiteral("orvanta.fdb");

// The first release's database, built the way that server built it: one commit per statement.
void buildRelease1(const QString &path, const QString &extra = {})
{
    QFile f(QStringLiteral(ORVANTA_FIXTURES_DIR "/release1.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    FbConnection::create(path, QStringLiteral("SYSDBA"), {});
    FbConnection conn;
    conn.attach(path, QStringLiteral("SYSDBA"), {});
    for (const QString &stmt : SqlScript::split(QString::fromUtf8(f.readAll()) + extra)) {
        conn.begin();
        conn.executeImmediate(stmt);
        conn.commit();
    }
}

QStringList tables(FbConnection &conn)
{
    QStringList out;
    conn.begin();
    for (const QVariantList &r : conn.rows(QStringLiteral(
             "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
             "AND RDB$VIEW_BLR IS NULL ORDER BY 1")))
        out << r.value(0).toString();
    conn.commit();
    return out;
}

QMap<QString, qint64> counts(FbConnection &conn, const QStringList &names)
{
    QMap<QString, qint64> out;
    conn.begin();
    for (const QString &t : names)
        out.insert(t, conn.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)).toLongLong());
    conn.commit();
    return out;
}

// What defines the schema and the sessions' rights: columns and their types, routines, triggers,
// indices, and the roles' privileges. Row data and generator values are left out.
QStringList shape(const QString &path)
{
    FbConnection conn;
    conn.attach(path, QStringLiteral("SYSDBA"), {});
    const QStringList queries = {
        QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || "
                       "f.RDB$FIELD_TYPE || '/' || COALESCE(f.RDB$FIELD_LENGTH, 0) || '/' || "
                       "COALESCE(rf.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                       "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("SELECT 'view ' || TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                       "WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("SELECT 'function ' || TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral(
            "SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || ' on ' || COALESCE(TRIM(RDB$RELATION_NAME), "
            "'-') || ' ' || RDB$TRIGGER_TYPE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral(
            "SELECT 'index ' || TRIM(RDB$INDEX_NAME) || ' on ' || TRIM(RDB$RELATION_NAME) || ' ' || "
            "COALESCE(RDB$UNIQUE_FLAG, 0) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"),
        QStringLiteral(
            "SELECT 'grant ' || TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || ' ' || "
            "TRIM(RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES WHERE RDB$USER IN ('OV_DESK', 'OV_ADMIN', "
            "'PUBLIC')"),
    };
    QStringList out;
    conn.begin();
    for (const QString &q : queries)
        for (const QVariantList &r : conn.rows(q))
            out << r.value(0).toString();
    conn.commit();
    out.sort();
    out.removeDuplicates();
    return out;
}

struct Run {
    int exitCode;
    QString errors;
};

// The server started once on a data directory; it either listens (then stopped) or refuses.
Run startOnce(const QString &dataDir)
{
    QProcess p;
    const QString portFile = dataDir + QStringLiteral("/port");
    p.start(QStringLiteral(ORVANTA_SERVER_BINARY),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile,
             QStringLiteral("--data-dir"), dataDir});
    p.waitForStarted();
    for (int i = 0; i < 600 && p.state() == QProcess::Running && !QFile::exists(portFile); ++i)
        p.waitForFinished(100);
    if (p.state() == QProcess::Running)
        TestServer::stopProcess(p);
    p.waitForFinished();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

class tst_SchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upgradeKeepsEveryRow();
    void failedStepLeavesTheDatabase();
    void newerDatabaseRefused();

private:
    QString m_upgraded; // the data directory of the upgraded database, for the next cases
    QTemporaryDir m_keep;
    QTemporaryDir m_engine;
};

// The engine reads where its lock files go once per process; the servers started here inherit it.
void tst_SchemaUpgrade::initTestCase()
{
    QDir(m_engine.path()).mkpath(QStringLiteral("lock"));
    QDir(m_engine.path()).mkpath(QStringLiteral("tmp"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(m_engine.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(m_engine.filePath(QStringLiteral("tmp"))));
}

void tst_SchemaUpgrade::upgradeKeepsEveryRow()
{
    TestServer server;
    const QString db = server.dataDir() + QLatin1Char('/') + kDbName;
    // Encoder rows an old database may hold: the same workstation twice, and one without a name.
    buildRelease1(
        db, QStringLiteral("INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) VALUES "
                           "(901, 'DESK-9', '10.0.0.9', 5000, 1);\n"
                           "INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) VALUES "
                           "(902, 'desk-9 ', '10.0.0.9', 5001, 1);\n"
                           "INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) VALUES "
                           "(903, '', '10.0.0.8', 5000, 1);\n"));
    QMap<QString, qint64> before;
    {
        FbConnection conn;
        conn.attach(db, QStringLiteral("SYSDBA"), {});
        before = counts(conn, tables(conn));
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(it.value() > 0, qPrintable(it.key())); // the fixture fills every table
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(QFile::exists(db + QStringLiteral(".before-step-2"))); // the copy taken first

    // Every table of the old database, now a table or a view of the same name, as the administrator
    // (who sees every hotel) reads it through the client.
    auto admin = server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == QLatin1String("OV_TOKENS") || it.key() == QLatin1String("OV_USERS"))
            continue; // the server's own: read below through what uses them
        const qint64 n = admin->open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(it.key()), {})
                             .rows.value(0)
                             .value(0)
                             .toLongLong();
        // the steps' own additions: the listing panel demo's field definitions
        const qint64 added = it.key() == QLatin1String("DEFINESPRFIELDS") ? 5 : 0;
        QVERIFY2(n == it.value() + added,
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(it.key()).arg(n).arg(it.value() + added)));
    }
    // Kept, each under a name of its own that says what to correct.
    QStringList workstations;
    for (const QVariantList &r :
         admin
             ->open(QStringLiteral("SELECT WORKSTATION FROM HOTEL_LOCKPARAMS WHERE ID > 900 ORDER BY ID"), {})
             .rows)
        workstations << r.value(0).toString();
    QCOMPARE(workstations, (QStringList{"DESK-9", "desk-9 (повтор 902)", "БЕЗ ИМЕНИ 903"}));
    QCOMPARE(admin->open(QStringLiteral("SELECT COUNT(*) FROM HOTEL_USERS"), {})
                 .rows.value(0)
                 .value(0)
                 .toLongLong(),
             before.value(QStringLiteral("OV_USERS")));

    // desk1 works in one hotel: he sees its rows only now, and resource groups are no longer his to change.
    auto desk = server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    QCOMPARE(
        desk->open(QStringLiteral("SELECT COUNT(*) FROM HOTEL_HOTELS"), {}).rows.value(0).value(0).toInt(),
        1);
    QVERIFY(desk->open(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCEITEMS"), {})
                .rows.value(0)
                .value(0)
                .toInt() > 0);
    const QString refused = TestServer::failure(
        [&] { desk->execute(QStringLiteral("UPDATE HOTEL_RESOURCEGROUPS SET NAME = NAME"), {}); });
    QVERIFY2(refused.contains(QLatin1String("no permission")), qPrintable(refused));
    server.stop();

    // The upgraded database is shaped and granted exactly like a new one. A new demo database also
    // registers the computer it is made on with the encoder simulator.
    TestServer fresh;
    fresh.setSetting(QStringLiteral("demo_workstation"), true);
    QVERIFY2(fresh.start(&error), qPrintable(error));
    {
        auto freshAdmin = fresh.client(QStringLiteral("admin"), QStringLiteral("admin"));
        QStringList rows;
        for (const QVariantList &r :
             freshAdmin->open(QStringLiteral("SELECT WORKSTATION, IP, PORT FROM HOTEL_LOCKPARAMS"), {}).rows)
            rows << QStringLiteral("%1 %2:%3")
                        .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        QVERIFY2(rows.contains(QSysInfo::machineHostName() + QStringLiteral(" 127.0.0.1:5000")),
                 qPrintable(rows.join(u'|')));
    }
    fresh.stop();
    const QStringList upgradedShape = shape(db);
    const QStringList freshShape = shape(fresh.dataDir() + QLatin1Char('/') + kDbName);
    QStringList onlyOld, onlyNew;
    for (const QString &s : upgradedShape)
        if (!freshShape.contains(s))
            onlyOld << s;
    for (const QString &s : freshShape)
        if (!upgradedShape.contains(s))
            onlyNew << s;
    QVERIFY2(onlyOld.isEmpty() && onlyNew.isEmpty(),
             qPrintable(QStringLiteral("upgraded only: %1\nnew only: %2")
                            .arg(onlyOld.join(QLatin1String("; ")), onlyNew.join(QLatin1String("; ")))));

    QVERIFY(QFile::copy(db, m_keep.filePath(kDbName)));
}

// A step that cannot run (here the old database already holds an exception of the name the gate
// uses) stops the upgrade: the server refuses to start and names the step, and the database is the
// old one, every row in place.
void tst_SchemaUpgrade::failedStepLeavesTheDatabase()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(kDbName);
    buildRelease1(db, QStringLiteral("\nCREATE EXCEPTION OV_ATTACH_REFUSED 'a site''s own';\n"));
    QMap<QString, qint64> before;
    QStringList beforeTables;
    {
        FbConnection conn;
        conn.attach(db, QStringLiteral("SYSDBA"), {});
        beforeTables = tables(conn);
        before = counts(conn, beforeTables);
    }
    const Run run = startOnce(dir.path());
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(QLatin1String("failed at step 3 (attachment gate)")) &&
                 run.errors.contains(QLatin1String("OV_ATTACH_REFUSED")) &&
                 run.errors.contains(QLatin1String("the database is as it was")),
             qPrintable(run.errors));
    FbConnection conn;
    conn.attach(db, QStringLiteral("SYSDBA"), {});
    QCOMPARE(tables(conn), beforeTables); // no OV_HOTEL_* of step 2, no step table
    QCOMPARE(counts(conn, beforeTables), before);
}

void tst_SchemaUpgrade::newerDatabaseRefused()
{
    QVERIFY(QFile::exists(m_keep.filePath(kDbName)));
    {
        FbConnection conn;
        conn.attach(m_keep.filePath(kDbName), QStringLiteral("SYSDBA"), {});
        conn.begin();
        conn.executeImmediate(
            QStringLiteral("INSERT INTO OV_SCHEMA_STEPS (STEP, NAME) VALUES (999, 'later')"));
        conn.commit();
    }
    const Run run = startOnce(m_keep.path());
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(QLatin1String("made by a newer server (upgrade step 999")),
             qPrintable(run.errors));
}

QTEST_MAIN(tst_SchemaUpgrade)
#include "tst_schemaupgrade.moc"
