/*
 * Checks the system helpers with Qt Test: DPI scaling of pixel sizes, turning a version string
 * into four numbers, the built version string, and the SQL type name of a wire column. Each _data
 * table feeds rows to its slot, which fetches them by column name and compares the result of one
 * call.
 */
#include "dataaccess/ovSysUtils.h"

#include <QTest>

using namespace ovutil;
using ovnet::FieldType;

class TestOvSysUtils : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a ppi set by scaleByDpi does not carry into later tests.
    void cleanup() { setScreenPixelsPerInch(96); }

    void scaleByDpi_data();
    void scaleByDpi();
    void fileVersion_data();
    void fileVersion();
    void buildVersion();
    void fieldTypeName_data();
    void fieldTypeName();
};

// clang-format off
void TestOvSysUtils::scaleByDpi_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("expected");

    QTest::newRow("96 dpi unchanged") << 96 << 22 << 22;
    // 22 * 120 / 96 = 27.5, and the fraction is dropped.
    QTest::newRow("120 dpi truncated") << 120 << 22 << 27;
    QTest::newRow("144 dpi") << 144 << 250 << 375;
    // -3 * 120 / 96 = -3.75, which truncates toward zero.
    QTest::newRow("negative truncates to zero") << 120 << -3 << -3;
    // 1e9 * 192 overflows int, but the result 2e9 fits, so the product must be formed in a wider
    // type.
    QTest::newRow("no intermediate overflow") << 192 << 1000000000 << 2000000000;
}
// clang-format on

void TestOvSysUtils::scaleByDpi()
{
    QFETCH(int, ppi);
    QFETCH(int, a);
    QFETCH(int, expected);
    setScreenPixelsPerInch(ppi);
    QCOMPARE(ScaleByDpi(a), expected);
}

// clang-format off
void TestOvSysUtils::fileVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three numbers") << "0.1.0" << "0.1.0.0";
    QTest::newRow("four numbers") << "1.2.3.4" << "1.2.3.4";
    // Parts are read as numbers, and missing ones are padded with 0 up to four.
    QTest::newRow("leading zeros") << "01.002" << "1.2.0.0";
    QTest::newRow("16-bit limit") << "65535.0.0.1" << "65535.0.0.1";
    // A part above 65535, a fifth part, non-digits or an empty part make the whole result the
    // fixed text v1.4.
    QTest::newRow("over 16 bits") << "65536.0" << "v1.4";
    QTest::newRow("five numbers") << "1.2.3.4.5" << "v1.4";
    QTest::newRow("not a number") << "1.x" << "v1.4";
    QTest::newRow("empty part") << "1..2" << "v1.4";
    QTest::newRow("empty") << "" << "v1.4";
}
// clang-format on

void TestOvSysUtils::fileVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, expected);
    QCOMPARE(FormatFileVersion(version), expected);
}

void TestOvSysUtils::buildVersion()
{
    const QString version = GetFileVersionStr();
    // The result has four parts and starts with the version macro's value.
    QCOMPARE(version.split('.').size(), 4);
    QVERIFY2(version.startsWith(ORVANTA_VERSION), qPrintable(version));
}

// clang-format off
void TestOvSysUtils::fieldTypeName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");

    // Integer maps by byte size: 2 to Smallint, 4 to Integer, 8 to Numeric.
    QTest::newRow("smallint") << int(FieldType::Integer) << 2 << "Smallint";
    QTest::newRow("integer") << int(FieldType::Integer) << 4 << "Integer";
    QTest::newRow("bigint") << int(FieldType::Integer) << 8 << "Numeric";
    QTest::newRow("double") << int(FieldType::Double) << 8 << "Real";
    QTest::newRow("numeric") << int(FieldType::Decimal) << 8 << "Numeric";
    QTest::newRow("varchar") << int(FieldType::Text) << 30 << "Char(30)";
    QTest::newRow("date") << int(FieldType::Date) << 4 << "Date";
    QTest::newRow("timestamp") << int(FieldType::Timestamp) << 8 << "DateTime";
    QTest::newRow("text blob") << int(FieldType::Memo) << 8 << "Blob";
    QTest::newRow("binary blob") << int(FieldType::Blob) << 8 << "Blob";
    // Time, Boolean and Bytes have no name here and give Unknown.
    QTest::newRow("time") << int(FieldType::Time) << 4 << "Unknown";
    QTest::newRow("boolean") << int(FieldType::Boolean) << 1 << "Unknown";
    QTest::newRow("octets") << int(FieldType::Bytes) << 16 << "Unknown";
}
// clang-format on

void TestOvSysUtils::fieldTypeName()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, expected);
    ovnet::WireColumn column;
    column.name = "F";
    // The enum travels through the table as int and is cast back here.
    column.type = FieldType(type);
    column.size = size;
    QCOMPARE(FieldTypeName(column), expected);
}

QTEST_APPLESS_MAIN(TestOvSysUtils)
#include "tst_ovsysutils.moc"
