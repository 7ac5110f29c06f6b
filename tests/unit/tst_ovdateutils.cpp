/*
 * Tests the date helpers that convert between QDateTime and a day-number double, where day 0 is 30
 * December 1899 and the fraction is the time of day. Also covered are the compact yyyyMMdd text of
 * Dtos and StoD, parsing with TryStrToDate under the current date format, and the strings of
 * DateTimeToStr, StrNowStamp and StrNow. The date format is process-wide state. init saves it and
 * cleanup restores it, so a test that calls useFormat does not leak its format into the next one.
 */
#include "dataaccess/ovDateUtils.h"

#include <cmath>
#include <limits>
#include <QRegularExpression>
#include <QTest>

using namespace ovutil;

class TestOvDateUtils : public QObject
{
    Q_OBJECT

private:
    // Format settings captured before each test and put back after it.
    FormatSettings saved;

    // Only the date pattern varies between rows; the time pattern is fixed so strings with a time
    // stay predictable.
    static void useFormat(const QString &dateFormat)
    {
        setFormatSettings({dateFormat, QStringLiteral("HH:mm:ss")});
    }

private slots:
    void init() { saved = formatSettings(); }
    void cleanup() { setFormatSettings(saved); }

    void dayNumbers_data();
    void dayNumbers();
    void outOfRange_data();
    void outOfRange();
    void dtos_data();
    void dtos();
    void stoD_data();
    void stoD();
    void tryStrToDate_data();
    void tryStrToDate();
    void dateTimeToStrLeavesOutMidnight();
    void nowStamps();
};

// clang-format off
void TestOvDateUtils::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("number");

    QTest::newRow("day 0") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("day 2") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    // 29 February 2024 is day 45351, and 18:00 is 0.75 of a day, giving 45351.75.
    QTest::newRow("leap day evening") << QDateTime(QDate(2024, 2, 29), QTime(18, 0)) << 45351.75;
    QTest::newRow("time on day 0") << QDateTime(QDate(1899, 12, 30), QTime(6, 0)) << 0.25;
    // Before day 0 the fraction still runs forward from midnight.
    QTest::newRow("before day 0") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("first day") << QDateTime(QDate(1, 1, 1), QTime(0, 0)) << -693593.0;
    // Together with the previous row, these are the first and last days the conversions accept.
    QTest::newRow("last day") << QDateTime(QDate(9999, 12, 31), QTime(0, 0)) << 2958465.0;
}
// clang-format on

void TestOvDateUtils::dayNumbers()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, number);
    // Each row is checked both ways, and DayNumberToDate must drop the time part.
    QCOMPARE(DateTimeToDayNumber(dateTime), number);
    QCOMPARE(DayNumberToDateTime(number), dateTime);
    QCOMPARE(DayNumberToDate(number), dateTime.date());
}

// clang-format off
void TestOvDateUtils::outOfRange_data()
{
    QTest::addColumn<double>("number");
    // One past the last valid day number 2958465 and one before the first, -693593, so both ends
    // are tested exactly.
    QTest::newRow("after 9999") << 2958466.0;
    QTest::newRow("before year 1") << -693594.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}
// clang-format on

void TestOvDateUtils::outOfRange()
{
    QFETCH(double, number);
    QVERIFY(!DayNumberToDate(number).isValid());
    // A number with no valid date gives an empty string from Dtos instead of text.
    QCOMPARE(Dtos(number), QString());
}

// clang-format off
void TestOvDateUtils::dtos_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("leap day with time") << 45351.75 << "20240229";
    QTest::newRow("day 0") << 0.0 << "18991230";
    // Dtos keeps the calendar day and drops the time, even for negative numbers.
    QTest::newRow("before day 0") << -1.25 << "18991229";
    // 0.9999999999 of a day is under a microsecond short of midnight. Rounding to whole
    // milliseconds carries it into the next day, 1 March.
    QTest::newRow("rounds to the millisecond") << 45351.9999999999 << "20240301";
    // Years below 1000 are zero-padded to four digits.
    QTest::newRow("year below 1000") << -693593.0 << "00010101";
}
// clang-format on

void TestOvDateUtils::dtos()
{
    QFETCH(double, date);
    QFETCH(QString, expected);
    QCOMPARE(Dtos(date), expected);
}

// clang-format off
void TestOvDateUtils::stoD_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("s");
    QTest::addColumn<double>("expected");

    // The same yyyyMMdd text parses under dd.MM.yyyy but gives 0 under MM/dd/yyyy, so StoD's
    // result depends on the date format in effect. 0 is also its answer for every invalid input
    // below.
    QTest::newRow("day-month-year") << "dd.MM.yyyy" << "20240229" << 45351.0;
    QTest::newRow("round trip of Dtos") << "dd.MM.yyyy" << Dtos(2.0) << 2.0;
    // A year alone gives 0 under either format.
    QTest::newRow("year only") << "dd.MM.yyyy" << "2024" << 0.0;
    QTest::newRow("year only, other settings") << "MM/dd/yyyy" << "2024" << 0.0;
    QTest::newRow("other separator") << "MM/dd/yyyy" << "20240229" << 0.0;
    QTest::newRow("no leap day") << "dd.MM.yyyy" << "20230229" << 0.0;
    QTest::newRow("month 13") << "dd.MM.yyyy" << "20241301" << 0.0;
    QTest::newRow("letter") << "dd.MM.yyyy" << "2024022x" << 0.0;
    QTest::newRow("empty") << "dd.MM.yyyy" << "" << 0.0;
}
// clang-format on

void TestOvDateUtils::stoD()
{
    QFETCH(QString, format);
    QFETCH(QString, s);
    QFETCH(double, expected);
    useFormat(format);
    QCOMPARE(StoD(s), expected);
}

// clang-format off
void TestOvDateUtils::tryStrToDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    QTest::newRow("month first") << "MM/dd/yyyy" << "02/29/2024" << true << 45351.0;
    QTest::newRow("year first") << "yyyy-MM-dd" << "2024-02-29" << true << 45351.0;
    // Surrounding blanks are ignored and one-digit day and month are accepted: 1 February 2024 is
    // 28 days before 45351, so 45323.
    QTest::newRow("short numbers, blanks") << "dd.MM.yyyy" << " 1.2.2024 " << true << 45323.0;
    // A two-digit year 24 is read as 2024 here.
    QTest::newRow("two-digit year") << "dd.MM.yyyy" << "29.02.24" << true << 45351.0;
    QTest::newRow("wrong separator") << "dd.MM.yyyy" << "29/02/2024" << false << 0.0;
    // Anything after the date, even a valid time, makes parsing fail.
    QTest::newRow("trailing time") << "dd.MM.yyyy" << "29.02.2024 10:00" << false << 0.0;
    // Each part must be in range on its own, and the whole date must also exist; April has 30
    // days.
    QTest::newRow("31 April") << "dd.MM.yyyy" << "31.04.2024" << false << 0.0;
    QTest::newRow("empty part") << "dd.MM.yyyy" << "..2024" << false << 0.0;
    QTest::newRow("four parts") << "dd.MM.yyyy" << "1.2.3.4" << false << 0.0;
}
// clang-format on

void TestOvDateUtils::tryStrToDate()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    useFormat(format);
    TDateTime result = -1;
    QCOMPARE(TryStrToDate(text, result), ok);
    if (ok)
        QCOMPARE(result, expected);
}

void TestOvDateUtils::dateTimeToStrLeavesOutMidnight()
{
    useFormat("dd.MM.yyyy");
    // Only an exact midnight drops the time. One millisecond past it still prints 00:00:00, since
    // seconds are the finest unit shown.
    QCOMPARE(DateTimeToStr(QDateTime(QDate(2024, 2, 29), QTime(18, 5, 9))), QString("29.02.2024 18:05:09"));
    QCOMPARE(DateTimeToStr(QDateTime(QDate(2024, 2, 29), QTime(0, 0))), QString("29.02.2024"));
    QCOMPARE(DateTimeToStr(QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 1))), QString("29.02.2024 00:00:00"));
}

void TestOvDateUtils::nowStamps()
{
    // The stamp is day, month and four-digit year, an underscore, then hours, minutes and seconds,
    // all zero-padded, as this fixed time shows.
    QCOMPARE(StrNowStamp(QDateTime(QDate(2024, 2, 9), QTime(20, 5, 3))), QString("09022024_200503"));
    // Without an argument the current time is used, so only the shape is checked.
    QVERIFY(QRegularExpression("^\\d{8}_\\d{6}$").match(StrNowStamp()).hasMatch());
    useFormat("dd.MM.yyyy");
    // StrNow follows the dd.MM.yyyy format set just above. The time part is optional because
    // DateTimeToStr leaves it out at an exact midnight.
    QVERIFY(
        QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$").match(StrNow()).hasMatch());
}

QTEST_APPLESS_MAIN(TestOvDateUtils)
#include "tst_ovdateutils.moc"
