/*
 * Tests `TIniFile` reading and writing INI text without any server. They cover how names and
 * values are parsed (case, blanks, quotes, comment lines, duplicates, CR line ends, a bad
 * character), how integers fall back to a default, the order in which sections list their keys,
 * and Cyrillic text surviving a save and reload. They also cover files in other encodings, edits
 * that keep untouched lines, and missing or unwritable paths. Each test builds its own `TIniFile`,
 * from text through `LoadFromText` or from a file in a `QTemporaryDir`, so no state passes between
 * tests.
 */
#include "dataaccess/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Writes the bytes exactly as given, with no text encoding, so each encoding row controls the
    // file down to the byte. The path is returned even when opening fails; the reader then finds
    // no file.
    static QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void readsWindowsConventions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // A sentinel default that tells "key not found" apart from an empty value.
        const QString def = QStringLiteral("<default>");
        QTest::newRow("names without regard to case") << "[host]\nip=10.1.1.1\n"
                                                      << "HOST"
                                                      << "IP"
                                                      << "10.1.1.1";
        // Blanks are trimmed around the brackets, the section name, the key and the value.
        QTest::newRow("blanks around names and value") << "  [ HOST ]  \n  IP  =  10.1.1.2  \n"
                                                       << "HOST"
                                                       << "IP"
                                                       << "10.1.1.2";
        // Quotes at both ends are removed, and the blanks inside them are kept.
        QTest::newRow("matching quotes removed") << "[SKIN]\nName=\" Тёмная \"\n"
                                                 << "SKIN"
                                                 << "Name"
                                                 << " Тёмная ";
        QTest::newRow("unmatched quote kept") << "[SKIN]\nName=\"abc\n"
                                              << "SKIN"
                                              << "Name"
                                              << "\"abc";
        QTest::newRow("comment line ignored") << "[HOST]\n;IP=1.1.1.1\nIP=2.2.2.2\n"
                                              << "HOST"
                                              << "IP"
                                              << "2.2.2.2";
        // "ip" counts as the same key as "IP", and the first occurrence is the one read.
        QTest::newRow("first duplicate key wins") << "[HOST]\nIP=a\nip=b\n"
                                                  << "HOST"
                                                  << "IP"
                                                  << "a";
        QTest::newRow("first duplicate section wins") << "[HOST]\nIP=a\n[HOST]\nIP=b\n"
                                                      << "HOST"
                                                      << "IP"
                                                      << "a";
        QTest::newRow("value keeps further equals signs") << "[S]\nK=a=b\n"
                                                          << "S"
                                                          << "K"
                                                          << "a=b";
        // A key that comes before any section heading belongs to no section.
        QTest::newRow("key before any section ignored") << "IP=x\n[HOST]\n"
                                                        << "HOST"
                                                        << "IP" << def;
        QTest::newRow("key of another section") << "[A]\nIP=x\n[HOST]\n"
                                                << "HOST"
                                                << "IP" << def;
        QTest::newRow("empty value is a value") << "[HOST]\nIP=\n"
                                                << "HOST"
                                                << "IP"
                                                << "";
        // A lone CR also ends a line.
        QTest::newRow("CR line ends") << "[HOST]\rIP=3.3.3.3\r"
                                      << "HOST"
                                      << "IP"
                                      << "3.3.3.3";
        // A stray surrogate code unit on one line must not stop the later `[HOST]` section from
        // being read.
        QTest::newRow("a stray surrogate spoils only its line")
            << QStringLiteral("[SKIN]\nName=") + QChar(0xDEDE) + QStringLiteral("\n[HOST]\nIP=4.4.4.4\n")
            << "HOST"
            << "IP"
            << "4.4.4.4";
    }
    void readsWindowsConventions()
    {
        QFETCH(QString, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TIniFile ini;
        ini.LoadFromText(text);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
    }

    // After trimming, the whole value must be an integer that fits in an `int`; otherwise the
    // default 42 comes back. "99999999999" is larger than 2147483647, so it falls back too.
    void readsIntegers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "3050" << 3050;
        QTest::newRow("negative") << "-12" << -12;
        QTest::newRow("blanks") << "  7 " << 7;
        QTest::newRow("letters") << "abc" << 42;
        QTest::newRow("trailing junk") << "12x" << 42;
        QTest::newRow("empty") << "" << 42;
        QTest::newRow("too large") << "99999999999" << 42;
    }
    void readsIntegers()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        TIniFile ini;
        ini.LoadFromText(QStringLiteral("[S]\nN=") + value + QLatin1Char('\n'));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("N"), 42), expected);
    }

    // `ReadSection` returns key names in file order ("Zeta" before "Альфа", not sorted) and skips
    // the comment line. `ReadSectionValues` returns whole "key=value" lines with the blanks around
    // '=' removed. Section names ignore case.
    void sectionsKeepFileOrderAndWholeLines()
    {
        TIniFile ini;
        ini.LoadFromText(
            QStringLiteral("[HOSTS]\nZeta = 10.0.0.5:3005\n; off\nАльфа=10.0.0.6:3005\n[X]\nQ=1\n"));
        QCOMPARE(ini.ReadSection(QStringLiteral("hosts")), QStringList({"Zeta", "Альфа"}));
        QCOMPARE(ini.ReadSectionValues(QStringLiteral("HOSTS")),
                 QStringList({"Zeta=10.0.0.5:3005", "Альфа=10.0.0.6:3005"}));
        QVERIFY(ini.ReadSection(QStringLiteral("NONE")).isEmpty());
    }

    // Round trip: values written, saved, then read by a `TIniFile` built from the path. Leading
    // and trailing blanks in the Note value survive. The raw check shows the Name line is stored
    // as UTF-8 text, unquoted.
    void cyrillicSurvivesWriteAndRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        TIniFile out;
        out.WriteString(QStringLiteral("SKIN"), QStringLiteral("Name"), QStringLiteral("Полночь «ёЁ»"));
        out.WriteString(QStringLiteral("HOSTS"), QStringLiteral("Основной"), QStringLiteral("10.0.0.5:3005"));
        out.WriteString(QStringLiteral("SKIN"), QStringLiteral("Note"), QStringLiteral("  с пробелами  "));
        QVERIFY(out.Save(path));

        const TIniFile in(path);
        QCOMPARE(in.ReadString(QStringLiteral("skin"), QStringLiteral("name"), {}),
                 QStringLiteral("Полночь «ёЁ»"));
        QCOMPARE(in.ReadString(QStringLiteral("SKIN"), QStringLiteral("Note"), {}),
                 QStringLiteral("  с пробелами  "));
        QCOMPARE(in.ReadSection(QStringLiteral("HOSTS")), QStringList{QStringLiteral("Основной")});
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(raw.readAll().contains(QStringLiteral("Name=Полночь «ёЁ»").toUtf8()));
    }

    // Three byte forms with the same expected reading. The UTF-16 LE row is built by hand from a
    // byte-order mark and then each character's low byte before its high byte. The third row has
    // no byte-order mark.
    void readsOtherEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[SKIN]\nName=Лазурь\n");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QByteArray le("\xFF\xFE", 2);
        for (QChar c : text)
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("UTF-16 LE with BOM") << le;
        QTest::newRow("Windows-1251") << QByteArray("[SKIN]\nName=\xCB\xE0\xE7\xF3\xF0\xFC\n");
    }
    void readsOtherEncodings()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const TIniFile ini(writeFile(dir, bytes));
        QCOMPARE(ini.ReadString(QStringLiteral("SKIN"), QStringLiteral("Name"), {}),
                 QStringLiteral("Лазурь"));
    }

    // Writing an existing key rewrites its line in place and takes the new spelling ("x=5"). A new
    // key is added after the section's last key, ahead of the blank line. An unknown section
    // ("HOST" is not "HOSTS") is appended at the end after a blank line. The comment and blank
    // lines are kept.
    void writeKeepsEverythingElse()
    {
        TIniFile ini;
        ini.LoadFromText(QStringLiteral("; placement\n[SCREEN]\nX=1\n\n[HOSTS]\nA=1.1.1.1:1\n"));
        ini.WriteInteger(QStringLiteral("screen"), QStringLiteral("x"), 5);
        ini.WriteInteger(QStringLiteral("SCREEN"), QStringLiteral("Y"), 6);
        ini.WriteString(QStringLiteral("HOST"), QStringLiteral("IP"), QStringLiteral("h"));
        QCOMPARE(ini.ToText(), QStringLiteral("; placement\n[SCREEN]\nx=5\nY=6\n\n[HOSTS]\nA=1.1.1.1:1\n\n"
                                              "[HOST]\nIP=h\n"));
    }

    // `Load` returns false for an absent file, and reads then give the defaults. Loading a folder
    // leaves nothing readable. `Save` does not create missing folders and returns false.
    void missingOrUnreadableFileReadsEmpty()
    {
        QTemporaryDir dir;
        TIniFile ini;
        QVERIFY(!ini.Load(dir.filePath(QStringLiteral("absent.ini"))));
        QCOMPARE(ini.ReadString(QStringLiteral("HOST"), QStringLiteral("IP"), QStringLiteral("d")),
                 QStringLiteral("d"));
        ini.Load(dir.path()); // a folder
        QCOMPARE(ini.ReadInteger(QStringLiteral("HOST"), QStringLiteral("PORT"), 3005), 3005);
        QVERIFY(!ini.Save(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
