/*
 * Tests the skin collection read from the skin resource file and from bytes, its lookup by name
 * regardless of case, applying a skin to the whole application, and writing the local user profile
 * file. initTestCase loads the resource file once into FShipped, which the readability,
 * completeness, lookup and apply tests all read. The static helpers pull colours out of a skin's
 * style sheet with regular expressions and turn each pair into a contrast ratio. The profile tests
 * write into temporary folders and restore any environment variable they change.
 */
#include "app/ovLoadLocalUserProfile.h"
#include "shell/SkinCollection.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class TestSkinCollection : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase. damagedOrMissingFileIsEmpty works on a copy, so its failing
    // loads never empty this shared collection.
    TSkinCollection FShipped;

    // Gives a solid side-by-side RGB32 image to use as a skin preview.
    static QImage square(int side, QColor colour)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // Returns capture group 1 of pattern as a colour, or an invalid QColor when nothing matches.
    // contrast turns an invalid colour into ratio 0, so a missing rule fails every threshold.
    // MultilineOption lets ^ match at the start of each line of the sheet.
    static QColor sheetColour(const QString &sheet, const QString &pattern)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(pattern, QRegularExpression::MultilineOption).match(sheet);
        return m.hasMatch() ? QColor(m.captured(1)) : QColor();
    }
    static double luminance(const QColor &c)
    {
        // Linearises one sRGB channel: values at or below 0.03928 are scaled linearly, and larger
        // ones use the 2.4 power. For example, 0.5 gives (0.555/1.055)^2.4 ≈ 0.214.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    }
    static double contrast(const QColor &a, const QColor &b)
    {
        if (!a.isValid() || !b.isValid())
            return 0;
        const double la = luminance(a);
        const double lb = luminance(b);
        // The lighter luminance plus 0.05 over the darker plus 0.05, so the result runs from 1 for
        // equal colours to 21 for white against black, since (1 + 0.05) / (0 + 0.05) = 21.
        return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
    }

private slots:
    void initTestCase()
    {
        const QString path = QFINDTESTDATA("../../data/Skins.skinres");
        QVERIFY2(!path.isEmpty(), "data/Skins.skinres is missing");
        // If this load fails, every later test runs against an empty collection.
        QVERIFY(FShipped.LoadFromFile(path));
    }

    // WCAG 2 contrast: at least 3:1 for the edge of a control, 4.5:1 for text.
    void shippedSkinsAreReadable()
    {
        for (const TSkin &skin : FShipped.Skins()) {
            const QString sheet = skin.styleSheet;
            // The window colour is the first "QWidget {" rule that starts a line. The check box
            // colours come from the rule whose selector list begins with QCheckBox::indicator.
            // [^}]* keeps each search inside one rule's braces.
            const QColor window =
                sheetColour(sheet, QStringLiteral(R"(^QWidget \{ background-color: (#\w{6}))"));
            const QColor checkEdge = sheetColour(
                sheet, QStringLiteral(R"(QCheckBox::indicator, [^{]*\{[^}]*border: 1px solid (#\w{6}))"));
            const QColor checkFill = sheetColour(
                sheet, QStringLiteral(R"(QCheckBox::indicator, [^{]*\{[^}]*background: (#\w{6}))"));
            const QColor groupTitle =
                sheetColour(sheet, QStringLiteral(R"(QGroupBox::title \{[^}]*color: (#\w{6}))"));
            // Each skin name is passed as the failure text, so a failing check names the skin that
            // broke it.
            QVERIFY2(contrast(checkEdge, checkFill) >= 3.0, qPrintable(skin.name));
            QVERIFY2(contrast(checkEdge, window) >= 3.0, qPrintable(skin.name));
            QVERIFY2(contrast(groupTitle, window) >= 4.5, qPrintable(skin.name));
            // Each shipped skin must give focused push buttons a rule of their own.
            QVERIFY2(sheet.contains(QLatin1String("QPushButton:focus")), qPrintable(skin.name));
        }
    }

    void shippedSkinsAreComplete()
    {
        QVERIFY(FShipped.Count() >= 3);
        // Names() order puts iMaginary first.
        QCOMPARE(FShipped.Names().first(), QStringLiteral("iMaginary"));
        for (const TSkin &skin : FShipped.Skins()) {
            QVERIFY2(!skin.group.isEmpty(), qPrintable(skin.name));
            QVERIFY2(!skin.description.isEmpty(), qPrintable(skin.name));
            // Each preview must be exactly 48 by 48 pixels.
            QCOMPARE(skin.preview.size(), QSize(48, 48));
            QVERIFY2(skin.styleSheet.contains(QLatin1String("QTabBar::tab")), qPrintable(skin.name));
        }
    }

    // Lookup ignores case in both Latin and Cyrillic. An empty "found" means Find gives null and
    // IndexOf gives a negative index.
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
        // A skin that is not found is compared as an empty name.
        QCOMPARE(skin ? skin->name : QString(), found);
        // IndexOf must agree with Find: it is non-negative exactly in the rows where a skin is
        // found.
        QCOMPARE(FShipped.IndexOf(asked) >= 0, !found.isEmpty());
    }

    // Writes four skins with ToBytes and reads them back. "Hidden" has an empty group, "Big" has a
    // 96-pixel preview, and "один" repeats "Один" in another case.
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
        // "один" matches "Один" when case is ignored and comes later, so only "Один", "Hidden" and
        // "Big" remain.
        QCOMPARE(loaded.Count(), 3); // the later duplicate name is dropped
        // Names() leaves out "Hidden", whose group is empty, even though Count() and Skins() still
        // include it.
        QCOMPARE(loaded.Names(), QStringList({"Один", "Big"}));
        QCOMPARE(loaded.Skins().at(0).styleSheet, QStringLiteral("QWidget{}"));
        QCOMPARE(loaded.Skins().at(0).description, QStringLiteral("d1"));
        QCOMPARE(loaded.Skins().at(0).preview.pixelColor(10, 10), QColor(Qt::red));
        // Index 2 is "Big": its 96-pixel preview comes back scaled to 48 by 48.
        QCOMPARE(loaded.Skins().at(2).preview.size(), QSize(48, 48));
    }

    // The rows are: bytes that are not JSON, a wrong format tag, an unknown version, and real
    // ToBytes output cut to 40 bytes.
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
        // Starting from a loaded copy shows that a failed load clears whatever was there, rather
        // than merely leaving an empty collection empty.
        TSkinCollection skins = FShipped;
        QVERIFY(!skins.LoadFromBytes(bytes));
        QCOMPARE(skins.Count(), 0);
        QTemporaryDir dir;
        // A fresh temporary folder holds no such file, so loading from that path must fail too.
        QVERIFY(!skins.LoadFromFile(dir.filePath(QStringLiteral("Skins.skinres"))));
    }

    void applyingSkinStylesTheProgram()
    {
        // Resets the shared look and feel to its default. After an unknown name fails, nativeStyle
        // must still be set.
        CurrentLookAndFeel() = TLookAndFeel();
        QVERIFY(!ApplySkin(FShipped, QStringLiteral("no such skin")));
        QVERIFY(CurrentLookAndFeel().nativeStyle);
        // The lower-case name still matches. The applied sheet is the stored skin's sheet,
        // nativeStyle is switched off, and skinName takes the stored spelling.
        QVERIFY(ApplySkin(FShipped, QStringLiteral("полночь")));
        QCOMPARE(qApp->styleSheet(), FShipped.Find(QStringLiteral("Полночь"))->styleSheet);
        QVERIFY(!CurrentLookAndFeel().nativeStyle);
        QCOMPARE(CurrentLookAndFeel().skinName, QStringLiteral("Полночь"));
        // Clears the application style sheet so later tests run unstyled.
        qApp->setStyleSheet(QString());
    }

    // When native is true the text is "системный" whatever the kind, which is why that row still
    // carries lfFlat.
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
        // An empty skin name gives an empty cxSkinName line.
        const TLookAndFeel look{native, TLookAndFeelKind(kind), QString()};
        QVERIFY(SaveLocalUserProfile(look, appData.path()));
        QFile file(appData.filePath(QStringLiteral("Ov/setting.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is compared: a [MAIN] section holding exactly these two keys, with \n
        // line ends, read back as UTF-8.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("[MAIN]\ncxStyle=%1\ncxSkinName=\n").arg(text));
    }

    // LocalUserProfilePath appends Ov/setting.ini to APPDATA. With APPDATA unset,
    // ApplicationDataFolder falls back to Qt's GenericConfigLocation.
    void localProfileFolderFromEnvironment()
    {
        const QByteArray saved = qgetenv("APPDATA");
        qputenv("APPDATA", "/srv/profiles/ivanov");
        QCOMPARE(LocalUserProfilePath(), QStringLiteral("/srv/profiles/ivanov/Ov/setting.ini"));
        qunsetenv("APPDATA");
        QCOMPARE(ApplicationDataFolder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        // isNull tells an unset variable from an empty one, so a variable that was unset before
        // the test stays unset.
        if (!saved.isNull())
            qputenv("APPDATA", saved);
    }
};

QTEST_MAIN(TestSkinCollection)
#include "tst_skincollection.moc"
