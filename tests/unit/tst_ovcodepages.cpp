/*
 * Checks the conversions between QString and single-byte text in the Windows-1251 and CP866 code
 * pages. Every byte value must survive a decode and re-encode through each page. Listed characters
 * must map to given bytes in both directions, and characters a page lacks must become '?'. The
 * ANSI/OEM string pair is also checked, where the OEM string holds CP866 bytes read back as cp1251
 * characters. Data-driven slots take their rows from the matching _data function.
 */
#include "net/ovCodePages.h"

#include <QTest>

using namespace ovutil;

class TestOvCodePages : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void characters_data();
    void characters();
    void unmappableBecomesQuestionMark();
    void ansiOem_data();
    void ansiOem();
};

void TestOvCodePages::everyByteRoundTrips()
{
    // All 256 byte values in order. Any byte that a decoder maps to a character its encoder cannot
    // take back makes the comparison fail.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(ToCp1251(FromCp1251(all)), all);
    QCOMPARE(ToCp866(FromCp866(all)), all);
}

// clang-format off
void TestOvCodePages::characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cp1251");
    QTest::addColumn<QByteArray>("cp866");

    QTest::newRow("ascii") << "Az09 ~" << QByteArray("Az09 ~") << QByteArray("Az09 ~");
    QTest::newRow("capital A, small ya") << "Ая" << QByteArray("\xC0\xFF") << QByteArray("\x80\xEF");
    QTest::newRow("yo") << "Ёё" << QByteArray("\xA8\xB8") << QByteArray("\xF0\xF1");
    QTest::newRow("small r") << "р" << QByteArray("\xF0") << QByteArray("\xE0");
    QTest::newRow("numero sign") << "№" << QByteArray("\xB9") << QByteArray("\xFC");
    QTest::newRow("no-break space") << "\u00A0" << QByteArray("\xA0") << QByteArray("\xFF");
}
// clang-format on

void TestOvCodePages::characters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cp1251);
    QFETCH(QByteArray, cp866);
    // Each row is checked in all four directions, so every row must be an exact one-to-one pair in
    // both pages, not just encodable.
    QCOMPARE(ToCp1251(text), cp1251);
    QCOMPARE(ToCp866(text), cp866);
    QCOMPARE(FromCp1251(cp1251), text);
    QCOMPARE(FromCp866(cp866), text);
}

void TestOvCodePages::unmappableBecomesQuestionMark()
{
    // Five characters go in and five bytes come out. 'a' and the euro sign (expected as 0x88)
    // survive, and the other three become '?'. The emoji is a surrogate pair in UTF-16 but still
    // yields a single '?'.
    QCOMPARE(ToCp1251(QString::fromUtf8("a€─中😀")), QByteArray("a\x88??"
                                                               "?"));
    // CP866 has no euro sign but does have the box-drawing line, expected as 0xC4. Each of the
    // other unmappable characters gives one '?'.
    QCOMPARE(ToCp866(QString::fromUtf8("a€─中😀")), QByteArray("a?\xC4??"));
}

// clang-format off
void TestOvCodePages::ansiOem_data()
{
    QTest::addColumn<QString>("ansi");
    QTest::addColumn<QString>("oem");

    // The OEM text holds the ANSI characters of the OEM bytes: "А" is OEM 0x80, ANSI "Ђ".
    QTest::newRow("capital A") << "А" << "Ђ";
    QTest::newRow("small r is OEM 0xE0") << "р" << "а";
    QTest::newRow("ascii unchanged") << "Total: 10" << "Total: 10";
    QTest::newRow("word") << "Привет" << FromCp1251(QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2"));
}
// clang-format on

void TestOvCodePages::ansiOem()
{
    QFETCH(QString, ansi);
    QFETCH(QString, oem);
    // Both functions are checked from the same row, so for every row the conversion must be
    // reversible and OemToAnsiStr must give back the original text.
    QCOMPARE(AnsiToOemStr(ansi), oem);
    QCOMPARE(OemToAnsiStr(oem), ansi);
}

QTEST_APPLESS_MAIN(TestOvCodePages)
#include "tst_ovcodepages.moc"
