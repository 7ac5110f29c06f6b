#include "ovLoadLocalUserProfile.h"
#include "SkinCollection.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestSkinCollection : public QObject
{
    Q_OBJECT

private:
    TSkinCollection FShipped;

    static QImage square(int side, QColor colour)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

private slots:
    void initTestCase()
    {
        const QString path = QFINDTESTDATA("../../data/Skins.skinres");
        QVERIFY2(!path.isEmpty(), "data/Skins.skinres is missing");
        QVERIFY(FShipped.LoadFromFile(path));
    }

    void shippedSkinsAreComplete()
    {
        QVERIFY(FShipped.Count() >= 3);
        QCOMPARE(FShipped.Names().first(), QStringLiteral("iMaginary"));
        for (const TSkin &skin : FShipped.Skins()) {
            QVERIFY2(!skin.group.isEmpty(), qPrintable(skin.name));
            QVERIFY2(!skin.description.isEmpty(), qPrintable(skin.name));
            QCOMPARE(skin.preview.size(), QSize(48, 48));
            QVERIFY2(skin.styleSheet.contains(QLatin1String("QTabBar::tab")), qPrintable(skin.name));
        }
    }

    void findsWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found"); // empty: none
        QTest::newRow("exact") << "iMaginary"
                               << "iMaginary";
        QTest::newRow("upper Latin") << "IMAGINARY"
                                     << "iMaginary";
        QTest::newRow("upper Cyrillic") << "ПОЛНОЧЬ"
                                        << "Полночь";
        QTest::newRow("lower Cyrillic") << "лазурь"
                                        << "Лазурь";
        QTest::newRow("unknown") << "Imaginary2"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void findsWithoutRegardToCase()
    {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        const TSkin *skin = FShipped.Find(asked);
        QCOMPARE(skin ? skin->name : QString(), found);
        QCOMPARE(FShipped.IndexOf(asked) >= 0, !found.isEmpty());
    }

    void roundTripAndGroupRule()
    {
        const QList<TSkin> skins{
            {QStringLiteral("Один"), QStringLiteral("G"), QStringLiteral("d1"), QStringLiteral("QWidget{}"),
             square(48, Qt::red)},
            {QStringLiteral("Hidden"), QString(), QString(), QString(), square(48, Qt::green)},
            {QStringLiteral("Big"), QStringLiteral("G"), QString(), QString(), square(96, Qt::blue)},
            {QStringLiteral("один"), QStringLiteral("G"), QStringLiteral("duplicate"), QString(), QImage()},
        };
        TSkinCollection loaded;
        QVERIFY(loaded.LoadFromBytes(TSkinCollection::ToBytes(skins)));
        QCOMPARE(loaded.Count(), 3); // the later duplicate name is dropped
        QCOMPARE(loaded.Names(), QStringList({"Один", "Big"}));
        QCOMPARE(loaded.Skins().at(0).styleSheet, QStringLiteral("QWidget{}"));
        QCOMPARE(loaded.Skins().at(0).description, QStringLiteral("d1"));
        QCOMPARE(loaded.Skins().at(0).preview.pixelColor(10, 10), QColor(Qt::red));
        QCOMPARE(loaded.Skins().at(2).preview.size(), QSize(48, 48));
    }

    void damagedOrMissingFileIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n garbage");
        QTest::newRow("other format") << QByteArray(R"({"format":"x","version":1,"skins":[{"name":"a"}]})");
        QTest::newRow("other version")
            << QByteArray(R"({"format":"orvanta-skinres","version":9,"skins":[{"name":"a"}]})");
        QTest::newRow("truncated")
            << TSkinCollection::ToBytes({{QStringLiteral("a"), QStringLiteral("g"), {}, {}, {}}}).left(40);
    }
    void damagedOrMissingFileIsEmpty()
    {
        QFETCH(QByteArray, bytes);
        TSkinCollection skins = FShipped;
        QVERIFY(!skins.LoadFromBytes(bytes));
        QCOMPARE(skins.Count(), 0);
        QTemporaryDir dir;
        QVERIFY(!skins.LoadFromFile(dir.filePath(QStringLiteral("Skins.skinres"))));
    }

    void applyingSkinStylesTheProgram()
    {
        CurrentLookAndFeel() = TLookAndFeel();
        QVERIFY(!ApplySkin(FShipped, QStringLiteral("no such skin")));
        QVERIFY(CurrentLookAndFeel().nativeStyle);
        QVERIFY(ApplySkin(FShipped, QStringLiteral("полночь")));
        QCOMPARE(qApp->styleSheet(), FShipped.Find(QStringLiteral("Полночь"))->styleSheet);
        QVERIFY(!CurrentLookAndFeel().nativeStyle);
        QCOMPARE(CurrentLookAndFeel().skinName, QStringLiteral("Полночь"));
        qApp->setStyleSheet(QString());
    }

    void localProfileTexts_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("native") << true << int(TLookAndFeelKind::lfFlat) << "системный";
        QTest::newRow("flat") << false << int(TLookAndFeelKind::lfFlat) << "плоский";
        QTest::newRow("standard") << false << int(TLookAndFeelKind::lfStandard) << "стандарт";
        QTest::newRow("ultra flat") << false << int(TLookAndFeelKind::lfUltraFlat) << "ультра плоский";
        QTest::newRow("office") << false << int(TLookAndFeelKind::lfOffice11) << "офисный";
    }
    void localProfileTexts()
    {
        QFETCH(bool, native);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QTemporaryDir appData;
        const TLookAndFeel look{native, TLookAndFeelKind(kind), QString()};
        QVERIFY(SaveLocalUserProfile(look, appData.path()));
        QFile file(appData.filePath(QStringLiteral("Ov/setting.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("[MAIN]\ncxStyle=%1\ncxSkinName=\n").arg(text));
    }

    void localProfileFolderFromEnvironment()
    {
        const QByteArray saved = qgetenv("APPDATA");
        qputenv("APPDATA", "/srv/profiles/ivanov");
        QCOMPARE(LocalUserProfilePath(), QStringLiteral("/srv/profiles/ivanov/Ov/setting.ini"));
        qunsetenv("APPDATA");
        QCOMPARE(ApplicationDataFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        if (!saved.isNull())
            qputenv("APPDATA", saved);
    }
};

QTEST_MAIN(TestSkinCollection)
#include "tst_skincollection.moc"
