/*
 * Tests loading and saving the main window's settings through an INI file, plus the pure placement
 * rules in TWindowPlacement. TWindowFixture stands in for the main window: its target() bundles
 * the window, skin callbacks, server list, caption and host value list into a
 * TWindowSettingsTarget. LoadWindowSettings() and SaveWindowSettings() take that target and a file
 * path. Each test writes its own bytes to settings.ini in a shared temporary directory and then
 * checks the widgets. When a maximised state is stored, maximising is deferred to a single-shot
 * timer named kMaximizerName, created as a child of the window.
 */
#include "app/WindowPlacement.h"
#include "app/WindowSettings.h"
#include "dataaccess/IniFile.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A stand-in main window with the controls the settings touch.
struct TWindowFixture {
    QWidget window;
    QComboBox skins;
    QListWidget servers;
    QLabel caption;
    // Filled by loading with the raw lines of the HOSTS section.
    QStringList hostValues;

    // Starts at the design position with skin index 2 and a stale server entry. This lets a test
    // see that loading changes the skin and clears the list.
    TWindowFixture()
    {
        window.move(kDesignLeft, kDesignTop);
        window.resize(640, 480);
        skins.addItems({QStringLiteral("iMaginary"), QStringLiteral("Полночь"), QStringLiteral("Лазурь")});
        skins.setCurrentIndex(2);
        servers.addItem(QStringLiteral("stale entry"));
    }
    // The lambdas capture this, so the returned target must not be used after the fixture is gone.
    TWindowSettingsTarget target()
    {
        TWindowSettingsTarget t;
        t.window = &window;
        t.selectSkin = [this](const QString &name) { SelectSkinByName(&skins, name); };
        t.skinName = [this] { return skins.currentText(); };
        t.serverList = &servers;
        t.serverListCaption = &caption;
        t.hostValues = &hostValues;
        return t;
    }
    // Frame geometry, frame included: the same outer bounds that saving writes and loading is
    // expected to restore.
    QRect outerBounds() const { return window.frameGeometry(); }
};

class TestWindowSettings : public QObject
{
    Q_OBJECT

private:
    // A single directory serves every test, so each test's settings.ini replaces the previous one.
    QTemporaryDir FDir;

    // Writes the bytes as given, truncating any earlier content, and returns the path to pass to
    // LoadWindowSettings().
    QString writeSettings(const QByteArray &bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return path;
    }
    // Taken from the primary screen, so the rows built from it follow whatever display the test
    // runs on.
    static QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

private slots:
    // With no file, the skin falls back to index 0 and the bounds stay as they were. The stale
    // entry is removed, the list and caption are hidden, and no maximizer timer is created.
    void missingFileGivesDefaults()
    {
        TWindowFixture f;
        const QRect before = f.outerBounds();
        LoadWindowSettings(f.target(), FDir.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(f.skins.currentText(), QStringLiteral("iMaginary"));
        QCOMPARE(f.outerBounds(), before);
        QCOMPARE(f.servers.count(), 0);
        QVERIFY(f.servers.isHidden());
        QVERIFY(f.caption.isHidden());
        QVERIFY(f.hostValues.isEmpty());
        QVERIFY(!f.window.findChild<QTimer *>(kMaximizerName));
    }

    void skinSelection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expectedIndex");
        // The skin name matches regardless of case: ПОЛНОЧЬ selects Полночь at index 1. The rows
        // also differ in the case of section and key names.
        QTest::newRow("other case") << QByteArray("[skin]\nname=ПОЛНОЧЬ\n") << 1;
        // An unknown name clears the selection to -1 rather than falling back to the default skin.
        QTest::newRow("unknown skin selects none") << QByteArray("[SKIN]\nName=Nope\n") << -1;
        QTest::newRow("damaged file: default skin") << QByteArray("\xFF\x00\x13[SKIN\nName\xC0", 14) << 0;
    }
    void skinSelection()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expectedIndex);
        TWindowFixture f;
        LoadWindowSettings(f.target(), writeSettings(content));
        QCOMPARE(f.skins.currentIndex(), expectedIndex);
    }

    void placementClampedToScreen_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("storedSize");
        QTest::addColumn<QRect>("expected");
        const QSize screen = screenSize();
        QTest::newRow("fits") << QPoint(20, 30) << QSize(300, 200) << QRect(20, 30, 300, 200);
        // Wider than the screen: the width becomes the screen width, x becomes 0, and y stays 30.
        QTest::newRow("too wide") << QPoint(50, 30) << QSize(screen.width() + 4000, 200)
                                  << QRect(0, 30, screen.width(), 200);
        QTest::newRow("too high") << QPoint(50, 30) << QSize(300, screen.height() + 1)
                                  << QRect(50, 0, 300, screen.height());
        // The rules keep X and Y here; the window would hang off the edge, so it is moved back on.
        QTest::newRow("exactly the screen") << QPoint(5, 6) << screen << QRect(QPoint(0, 0), screen);
    }
    void placementClampedToScreen()
    {
        QFETCH(QPoint, stored);
        QFETCH(QSize, storedSize);
        QFETCH(QRect, expected);
        // The row's values are written as a SCREEN section; digits and minus signs fit in Latin-1.
        const QByteArray content = QStringLiteral("[SCREEN]\nX=%1\nY=%2\nW=%3\nH=%4\n")
                                       .arg(stored.x())
                                       .arg(stored.y())
                                       .arg(storedSize.width())
                                       .arg(storedSize.height())
                                       .toLatin1();
        TWindowFixture f;
        LoadWindowSettings(f.target(), writeSettings(content));
        QCOMPARE(f.outerBounds(), expected);
    }

    // Pure rules: the start-up clamping, then kept inside the available area (a large scale factor
    // shrinks the screen in logical pixels below the design size).
    void placementKeptOnScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect full(0, 0, 1920, 1080);
        const QRect panel(0, 0, 1920, 1040); // a task bar below
        const QRect scaled(0, 0, 1280, 720); // 1920x1080 at 1.5
        // Fits inside the available area, so it is returned unchanged.
        QTest::newRow("fits") << QRect(157, 63, 1002, 725) << full.size() << panel
                              << QRect(157, 63, 1002, 725);
        // The width is cut to the screen's 1920, which leaves no room to the left, so x becomes 0.
        QTest::newRow("W 5000 -> screen at 0")
            << QRect(700, 63, 5000, 725) << full.size() << panel << QRect(0, 63, 1920, 725);
        // The available area is 1280x720. The height of 725 is cut to 720, which forces y to 0;
        // 157 + 1002 = 1159 still fits, so x is kept.
        QTest::newRow("design size at 1.5")
            << QRect(157, 63, 1002, 725) << scaled.size() << scaled << QRect(157, 0, 1002, 720);
        // 1500 + 1002 = 2502 > 1920, so x = 1920 - 1002 = 918. 500 + 725 = 1225 > 1040, so y =
        // 1040 - 725 = 315. The task bar's 40 pixels are excluded.
        QTest::newRow("right edge") << QRect(1500, 500, 1002, 725) << full.size() << panel
                                    << QRect(918, 315, 1002, 725);
        // Negative coordinates are moved onto the area at 0, 0, and the size is kept.
        QTest::newRow("left of the screen")
            << QRect(-300, -40, 800, 600) << full.size() << panel << QRect(0, 0, 800, 600);
    }
    void placementKeptOnScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QSize, screen);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(TWindowPlacement::Clamped(stored, screen, available), expected);
    }

    // Saved outer bounds come back as the same outer bounds: the frame is taken off the inner size,
    // so a window no longer grows by its frame on every start.
    void outerBoundsSurviveASaveAndLoad()
    {
        // With margins 1, 24, 1, 1 the outer rect is (157, 63, 1002, 725). Inner() takes the
        // margins off again and gives (158, 87, 1000, 700).
        const QMargins frame(1, 24, 1, 1);
        const QRect inner(158, 87, 1000, 700);
        const QRect outer = inner.marginsAdded(frame); // what SaveWindowSettings writes
        QCOMPARE(TWindowPlacement::Inner(outer, frame), inner);
        QCOMPARE(TWindowPlacement::Inner(outer, QMargins()), outer); // no frame drawn: outer = inner
    }

    void unreadableNumbersKeepCurrentBounds()
    {
        TWindowFixture f;
        const QRect before = f.outerBounds();
        // None of these values is a plain decimal integer, and the window keeps its bounds.
        LoadWindowSettings(f.target(), writeSettings("[SCREEN]\nX=left\nY=\nW=1e3\nH=0x40\n"));
        QCOMPARE(f.outerBounds(), before);
    }

    void serverListAndPreselection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("selected");
        QTest::newRow("the server in use") << QByteArray("[HOSTS]\nMain=10.0.0.5:3005\nBackup=10.0.0.6:3005\n"
                                                         "[HOST]\nIP=10.0.0.6\nPORT=3005\n")
                                           << QStringList{"Main", "Backup"} << 1;
        // A and B both hold 10.0.0.5. The later one, B at row 1, is chosen.
        QTest::newRow("several match: the last wins")
            << QByteArray("[HOSTS]\nA=10.0.0.5:3005\nB=10.0.0.5:3005\nC=10.0.0.9:3005\n[HOST]\nIP=10.0.0.5\n")
            << QStringList{"A", "B", "C"} << 1;
        QTest::newRow("match anywhere in the line, file order kept")
            << QByteArray("[HOSTS]\nZeta=x\nlocal 127.0.0.1:3005=y\nAlpha=z\n")
            << QStringList{"Zeta", "local 127.0.0.1:3005", "Alpha"} << 1;
        // Port 3006 matches no entry, so no row is selected.
        QTest::newRow("no match") << QByteArray("[HOSTS]\nMain=10.0.0.5:3005\n[HOST]\nPORT=3006\n")
                                  << QStringList{"Main"} << -1;
    }
    void serverListAndPreselection()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(int, selected);
        TWindowFixture f;
        LoadWindowSettings(f.target(), writeSettings(content));
        QStringList shown;
        for (int i = 0; i < f.servers.count(); ++i)
            shown << f.servers.item(i)->text();
        QCOMPARE(shown, names);
        QCOMPARE(f.servers.currentRow(), selected);
        // hostValues keeps one raw name=value line per entry, in list order.
        QCOMPARE(f.hostValues.size(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(f.hostValues.at(i).startsWith(names.at(i) + QLatin1Char('=')));
        QVERIFY(!f.servers.isHidden());
        QVERIFY(!f.caption.isHidden());
    }

    void maximisedAfterShownRestored()
    {
        TWindowFixture f;
        // The stored bounds are applied at once, while maximising waits for the 100 ms single-shot
        // timer. QTRY_VERIFY runs the event loop after show(), so the timer fires and is no longer
        // active.
        LoadWindowSettings(f.target(), writeSettings("[SCREEN]\nX=10\nY=20\nW=400\nH=300\nMAXIMIZED=1\n"));
        auto *timer = f.window.findChild<QTimer *>(kMaximizerName);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 100);
        QVERIFY(!f.window.isMaximized());
        QCOMPARE(f.outerBounds(), QRect(10, 20, 400, 300));
        f.window.show();
        QTRY_VERIFY(f.window.isMaximized());
        QVERIFY(!timer->isActive());
    }

    void saveWritesPlacementSkinAndServer()
    {
        // The file already holds APPLICATION and HOSTS sections, and the checks below expect
        // saving to leave them as they were.
        const QString path = writeSettings("[APPLICATION]\nONLYONEINSTANCE=1\n[HOSTS]\nMain=10.0.0.5:3005\n");
        TWindowFixture f;
        f.window.move(33, 44);
        f.window.resize(500, 400);
        f.skins.setCurrentIndex(1);
        // The host and port written to HOST are the arguments passed here, not values taken from
        // the fixture.
        SaveWindowSettings(f.target(), QStringLiteral("10.0.0.5"), 3005, path);

        const TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("SKIN"), QStringLiteral("Name"), {}),
                 QStringLiteral("Полночь"));
        const QRect outer = f.outerBounds();
        QCOMPARE(ini.ReadInteger(QStringLiteral("SCREEN"), QStringLiteral("X"), -1), outer.x());
        QCOMPARE(ini.ReadInteger(QStringLiteral("SCREEN"), QStringLiteral("Y"), -1), outer.y());
        QCOMPARE(ini.ReadInteger(QStringLiteral("SCREEN"), QStringLiteral("W"), -1), outer.width());
        QCOMPARE(ini.ReadInteger(QStringLiteral("SCREEN"), QStringLiteral("H"), -1), outer.height());
        // The window was never maximised, so MAXIMIZED is written as 0.
        QCOMPARE(ini.ReadInteger(QStringLiteral("SCREEN"), QStringLiteral("MAXIMIZED"), -1), 0);
        QCOMPARE(ini.ReadString(QStringLiteral("HOST"), QStringLiteral("IP"), {}),
                 QStringLiteral("10.0.0.5"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("HOST"), QStringLiteral("PORT"), -1), 3005);
        QCOMPARE(ini.ReadInteger(QStringLiteral("APPLICATION"), QStringLiteral("ONLYONEINSTANCE"), -1), 1);
        QCOMPARE(ini.ReadSectionValues(QStringLiteral("HOSTS")), QStringList{"Main=10.0.0.5:3005"});

        TWindowFixture g;
        LoadWindowSettings(g.target(), path);
        QCOMPARE(g.outerBounds(), outer);
        QCOMPARE(g.skins.currentIndex(), 1);
        QCOMPARE(g.servers.currentRow(), 0);
    }

    // The target directory does not exist. Saving must return normally and create no file.
    void saveFailureIsIgnored()
    {
        TWindowFixture f;
        SaveWindowSettings(f.target(), QStringLiteral("h"), 1,
                           FDir.filePath(QStringLiteral("no/such/dir/settings.ini")));
        QVERIFY(!QFile::exists(FDir.filePath(QStringLiteral("no/such/dir/settings.ini"))));
    }
};

QTEST_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
