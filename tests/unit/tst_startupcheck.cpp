/*
 * Tests the startup checks. It covers choosing the settings file from the command line, reading
 * its values with their defaults, the per-user single-instance lock, and CheckStartup, which
 * combines these and points the connection at the configured server. Every settings file and every
 * lock lives in FDir, one temporary folder shared by all tests. Tests whose locks must not meet
 * therefore use different user names. A refused start is reported through a TMessageSink callback,
 * which the tests collect into string lists.
 */
#include "app/StartupCheck.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/TovDialogs.h"
#include "net/WireProtocol.h"
#include "shell/ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestStartupCheck : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so settings files and locks from earlier tests remain in
    // it.
    QTemporaryDir FDir;

    // Truncates before writing, so a name reused from an earlier row holds only the new bytes. The
    // path is returned even if the file could not be opened.
    QString writeSettings(const QByteArray &bytes, const QString &name = QStringLiteral("settings.ini"))
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }

private slots:
    // The program's texts, as the desk reads them.
    void initTestCase() { SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR)); }
    // The path is the program folder, a slash, and the first argument after the program name, or
    // settings.ini when there is none. An absolute argument is appended too, which gives the
    // double slash.
    void settingsFileChoice_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no parameter") << QStringList{"/opt/ov/orvanta"} << "/opt/ov/settings.ini";
        QTest::newRow("relative parameter")
            << QStringList{"/opt/ov/orvanta", "office.ini"} << "/opt/ov/office.ini";
        QTest::newRow("absolute parameter stays inside")
            << QStringList{"/opt/ov/orvanta", "/etc/office.ini"} << "/opt/ov//etc/office.ini";
        QTest::newRow("only the first parameter")
            << QStringList{"/opt/ov/orvanta", "a.ini", "b.ini"} << "/opt/ov/a.ini";
    }
    void settingsFileChoice()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(StartupSettingsPath(QStringLiteral("/opt/ov"), arguments), expected);
    }

    void startupValues_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("onlyOne");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        const QString def = QString(ovnet::kDefaultIdentityPassword);
        QTest::newRow("missing file") << QByteArray() << false << "127.0.0.1" << 3005 << def;
        QTest::newRow("damaged file")
            << QByteArray("\x01\x9C\xFF[HO\0ST\nIP\xE0=\n\x8F[", 17) << false << "127.0.0.1" << 3005 << def;
        QTest::newRow("values") << QByteArray(
                                       "[Application]\nOnlyOneInstance=1\n[HOST]\nIP=srv.local\nPORT=3050\n")
                                << true << "srv.local" << 3050 << def;
        // Any non-zero integer switches the flag on, as -3 does here. A value that is not an
        // integer, like "yes", leaves the flag off.
        QTest::newRow("any non-zero integer is on")
            << QByteArray("[APPLICATION]\nONLYONEINSTANCE=-3\n") << true << "127.0.0.1" << 3005 << def;
        QTest::newRow("non-integer flag and port")
            << QByteArray("[APPLICATION]\nONLYONEINSTANCE=yes\n[HOST]\nPORT=30o5\n") << false << "127.0.0.1"
            << 3005 << def;
        QTest::newRow("identity password from the file")
            << QByteArray("[HOST]\nIdentityPassword=731\n") << false << "127.0.0.1" << 3005 << "731";
    }
    void startupValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, onlyOne);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, password);
        // Empty content writes no file, so the path names a file that does not exist.
        const QString path =
            content.isEmpty() ? FDir.filePath(QStringLiteral("absent.ini")) : writeSettings(content);
        const TStartupSettings s = ReadStartupSettings(path);
        QCOMPARE(s.onlyOneInstance, onlyOne);
        QCOMPARE(s.host, host);
        QCOMPARE(s.port, port);
        QCOMPARE(s.identityPassword, password);
    }

    // The lock name is a fixed prefix followed by the user name. CurrentUserName takes USERNAME
    // when it is set and otherwise USER.
    void lockNameFollowsUser()
    {
        QCOMPARE(TSingleInstanceLock::LockName(QStringLiteral("ivanov")),
                 QStringLiteral("{DEFD7C70-89E0-4742-8878-66FA36BBC73A}ivanov"));
        const QByteArray saved = qgetenv("USERNAME");
        qputenv("USERNAME", "petrov");
        QCOMPARE(TSingleInstanceLock::CurrentUserName(), QStringLiteral("petrov"));
        qunsetenv("USERNAME");
        QCOMPARE(TSingleInstanceLock::CurrentUserName(), qEnvironmentVariable("USER"));
        // isNull tells an unset variable from an empty one, so a variable that was unset before
        // the test stays unset.
        if (!saved.isNull())
            qputenv("USERNAME", saved);
    }

    void singleInstancePerUser_data()
    {
        // Three starts in a row: the first by ivanov, then two by the second user.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("secondUser");
        QTest::addColumn<bool>("secondAllowed");
        QTest::addColumn<bool>("thirdAllowed");
        const QByteArray on("[APPLICATION]\nONLYONEINSTANCE=1\n");
        QTest::newRow("same user refused") << on << "ivanov" << false << false;
        QTest::newRow("other user allowed once") << on << "petrov" << true << false;
        QTest::newRow("flag off allows any number")
            << QByteArray("[APPLICATION]\nONLYONEINSTANCE=0\n") << "ivanov" << true << true;
        QTest::newRow("no file allows any number") << QByteArray() << "ivanov" << true << true;
    }
    // The first start always succeeds. Each refused start sends one message to the sink. The title
    // gets a single trailing dot if any start was refused, even when two were.
    void singleInstancePerUser()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, secondUser);
        QFETCH(bool, secondAllowed);
        QFETCH(bool, thirdAllowed);
        const QString path = writeSettings(content);
        QStringList messages;
        const TMessageSink sink = [&messages](const QString &text) { messages << text; };
        TovLogDialogs dialogs;
        // One connection per start, all sharing one dialog object that logs messages.
        TmHC hc[3] = {TmHC(dialogs), TmHC(dialogs), TmHC(dialogs)};
        TSingleInstanceLock first(FDir.path(), QStringLiteral("ivanov"));
        TSingleInstanceLock second(FDir.path(), secondUser);
        TSingleInstanceLock third(FDir.path(), secondUser);
        // Resets the title before the three starts so the dot check reflects this row only.
        SetApplicationTitle(QStringLiteral("Orvanta"));

        QVERIFY(CheckStartup(hc[0], first, path, sink));
        QCOMPARE(CheckStartup(hc[1], second, path, sink), secondAllowed);
        QCOMPARE(CheckStartup(hc[2], third, path, sink), thirdAllowed);
        // Counts refused starts: each false expectation adds 1.
        const int refused = int(!secondAllowed) + int(!thirdAllowed);
        QCOMPARE(messages, QStringList(refused, QStringLiteral("Приложение уже запущенo")));
        QCOMPARE(ApplicationTitle(), refused ? QStringLiteral("Orvanta.") : QStringLiteral("Orvanta"));
    }

    // Release frees the lock, so a second lock for the same user can then take it.
    void releasedLockCanBeTakenAgain()
    {
        const QString path = writeSettings("[APPLICATION]\nONLYONEINSTANCE=1\n");
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TSingleInstanceLock first(FDir.path(), QStringLiteral("sidorov"));
        TSingleInstanceLock second(FDir.path(), QStringLiteral("sidorov"));
        const TMessageSink quiet = [](const QString &) {};
        QVERIFY(CheckStartup(hc, first, path, quiet));
        QVERIFY(!CheckStartup(hc, second, path, quiet));
        first.Release();
        QVERIFY(CheckStartup(hc, second, path, quiet));
    }

    // The host and port from [HOST] are set on the connection's transport.
    void serverAppliedToConnection()
    {
        const QString path = writeSettings("[HOST]\nIP=10.0.0.6\nPORT=3007\n", QStringLiteral("office.ini"));
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TSingleInstanceLock lock(FDir.path(), QStringLiteral("server-test"));
        QVERIFY(CheckStartup(hc, lock, path, [](const QString &) {}));
        QCOMPARE(hc.Transport().host(), QStringLiteral("10.0.0.6"));
        QCOMPARE(hc.Transport().port(), quint16(3007));
    }

    // Port 0, a port above 65535, or an empty host all fail startup. The message is the
    // "canntconnect" text followed by "host : port" as written in the file, so 70000 appears as
    // 70000.
    void unusableServerIsReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("tail");
        QTest::newRow("port out of range") << QByteArray("[HOST]\nIP=h1\nPORT=70000\n") << "h1 : 70000";
        QTest::newRow("port zero") << QByteArray("[HOST]\nIP=h2\nPORT=0\n") << "h2 : 0";
        QTest::newRow("empty host") << QByteArray("[HOST]\nIP=\nPORT=3005\n") << " : 3005";
    }
    void unusableServerIsReported()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, tail);
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TSingleInstanceLock lock(FDir.path(), QStringLiteral("bad-server"));
        QStringList messages;
        QVERIFY(!CheckStartup(hc, lock, writeSettings(content),
                              [&messages](const QString &m) { messages << m; }));
        // TextByKey reads the texts from the data folder set in initTestCase.
        QCOMPARE(messages, QStringList{TextByKey(QStringLiteral("canntconnect")) + tail});
    }
};

QTEST_MAIN(TestStartupCheck)
#include "tst_startupcheck.moc"
