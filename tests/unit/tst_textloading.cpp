/*
 * Tests the text tables: byte decoding chosen by byte-order mark, line splitting, the key and text
 * rules of TTextTable, and the TextByKey fallbacks, then checks the shipped data files and the
 * source tree against them. Tests that use the global state write a file into a temporary folder,
 * point SetDataFolder at it and call UnloadTextTable, so the next TextByKey reads that file.
 * cleanup resets the folder, sets the language back to "ru" and drops the cached table after each
 * test function. The repository checks find the root from this file's compile-time path and read
 * data/Text and src when the tests run.
 */
#include "text/TextLoading.h"

#include "net/ovCodePages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Goes two directories up from the folder of this source file as given by __FILE__, so tests/unit
// leads to the repository root; the path keeps its "../.." and is not cleaned.
QString RepoRoot()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

// Writes each UTF-16 code unit as two bytes, high byte first when bigEndian, and adds no
// byte-order mark, so callers prepend it.
QByteArray Utf16(const QString &s, bool bigEndian)
{
    QByteArray out;
    for (QChar c : s) {
        // For 'К' (U+041A), hi is 0x04 and lo is 0x1A, so big-endian gives 04 1A and little-endian
        // gives 1A 04.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

// "key->text" for a found key, "key->" for a missing one; pairs joined by "|".
QString LookupAll(const TTextTable &table, const QStringList &keys)
{
    QStringList found;
    for (const QString &key : keys) {
        QString text;
        // A missing key and a key found with an empty text both print nothing after the arrow, so
        // the expected strings cannot tell them apart.
        found << key + QStringLiteral("->") + (table.Find(key, &text) ? text : QString());
    }
    return found.join(u'|');
}

} // namespace

// Each slot ending in _data fills QTest rows for the slot of the same name, which QFETCHes one row
// per run.
class TestTextLoading : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void decoding_data();
    void decoding();
    void lineEndings_data();
    void lineEndings();
    void tableRules_data();
    void tableRules();
    void textByKeyFallbacks_data();
    void textByKeyFallbacks();
    void missingFileGivesKeys();
    void fileIsReadOnceUntilUnloaded();
    void shippedTableHasBomAndReadableTexts();
    void everyKeyUsedInSourcesIsShipped();
    void englishTableHasEveryKey();
    void secondLanguageFallsBackToRussian();
    void noRussianLiteralsOutsideTheTables();

private:
    // One temporary folder is shared by every test in this object, so files written by one test,
    // such as strings_en.txt, stay there for later ones.
    QTemporaryDir FDir;
    void WriteStrings(const QByteArray &bytes);
};

// QTest calls this after each test function, so no test inherits another's data folder, language
// or cached table.
void TestTextLoading::cleanup()
{
    SetDataFolder(QString());
    SetTextLanguage(QStringLiteral("ru"));
    UnloadTextTable();
}

// Writes the bytes exactly as given, with no mark added, to Text/strings.txt, then points the data
// folder there. If the open fails, QVERIFY returns from this helper only, but the test is already
// marked as failed.
void TestTextLoading::WriteStrings(const QByteArray &bytes)
{
    QDir(FDir.path()).mkpath(QStringLiteral("Text"));
    QFile file(FDir.filePath(QStringLiteral("Text/strings.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    SetDataFolder(FDir.path());
    // The table is read once and kept, so without this a TextByKey call would still see the
    // previously loaded file.
    UnloadTextTable();
}

// clang-format off
void TestTextLoading::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Ё exists in Windows-1251, so this one sample can be encoded by every row below.
    const QString sample = QStringLiteral("Ключ=Ёлка");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample;
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE") + Utf16(sample, false) << sample;
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF") + Utf16(sample, true) << sample;
    // Bytes with no mark are read as Windows-1251, and ovutil::ToCp1251 produces exactly those
    // bytes.
    QTest::newRow("no bom is cp1251") << ovutil::ToCp1251(sample) << sample;
    // D0 9A is 'К' in UTF-8, but without a mark it is read as Windows-1251, where D0 is 'Р' and 9A
    // is 'љ', so UTF-8 is not detected by content.
    QTest::newRow("utf-8 without bom is cp1251") << QByteArray("\xD0\x9A") << QStringLiteral("Рљ");
    QTest::newRow("empty") << QByteArray() << QString();
}
// clang-format on

void TestTextLoading::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TTextTable::DecodeText(bytes), text);
}

// clang-format off
void TestTextLoading::lineEndings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // CRLF, LF and CR each end one line, and a final ending adds no empty last line:
    // "a=1\r\nb=2\r\n" gives two lines.
    QTest::newRow("crlf") << "a=1\r\nb=2\r\n" << QStringList{"a=1", "b=2"};
    QTest::newRow("lf") << "a=1\nb=2" << QStringList{"a=1", "b=2"};
    QTest::newRow("cr") << "a=1\rb=2\r" << QStringList{"a=1", "b=2"};
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    // LF followed by CR is two endings, not one reversed pair, so an empty line appears between
    // "a" and "b".
    QTest::newRow("lf cr is two endings") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty") << "" << QStringList{};
}
// clang-format on

void TestTextLoading::lineEndings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(TTextTable::SplitLines(text), lines);
}

// clang-format off
void TestTextLoading::tableRules_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    // The key ends at the first '=', so "a=b" is not a key and the text keeps the second '='.
    QTest::newRow("split at first =") << QStringList{"a=b=c"} << QStringList{"a", "a=b"} << "a->b=c|a=b->";
    QTest::newRow("blanks belong to key and text")
        << QStringList{" k = v "} << QStringList{" k ", "k", " k"} << " k -> v |k->| k->";
    QTest::newRow("latin case") << QStringList{"LoGiN=Войти"} << QStringList{"login", "LOGIN"} << "login->Войти|LOGIN->Войти";
    // Case folding also covers Cyrillic, including ё and Ё.
    QTest::newRow("cyrillic case") << QStringList{"Ключ=x", "ёж=y"} << QStringList{"КЛЮЧ", "ключ", "ЁЖ"}
                                    << "КЛЮЧ->x|ключ->x|ЁЖ->y";
    QTest::newRow("line without = has no text") << QStringList{"lonely"} << QStringList{"lonely"} << "lonely->";
    // An empty text after '=' is treated like a line with no '=' at all.
    QTest::newRow("empty text is no text") << QStringList{"k="} << QStringList{"k"} << "k->";
    QTest::newRow("empty key") << QStringList{"=v"} << QStringList{""} << "->v";
    // Keys that differ only in case are duplicates, and the first line in file order is kept.
    QTest::newRow("earliest duplicate wins") << QStringList{"Dup=first", "DUP=second", "dup=third"}
                                             << QStringList{"dup"} << "dup->first";
    // Lines starting with '#' or ';' are ordinary entries.
    QTest::newRow("no comment syntax") << QStringList{"#k=v", ";k=w"} << QStringList{"#k", ";k"} << "#k->v|;k->w";
    // The lines are deliberately unsorted, and the missing key "c" sits between the present ones,
    // so every lookup must still work.
    QTest::newRow("many keys stay searchable")
        << QStringList{"z=26", "m=13", "a=1", "b=2", "y=25"} << QStringList{"a", "b", "m", "y", "z", "c"}
        << "a->1|b->2|m->13|y->25|z->26|c->";
}
// clang-format on

void TestTextLoading::tableRules()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    // Built straight from lines, without any file, data folder or global table.
    TTextTable table;
    table.LoadFromLines(lines);
    QCOMPARE(LookupAll(table, keys), expected);
}

// clang-format off
void TestTextLoading::textByKeyFallbacks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");
    // The trailing space in the text survives loading.
    QTest::newRow("found") << "canntconnect" << "" << "Нет связи ";
    QTest::newRow("found ignores default") << "CANNTCONNECT" << "запасной" << "Нет связи ";
    QTest::newRow("caption key") << "::login" << "" << "Войти";
    QTest::newRow("missing caption shows key") << "::nosuch" << "" << "::nosuch";
    // Fallback order: the found text; otherwise a non-empty default; otherwise the key itself,
    // including keys that start with "::".
    QTest::newRow("missing with default") << "nosuch" << "Запасной текст" << "Запасной текст";
    QTest::newRow("no text uses default") << "notext" << "Запасной" << "Запасной";
    QTest::newRow("no text without default") << "notext" << "" << "notext";
}
// clang-format on

void TestTextLoading::textByKeyFallbacks()
{
    QFETCH(QString, key);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);
    // UTF-8 with a mark and CRLF endings; "notext" has no '=' and so stays in the table with no
    // text.
    WriteStrings(QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("canntconnect=Нет связи \r\n::login=Войти\r\nnotext\r\n").toUtf8());
    QCOMPARE(TextByKey(key, defaultText), expected);
}

void TestTextLoading::missingFileGivesKeys()
{
    // The folder does not exist, and the unload drops any table cached by an earlier test.
    SetDataFolder(FDir.filePath(QStringLiteral("nowhere")));
    UnloadTextTable();
    // With no file, every key behaves as missing: the key itself comes back, or the default when
    // one is given.
    QCOMPARE(TextByKey(QStringLiteral("canntconnect")), QStringLiteral("canntconnect"));
    QCOMPARE(TextByKey(QStringLiteral("::login")), QStringLiteral("::login"));
    QCOMPARE(TextByKey(QStringLiteral("errsave"), QStringLiteral("ошибка")), QStringLiteral("ошибка"));
}

void TestTextLoading::fileIsReadOnceUntilUnloaded()
{
    // No mark, so the text is read as Windows-1251, which leaves ASCII unchanged.
    WriteStrings("k=one");
    QCOMPARE(TextByKey(QStringLiteral("k")), QStringLiteral("one"));
    // Rewriting the file behind the cache: "one" is still returned until the unload, then "two" is
    // returned.
    QFile file(FDir.filePath(QStringLiteral("Text/strings.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("k=two");
    file.close();
    QCOMPARE(TextByKey(QStringLiteral("k")), QStringLiteral("one"));
    UnloadTextTable();
    QCOMPARE(TextByKey(QStringLiteral("k")), QStringLiteral("two"));
}

void TestTextLoading::shippedTableHasBomAndReadableTexts()
{
    // The shipped Russian table must start with a UTF-8 mark, hold more than 100 entries and
    // contain a few known keys.
    QFile file(RepoRoot() + QStringLiteral("/data/Text/strings.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    TTextTable table;
    table.LoadFromBytes(bytes);
    QVERIFY(table.Count() > 100);
    QString text;
    QVERIFY(table.Find(QStringLiteral("reconnect?"), &text));
    QVERIFY(table.Find(QStringLiteral("::TfHotelWelcome"), &text));
    QVERIFY(table.Find(QStringLiteral("savenosavecont"), &text));
    // text holds the result of the last Find, and that text must have exactly three parts
    // separated by ';'.
    QCOMPARE(text.split(u';').size(), 3);
}

// Every "::key" caption and every literal key asked for without a default in the sources has a text.
void TestTextLoading::everyKeyUsedInSourcesIsShipped()
{
    QFile file(RepoRoot() + QStringLiteral("/data/Text/strings.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    TTextTable table;
    table.LoadFromBytes(file.readAll());
    // Quoted literals starting with "::" and made of letters, digits, '_', '!' and '?'; the key is
    // in group 1.
    static const QRegularExpression caption(QStringLiteral("\"(::[A-Za-z0-9_!?]+)\""));
    // TextByKey("key") or TextByKey(QStringLiteral("key")), with nothing else inside.
    static const QRegularExpression asked(
        QStringLiteral("TextByKey\\(\\s*(?:\"([^\"]+)\"|QStringLiteral\\(\\s*\"([^\"]+)\"\\s*\\))\\s*\\)"));
    QStringList missing;
    QDirIterator it(RepoRoot() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile source(it.next());
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString code = QString::fromUtf8(source.readAll());
        // asked captures a plain literal in group 1 or a QStringLiteral in group 2; calls with a
        // default or a non-literal argument do not match, because a default already covers a
        // missing key.
        for (const auto &re : {caption, asked}) {
            for (const auto &m : re.globalMatch(code)) {
                const QString key = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                // Passing nullptr asks only whether the key exists.
                if (!table.Find(key, nullptr))
                    missing << QFileInfo(it.filePath()).fileName() + u':' + key;
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
}

// The English table beside the Russian one: every key translated, and no Russian left in a value.
void TestTextLoading::englishTableHasEveryKey()
{
    // UntranslatedKeys reads the tables under the data folder, so the folder must be the shipped
    // data for this check.
    SetDataFolder(RepoRoot() + QStringLiteral("/data"));
    const QStringList missing = UntranslatedKeys(QStringLiteral("en"));
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not translated: ") + missing.join(QStringLiteral(", "))));
    QFile file(RepoRoot() + QStringLiteral("/data/Text/strings_en.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The Cyrillic block, U+0400 to U+04FF.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    // Data, not language: the language box's own bilingual caption, a character the encoder refuses.
    static const QStringList data = {QStringLiteral("::language"), QStringLiteral("lockbadvalue")};
    QStringList russian;
    // The value is the part after the first '='; a line with no '=' has indexOf -1, so mid(0)
    // takes the whole line. section(u'=', 0, 0) is the key.
    for (const QString &line : TTextTable::SplitLines(TTextTable::DecodeText(bytes)))
        if (line.mid(line.indexOf(u'=') + 1).contains(cyrillic) && !data.contains(line.section(u'=', 0, 0)))
            russian << line;
    QVERIFY2(russian.isEmpty(), qPrintable(russian.join(u'\n')));
}

// A key the second language lacks is said in Russian rather than shown as a key.
void TestTextLoading::secondLanguageFallsBackToRussian()
{
    // The English file is written first; WriteStrings then sets the folder and unloads the table,
    // so both files are read together.
    QDir(FDir.path()).mkpath(QStringLiteral("Text"));
    QFile en(FDir.filePath(QStringLiteral("Text/strings_en.txt")));
    QVERIFY(en.open(QIODevice::WriteOnly));
    en.write("\xEF\xBB\xBFyes=Yes\n");
    en.close();
    WriteStrings(QStringLiteral("\uFEFFyes=Да\nno=Нет\n").toUtf8());
    // The language change alone is not enough, so the unload makes the next lookup load the
    // English table.
    SetTextLanguage(QStringLiteral("en"));
    UnloadTextTable();
    QCOMPARE(TextByKey(QStringLiteral("yes")), QStringLiteral("Yes"));
    // "no" is missing from the English table, so its Russian text is used instead of the key.
    QCOMPARE(TextByKey(QStringLiteral("no")), QStringLiteral("Нет"));
    QCOMPARE(UntranslatedKeys(QStringLiteral("en")), QStringList{QStringLiteral("no")});
    // An unknown code leaves the language as "ru".
    SetTextLanguage(QStringLiteral("xx")); // unknown: Russian
    QCOMPARE(TextLanguage(), QStringLiteral("ru"));
}

// What the program itself says comes from the text tables; Russian in a source literal is data only,
// each file here with its reason.
void TestTextLoading::noRussianLiteralsOutsideTheTables()
{
    // These relative paths are skipped entirely; the values only state why and are never read.
    static const QHash<QString, QString> data = {
        {QStringLiteral("src/reports/core/TFunctionsTable.cpp"),
         QStringLiteral("the script functions' catalogue")},
        {QStringLiteral("src/reports/core/TFunctionsWords.cpp"),
         QStringLiteral("sums written in Russian words")},
        {QStringLiteral("src/app/ovLoadLocalUserProfile.cpp"),
         QStringLiteral("style names kept in user profiles")},
        {QStringLiteral("src/scheduling/TSchedulerMonthsNavigator.cpp"),
         QStringLiteral("a sample to measure")},
        {QStringLiteral("src/reports/engine/PageRenderer.cpp"),
         QStringLiteral("words a check box reads as true")},
        {QStringLiteral("src/dataaccess/ovStrUtils.cpp"), QStringLiteral("letter ranges")},
        {QStringLiteral("src/admin/AdminUserEdit.cpp"), QStringLiteral("gender as the database stores it")},
        {QStringLiteral("src/shell/uAdvancedForm.cpp"),
         QStringLiteral("the base form's caption without a text table")},
        {QStringLiteral("src/shell/TabManagerSession.cpp"), QStringLiteral("a prefix of server data")},
        {QStringLiteral("src/shell/LoginPanel.cpp"), QStringLiteral("the language's own name")},
        {QStringLiteral("src/reports/engine/ReportExport.h"), QStringLiteral("a comment's example")},
        {QStringLiteral("src/reports/core/TMailPDF.cpp"),
         QStringLiteral("a caption prefix of older reports")},
    };
    // A double-quoted span on one line holding at least one Cyrillic letter.
    static const QRegularExpression literal(QStringLiteral("\"[^\"\\n]*[\\x{0400}-\\x{04FF}][^\"\\n]*\""));
    QStringList found;
    QDirIterator it(RepoRoot() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The iterator's paths start with the same RepoRoot string, so cutting that length plus
        // one separator leaves a path like "src/shell/LoginPanel.cpp", which is what the hash keys
        // hold.
        const QString relative = path.mid(RepoRoot().size() + 1);
        if (data.contains(relative))
            continue;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        int n = 0;
        // n counts lines from 1; CR left over from CRLF endings is removed by trimmed() in the
        // report.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            ++n;
            // Only lines whose first non-blank characters are "//" are skipped; a literal in a
            // trailing comment or inside a block comment is still reported.
            if (!line.trimmed().startsWith(QLatin1String("//")) && literal.match(line).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(n).arg(line.trimmed());
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_MAIN(TestTextLoading)
#include "tst_textloading.moc"
