// The report script function library: amounts and numbers in words, files by mask in a temporary
// folder, MD5, and the functions as a report script sees them.

#include "reports/core/TFunctions.h"
#include "reports/engine/ReportDefinition.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTexts.h"
#include "text/TextLoading.h"

#include <QtTest>

// initTestCase installs the library once for every test. The script tests reach the same functions
// by name through ReportScript.
class tst_ReportFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sumWord_data();
    void sumWord();
    void integerWord_data();
    void integerWord();
    void outOfRange_data();
    void outOfRange();
    void filesByMask();
    void moveStopsAtExistingTarget();
    void fileNames_data();
    void fileNames();
    void md5();
    void paramItemProperties_data();
    void paramItemProperties();
    void fromScript_data();
    void fromScript();

private:
    static QString touch(const QString &path, const QByteArray &content = "x");
};

void tst_ReportFunctions::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    TFunctions::Install();
}

void tst_ReportFunctions::sumWord_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    // Kopecks always take two digits. Word forms follow the last digits: 1 рубль, 2 рубля, 5
    // рублей, 11 to 19 always рублей, and 21.01 gives один рубль with 01 копейка.
    QTest::newRow("zero") << 0.0 << "Ноль рублей 00 копеек";
    QTest::newRow("kopecks only") << 0.05 << "Ноль рублей 05 копеек";
    QTest::newRow("one") << 1.0 << "Один рубль 00 копеек";
    QTest::newRow("two") << 2.02 << "Два рубля 02 копейки";
    QTest::newRow("five") << 5.0 << "Пять рублей 00 копеек";
    QTest::newRow("eleven") << 11.0 << "Одиннадцать рублей 00 копеек";
    QTest::newRow("fourteen") << 14.11 << "Четырнадцать рублей 11 копеек";
    QTest::newRow("nineteen") << 19.0 << "Девятнадцать рублей 00 копеек";
    QTest::newRow("twenty-one") << 21.01 << "Двадцать один рубль 01 копейка";
    QTest::newRow("thousand") << 1000.0 << "Одна тысяча рублей 00 копеек";
    QTest::newRow("with hundreds") << 1234.50 << "Одна тысяча двести тридцать четыре рубля 50 копеек";
    QTest::newRow("million") << 1000000.0 << "Один миллион рублей 00 копеек";
    QTest::newRow("two million") << 2000000.03 << "Два миллиона рублей 03 копейки";
    QTest::newRow("billion") << 1000000000.0 << "Один миллиард рублей 00 копеек";
    // 0.125 is 12.5 kopecks, rounded half to even to 12. In the next row the kopecks carry into
    // the roubles, giving 13 roubles 00.
    QTest::newRow("half to even") << 0.125 << "Ноль рублей 12 копеек";
    QTest::newRow("rounds into roubles") << 12.995 << "Тринадцать рублей 00 копеек";
    // The largest accepted amount is 2147483647, the int maximum; outOfRange shows 2147483648
    // rejected.
    QTest::newRow("largest") << 2147483647.0
                             << "Два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи "
                                "шестьсот сорок семь рублей 00 копеек";
}

void tst_ReportFunctions::sumWord()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(TFunctions::SumWord(amount), words);
}

void tst_ReportFunctions::integerWord_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("words");
    // Only zero is capitalised here. Thousands take the feminine одна and две (1000, 2001, 21000),
    // while the million row uses masculine один.
    QTest::newRow("zero") << qint64(0) << "Ноль";
    QTest::newRow("one") << qint64(1) << "один";
    QTest::newRow("two") << qint64(2) << "два";
    QTest::newRow("five") << qint64(5) << "пять";
    QTest::newRow("twelve") << qint64(12) << "двенадцать";
    QTest::newRow("twenty-one") << qint64(21) << "двадцать один";
    QTest::newRow("hundred ten") << qint64(110) << "сто десять";
    QTest::newRow("thousand") << qint64(1000) << "одна тысяча";
    QTest::newRow("two thousand one") << qint64(2001) << "две тысячи один";
    QTest::newRow("feminine thousands") << qint64(21000) << "двадцать одна тысяча";
    // 11000 takes тысяч because teens take that form.
    QTest::newRow("eleven thousand") << qint64(11000) << "одиннадцать тысяч";
    QTest::newRow("million") << qint64(1000000) << "один миллион";
}

void tst_ReportFunctions::integerWord()
{
    QFETCH(qint64, number);
    QFETCH(QString, words);
    QCOMPARE(TFunctions::IntegerWord(number), words);
}

void tst_ReportFunctions::outOfRange_data()
{
    QTest::addColumn<QString>("expression");
    // Goes through ReportScript rather than direct calls, because the error must carry the object
    // name and line given to compile.
    QTest::newRow("negative amount") << "SumWord(-1)";
    QTest::newRow("amount too large") << "SumWord(2147483648)";
    QTest::newRow("negative number") << "IntegerWord(-5)";
}

void tst_ReportFunctions::outOfRange()
{
    QFETCH(QString, expression);
    ovrep::ReportScript script;
    try {
        script.evaluate(script.compile(expression, QStringLiteral("Memo1"), 7));
        // Reached only if evaluate returns normally.
        QFAIL("no error");
    } catch (const ovrep::ReportError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Сумму нельзя записать словами")),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("Memo1, строка 7")));
    }
}

// Writes content and ignores an open failure. It returns the path so a call can sit inside an
// expression.
QString tst_ReportFunctions::touch(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

void tst_ReportFunctions::filesByMask()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Besides four plain files, the folder gets a hidden .txt and a directory named sub.txt. Both
    // match a mask but must be left out.
    for (const char *name : {"a.txt", "b.txt", "c.csv", "d.pdf"})
        touch(d + u'/' + QLatin1String(name));
    touch(d + QStringLiteral("/.hidden.txt"));
    QDir(d).mkdir(QStringLiteral("sub.txt"));
    // Text files first, then CSV; each line ends with CR LF; directories and hidden files are left out.
    const QStringList lines =
        TFunctions::ReadFilesByMask(d, QStringLiteral("*.txt;*.csv")).split(QStringLiteral("\r\n"));
    // Three names plus the empty piece after the final CR LF make four parts.
    QCOMPARE(lines.size(), 4);
    // The order within *.txt is not fixed, so it is compared as a set; the masks themselves are
    // followed in order.
    QCOMPARE(QSet<QString>(lines.begin(), lines.begin() + 2), (QSet<QString>{"a.txt", "b.txt"}));
    QCOMPARE(lines.at(2), QStringLiteral("c.csv"));
    QCOMPARE(lines.at(3), QString());
    // A missing folder yields an empty string rather than an error.
    QCOMPARE(TFunctions::ReadFilesByMask(d + QStringLiteral("/none"), QStringLiteral("*.txt")), QString());

    const QString target = d + QStringLiteral("/out");
    QDir(d).mkdir(QStringLiteral("out"));
    // The target already holds an a.txt with other content, so the copy must overwrite it.
    touch(target + QStringLiteral("/a.txt"), "old");
    // Backslashes as the original wrote them work as well as slashes.
    QVERIFY(TFunctions::CopyFilesByMask(QString(d).replace(u'/', u'\\') + QStringLiteral("\\*.txt"), target));
    QFile copied(target + QStringLiteral("/a.txt"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("x"));
    // Deleting reports success both with matches and with none.
    QVERIFY(TFunctions::DeleteFileByMask(d, QStringLiteral("*.txt;*.csv")));
    QVERIFY(TFunctions::DeleteFileByMask(d, QStringLiteral("*.none")));
    // Only d.pdf remains among the visible files. entryList without QDir::Hidden does not show
    // .hidden.txt either way.
    QCOMPARE(QDir(d).entryList(QDir::Files), QStringList{"d.pdf"});
    // The target is given with a trailing slash.
    QVERIFY(TFunctions::MoveFilesByMask(d + QStringLiteral("/*.pdf"), target + u'/'));
    QVERIFY(QFile::exists(target + QStringLiteral("/d.pdf")));

    const QString log = d + QStringLiteral("/log.txt");
    // Each call appends one line ending in CR LF, one byte per character, and the second call
    // keeps the first line.
    QVERIFY(TFunctions::WritelnSave(log, QStringLiteral("Строка")));
    QVERIFY(TFunctions::WritelnSave(log, QStringLiteral("Вторая")));
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("\xD1\xF2\xF0\xEE\xEA\xE0\r\n\xC2\xF2\xEE\xF0\xE0\xFF\r\n"));
}

void tst_ReportFunctions::moveStopsAtExistingTarget()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QDir(d).mkdir(QStringLiteral("out"));
    touch(d + QStringLiteral("/only.dat"));
    touch(d + QStringLiteral("/out/only.dat"), "keep");
    // The move fails when the target already holds a file of that name, and the source stays where
    // it was.
    QVERIFY(!TFunctions::MoveFilesByMask(d + QStringLiteral("/*.dat"), d + QStringLiteral("/out")));
    QVERIFY(QFile::exists(d + QStringLiteral("/only.dat")));
}

void tst_ReportFunctions::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("changed");
    QTest::newRow("windows") << "C:\\Export\\a.pdf"
                             << "a.pdf"
                             << "C:\\Export"
                             << "C:\\Export\\a.txt";
    QTest::newRow("drive root") << "C:\\a"
                                << "a"
                                << "C:\\"
                                << "C:\\a.txt";
    QTest::newRow("unix") << "/tmp/x/report.fr3"
                          << "report.fr3"
                          << "/tmp/x"
                          << "/tmp/x/report.txt";
    QTest::newRow("root") << "/a.b.c"
                          << "a.b.c"
                          << "/"
                          << "/a.b.txt";
    QTest::newRow("dot in folder") << "/d.x/file"
                                   << "file"
                                   << "/d.x"
                                   << "/d.x/file.txt";
}

void tst_ReportFunctions::fileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QFETCH(QString, changed);
    QCOMPARE(TFunctions::ExtractFileName(path), name);
    QCOMPARE(TFunctions::ExtractFileDir(path), dir);
    QCOMPARE(TFunctions::ChangeFileExt(path, QStringLiteral(".txt")), changed);
}

void tst_ReportFunctions::md5()
{
    QCOMPARE(TFunctions::MD5String(QStringLiteral("abc")),
             QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // The text's Windows-1251 bytes: "admin" and the Cyrillic "я" (0xFF).
    QCOMPARE(TFunctions::MD5String(QStringLiteral("я")),
             QString::fromLatin1(QCryptographicHash::hash("\xFF", QCryptographicHash::Md5).toHex()));
    QTemporaryDir dir;
    // touch writes "abc", so the file's digest equals the string digest above.
    const QString f = touch(dir.filePath(QStringLiteral("f.bin")), "abc");
    QCOMPARE(TFunctions::MD5File(f), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

void tst_ReportFunctions::paramItemProperties_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("AsString makes text") << "AsString" << QVariant(42) << "String" << QVariant("42");
    QTest::newRow("Text is AsString") << "Text" << QVariant(1.5) << "String" << QVariant("1.5");
    QTest::newRow("AsInteger") << "AsInteger" << QVariant(7) << "Integer" << QVariant(7);
    QTest::newRow("AsFloat") << "AsFloat" << QVariant(2.5) << "Float" << QVariant(2.5);
    QTest::newRow("AsCurrency") << "AsCurrency" << QVariant(9.99) << "Currency" << QVariant(9.99);
    QTest::newRow("AsBoolean") << "AsBoolean" << QVariant(true) << "Boolean" << QVariant(true);
    QTest::newRow("AsDate") << "AsDate" << QVariant(QDate(2024, 2, 1)) << "Date"
                            << QVariant(QDate(2024, 2, 1));
    QTest::newRow("AsDateTime") << "AsDateTime" << QVariant(QDateTime(QDate(2024, 2, 1), QTime(9, 30)))
                                << "DateTime" << QVariant(QDateTime(QDate(2024, 2, 1), QTime(9, 30)));
    QTest::newRow("Bound ignores writes") << "Bound" << QVariant(true) << "Integer" << QVariant(3);
}

void tst_ReportFunctions::paramItemProperties()
{
    QFETCH(QString, property);
    QFETCH(QVariant, written);
    QFETCH(QString, dataType);
    QFETCH(QVariant, stored);
    // Each row starts from an Integer item holding 3.
    ovrep::ReportParamItem item;
    item.dataType = QStringLiteral("Integer");
    item.value = 3;
    // An As... write sets both value and dataType, and Text behaves as AsString. Bound leaves the
    // item as it was.
    TFunctions::SetProp(item, property, written);
    QCOMPARE(item.dataType, dataType);
    QCOMPARE(item.value, stored);
    // Reading back gives the stored value, except Bound, which reads 0.
    QCOMPARE(TFunctions::GetProp(item, property), property == QLatin1String("Bound") ? QVariant(0) : stored);
    // After any write the item is not null.
    QCOMPARE(TFunctions::GetProp(item, QStringLiteral("IsNull")), QVariant(false));
    // A text reads as a date-time with the system's day.month.year settings.
    item.value = QStringLiteral("01.02.2024");
    QCOMPARE(TFunctions::GetProp(item, QStringLiteral("AsDateTime")),
             QVariant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))));
}

void tst_ReportFunctions::fromScript_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("sum in words") << "SumWord(1234.5)"
                                  << QVariant("Одна тысяча двести тридцать четыре рубля 50 копеек");
    QTest::newRow("number in words") << "IntegerWord(2001)" << QVariant("две тысячи один");
    // PadL pads '7' on the left with '0' to 3 characters, giving 007 after ОТЧЕТ.
    QTest::newRow("text function") << "Upper('отчет') + PadL('7', 3, '0')" << QVariant("ОТЧЕТ007");
    // 'a' occurs 3 times in 'banana' whatever the third argument, so the result is 3 + 3 = 6.
    QTest::newRow("occurs ignores N")
        << "Occurs('a', 'banana', 1) + Occurs('a', 'banana', 99)" << QVariant(6.0);
    // The empty field between the two commas is not counted, leaving a, b and c: 3.
    QTest::newRow("word count") << "WordCount('a,b,,c', ',;')" << QVariant(3.0);
    // Both functions return undefined, which compares as an empty QVariant.
    QTest::newRow("date group yields empty") << "DayOf(new Date())" << QVariant();
    QTest::newRow("registered without branch") << "GetFileSize('/etc/hostname')" << QVariant();
    QTest::newRow("md5") << "MD5String('abc')" << QVariant("900150983cd24fb0d6963f7d28e17f72");
    // Expects the same digest as the md5 row, so the buffer's raw bytes are hashed.
    QTest::newRow("md5 of a stream's bytes")
        << "MD5Stream(new Uint8Array([97, 98, 99]).buffer)" << QVariant("900150983cd24fb0d6963f7d28e17f72");
    // The script environment exposes none of Qt, require or XMLHttpRequest.
    QTest::newRow("no process object")
        << "typeof Qt + typeof require + typeof XMLHttpRequest" << QVariant("undefinedundefinedundefined");
}

void tst_ReportFunctions::fromScript()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, result);
    ovrep::ReportScript script;
    QCOMPARE(script.evaluate(script.compile(expression, QStringLiteral("Memo1"), 1)), result);
}

QTEST_MAIN(tst_ReportFunctions)
#include "tst_reportfunctions.moc"
