// Online backups: taken on schedule while ten clients write, each read back by the server; a
// restore of one holds every row acknowledged before it started; a damaged backup file is refused
// with a clear message and a database already there is never replaced.

#include "FbConnection.h"
#include "FirebirdServer.h"
#include "net/WireClient.h"
#include "TestServer.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The slots depend on their order. backupWhileWriting stops m_server and sets m_backup.
// damagedBackupRefused and restoreReplacesNothing then read that backup and run the server binary
// directly on the stopped server's data directory.
class tst_Backup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backupWhileWriting();
    void damagedBackupRefused();
    void restoreReplacesNothing();
    void backupOnFirebirdServer();

private:
    // exitCode is -1 when the process crashed or had to be stopped. errors holds everything it
    // wrote to stderr.
    struct Run {
        int exitCode;
        QString errors;
    };
    // Runs the server binary once with its own options, which always include --data-dir pointing
    // at m_server's directory. It waits up to two minutes and otherwise stops the process through
    // TestServer::stopProcess.
    Run server(const QStringList &args) const;

    // Holds the engine's lock and temp folders and the restored databases. All of these go away
    // with the QTemporaryDir.
    QTemporaryDir m_engine;
    TestServer m_server;
    QString m_backup; // the first scheduled backup
};

void tst_Backup::initTestCase()
{
    // The engine reads where its lock files go once per process; the servers started here inherit it.
    QDir(m_engine.path()).mkpath(QStringLiteral("lock"));
    QDir(m_engine.path()).mkpath(QStringLiteral("tmp"));
    // These are set before m_server.start so that the server process, and every process started by
    // server(), inherits them.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(m_engine.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(m_engine.filePath(QStringLiteral("tmp"))));
    m_server.setFixture(
        QStringLiteral("CREATE TABLE T_WRITES (ID INTEGER NOT NULL PRIMARY KEY, WRITER INTEGER);\n"));
    // Backups go inside the data directory, so backupWhileWriting finds them next to the database.
    m_server.setSetting(QStringLiteral("backup_dir"), m_server.dataDir() + QStringLiteral("/backups"));
    m_server.setSetting(QStringLiteral("backup_every_hours"), 0.0015); // every 5.4 s
    m_server.setSetting(QStringLiteral("backup_keep"), 2);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

tst_Backup::Run tst_Backup::server(const QStringList &args) const
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_SERVER_BINARY),
            QStringList{QStringLiteral("--data-dir"), m_server.dataDir()} + args);
    if (!p.waitForFinished(120000))
        TestServer::stopProcess(p);
    // A crash is mapped to -1, so "exitCode != 0" counts a crash as a refusal too.
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code, QString::fromUtf8(p.readAllStandardError())};
}

void tst_Backup::backupWhileWriting()
{
    // Ten separate desk1 connections, so the inserts come from ten clients.
    std::vector<std::unique_ptr<ovnet::WireClient>> clients;
    for (int i = 0; i < 10; ++i)
        clients.push_back(m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1")));
    const QDir backups(m_server.dataDir() + QStringLiteral("/backups"));
    QMap<int, QDateTime> acknowledged;
    int id = 0;
    QElapsedTimer clock;
    clock.start();
    // Ten writers in turn until a backup has been made and read back (until then it is a .part file).
    while (backups.entryList({QStringLiteral("orvanta-*.fbk")}, QDir::Files).isEmpty() &&
           clock.elapsed() < 60000) {
        for (int w = 0; w < 10; ++w) {
            // id keeps counting across rounds, so each row has a unique key, and acknowledged maps
            // every key to its write time.
            ++id;
            clients[size_t(w)]->execute(QStringLiteral("INSERT INTO T_WRITES (ID, WRITER) VALUES (:ID, :W)"),
                                        {{QStringLiteral("ID"), ovnet::FieldType::Integer, id, 0},
                                         {QStringLiteral("W"), ovnet::FieldType::Integer, w, 0}});
            // The time is taken after execute returns, when the server has already answered. A row
            // whose time is before the backup's start was therefore acknowledged before it.
            acknowledged.insert(id, QDateTime::currentDateTimeUtc());
        }
    }
    // Names carry a start timestamp that sorts as text, so QDir::Name puts the earliest backup
    // first.
    const QStringList made = backups.entryList({QStringLiteral("orvanta-*.fbk")}, QDir::Files, QDir::Name);
    QVERIFY2(!made.isEmpty(), "no backup within a minute");
    // The server is stopped before anything is restored. After it stops, no temporary verification
    // file may remain.
    m_server.stop();
    QVERIFY(
        backups.entryList({QStringLiteral("*.verify-*")}, QDir::Files).isEmpty()); // read back, then dropped

    m_backup = backups.filePath(made.first());
    // The name is skipped past its 8-character prefix. The next 19 characters are the start time
    // in the format yyyyMMdd-HHmmss-zzz, which is 8+1+6+1+3 characters.
    const QDateTime started =
        QDateTime::fromString(made.first().mid(8, 19), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QVERIFY(started.isValid());
    const QString restored = m_engine.filePath(QStringLiteral("restored.fdb"));
    // The restore writes into the temporary folder, away from the live database, through the
    // --database option.
    const Run run = server({QStringLiteral("--database"), restored, QStringLiteral("--restore"), m_backup});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    FbConnection conn;
    // The restored file is read directly, without a running server.
    conn.attach(restored, QStringLiteral("SYSDBA"), {});
    conn.begin();
    QSet<int> present;
    for (const QVariantList &r : conn.rows(QStringLiteral("SELECT ID FROM T_WRITES")))
        present.insert(r.value(0).toInt());
    conn.commit();
    int before = 0;
    // Only rows acknowledged before the backup started must be present. Rows written after it may
    // or may not be in the copy.
    for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
        if (it.value() < started) {
            ++before;
            QVERIFY2(present.contains(it.key()), qPrintable(QString::number(it.key())));
        }
    }
    qInfo("%lld rows written, %d acknowledged before the backup started, %lld in the restored copy",
          qint64(acknowledged.size()), before, qint64(present.size()));
    // Checks that at least one row came before the backup's start, so the loop above actually
    // tested something.
    QVERIFY(before > 0);
}

void tst_Backup::damagedBackupRefused()
{
    // Needs the backup path set by backupWhileWriting.
    QVERIFY(!m_backup.isEmpty());
    QFile whole(m_backup);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QString cut = m_engine.filePath(QStringLiteral("cut.fbk"));
    QFile part(cut);
    QVERIFY(part.open(QIODevice::WriteOnly));
    // Keeps the first half of the bytes (size / 2, rounded down) to make a truncated backup.
    part.write(whole.read(whole.size() / 2));
    part.close();
    const QString target = m_engine.filePath(QStringLiteral("from-cut.fdb"));
    const Run run = server({QStringLiteral("--database"), target, QStringLiteral("--restore"), cut});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(QLatin1String("Restore of ")) &&
                 run.errors.contains(QLatin1String("failed")),
             qPrintable(run.errors));
    QVERIFY(!QFile::exists(target)); // no half database left behind
}

void tst_Backup::restoreReplacesNothing()
{
    // The live database of the stopped server. If it cannot be read, before is empty and the open
    // below fails the test.
    const QString live = m_server.dataDir() + QStringLiteral("/orvanta.fdb");
    const QByteArray before = [&] {
        QFile f(live);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }();
    // Without --database the restore targets the data directory's existing database. It must
    // refuse with "replaces none" rather than overwrite it.
    const Run run = server({QStringLiteral("--restore"), m_backup});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(QLatin1String("replaces none")), qPrintable(run.errors));
    QFile f(live);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The live file must be byte for byte the same, compared by its SHA-256 hash before and after.
    QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

// With the database on a Firebird server the same commands go through that server's service
// manager, and the backup file is on its machine (here the same one).
void tst_Backup::backupOnFirebirdServer()
{
    const QString reason = FirebirdServer::unavailableReason();
    // The test is skipped with the helper's reason when no Firebird server can be used here.
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    FirebirdServer firebird;
    QString error;
    QVERIFY2(firebird.start(&error), qPrintable(error));
    TestServer server;
    // TestServer is pointed at a database on the Firebird server instead of a local file.
    server.setSetting(QStringLiteral("database"), firebird.databaseName(QStringLiteral("orvanta.fdb")));
    server.setSetting(QStringLiteral("db_password"), firebird.password());
    QVERIFY2(server.start(&error), qPrintable(error)); // builds the database there
    auto desk = server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const int rooms =
        desk->open(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCES"), {}).rows.value(0).value(0).toInt();
    QVERIFY(rooms > 0);
    // The part of the database name after its first colon is used as a path on the server's
    // machine. Since that machine is this one, QFile::exists can check the backup below.
    const QString file =
        firebird.databaseName(QStringLiteral("x")).section(QLatin1Char(':'), 1) + QStringLiteral(".fbk");
    const QStringList remote = {QStringLiteral("--database"),
                                firebird.databaseName(QStringLiteral("orvanta.fdb")),
                                QStringLiteral("--config"), server.dataDir() + QStringLiteral("/server.ini")};
    Run run = this->server(remote + QStringList{QStringLiteral("--backup"), file}); // while that server runs
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(QFile::exists(file));
    const QString copy = firebird.databaseName(QStringLiteral("copy.fdb"));
    // The backup is restored as a new database on the same Firebird server, using the same config
    // file as the running TestServer.
    run = this->server({QStringLiteral("--database"), copy, QStringLiteral("--config"),
                        server.dataDir() + QStringLiteral("/server.ini"), QStringLiteral("--restore"), file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    FbConnection conn;
    conn.attach(copy, QStringLiteral("SYSDBA"), firebird.password());
    conn.begin();
    // The copy must hold as many rooms as the live database had through the desk client.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCES")).toInt(), rooms);
    conn.commit();
}

QTEST_MAIN(tst_Backup)
#include "tst_backup.moc"
