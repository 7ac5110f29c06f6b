// The value core: a filter's "=" and Locate must find the same rows for the same cells, and index
// order and ranges must follow the same exact comparison.

#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovNumberFormat.h"
#include "dataaccess/ovParams.h"
#include "dataaccess/ovValue.h"
#include "dataaccess/TovFilterExpression.h"
#include "net/WireError.h"

#include <QtTest>

using ovnet::FieldType;
using ovnet::OvDecimal;
using ovnet::WireColumn;

namespace
{
// Builds a decimal cell from a count of units and a scale, so dec(125, 1) is 12.5, as
// decimalTextAndCompare shows.
QVariant dec(qint64 units, int scale)
{
    return QVariant::fromValue(OvDecimal{units, scale});
}

// ID, DEC NUMERIC(18,4), BIG BIGINT, DAY DATE, TS TIMESTAMP; row 3 is all NULL.
void fill(TovMemTable &t)
{
    t.CreateTable({WireColumn{QStringLiteral("ID"), FieldType::Integer, 8, 0, {}, {}},
                   WireColumn{QStringLiteral("DEC"), FieldType::Decimal, 8, 4, {}, {}},
                   WireColumn{QStringLiteral("BIG"), FieldType::Integer, 8, 0, {}, {}},
                   WireColumn{QStringLiteral("DAY"), FieldType::Date, 4, 0, {}, {}},
                   WireColumn{QStringLiteral("TS"), FieldType::Timestamp, 8, 0, {}, {}}});
    // Rows 1 and 2 differ by one in DEC's 18th digit, by 2^53 against 2^53 + 1 in BIG, and by one
    // second in TS, so a comparison through double, or one that drops seconds, would merge them;
    // row 4 holds the smallest non-NULL value of every column but ID.
    const QDate leap(2024, 2, 29);
    const QList<QVariantList> rows = {
        {1, dec(123456789012345678, 4), qlonglong(9007199254740992), leap, QDateTime(leap, QTime(10, 0))},
        {2, dec(123456789012345679, 4), qlonglong(9007199254740993), leap.addDays(1),
         QDateTime(leap, QTime(10, 0, 1))},
        {3, QVariant(), QVariant(), QVariant(), QVariant()},
        {4, dec(1, 4), qlonglong(-9007199254740993), QDate(1899, 12, 30), QDateTime(leap, QTime(9, 59))},
    };
    // Cells are set by column position in CreateTable order, and each row is posted before the
    // next Append.
    for (const QVariantList &r : rows) {
        t.Append();
        for (int c = 0; c < r.size(); ++c)
            t.Fields(c)->SetValue(r[c]);
        t.Post();
    }
}

// Walks from First to Eof, so it lists the IDs of only the rows, in the order, left by the current
// filter, index or range.
QList<int> ids(TovMemTable &t)
{
    QList<int> out;
    for (t.First(); !t.Eof(); t.Next())
        out << int(t.FieldByName(QStringLiteral("ID")).AsInteger());
    return out;
}
} // namespace

class tst_OvValue : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void oneErrorKindForTheDataLayer();
    void filterAndLocateAgree_data();
    void filterAndLocateAgree();
    void indexOrderAndRangeAreExact();
    void decimalTextAndCompare_data();
    void decimalTextAndCompare();
};

void tst_OvValue::filterAndLocateAgree_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("probe");   // what Locate is given
    QTest::addColumn<QString>("literal");  // the same value written in the filter
    QTest::addColumn<QList<int>>("found"); // rows with that value

    QTest::newRow("decimal, last digit")
        << "DEC" << dec(123456789012345679, 4) << "12345678901234.5679" << QList<int>{2};
    // This is 0.0001 at scale 7, and the literal carries a trailing zero; both still equal row 4's
    // value at scale 4, so scale plays no part in equality.
    QTest::newRow("decimal, other scale") << "DEC" << dec(1000, 7) << "0.00010" << QList<int>{4};
    // Text with a decimal comma is read as the same number by Locate and, quoted, by the filter.
    QTest::newRow("decimal, comma text") << "DEC" << QVariant(QStringLiteral("12345678901234,5678"))
                                         << "'12345678901234,5678'" << QList<int>{1};
    QTest::newRow("decimal, no such value") << "DEC" << dec(1, 0) << "1" << QList<int>{};
    // Row 3's NULL must match neither a probe of 0 nor the literal 0.
    QTest::newRow("decimal, NULL is not zero") << "DEC" << QVariant(0) << "0" << QList<int>{};
    QTest::newRow("bigint beyond 2^53")
        << "BIG" << QVariant(qlonglong(9007199254740993)) << "9007199254740993" << QList<int>{2};
    // 9007199254740993.0 as a decimal must still equal the integer 2^53 + 1 exactly.
    QTest::newRow("bigint against a decimal")
        << "BIG" << dec(90071992547409930, 1) << "9007199254740993.0" << QList<int>{2};
    QTest::newRow("bigint against text")
        << "BIG" << QVariant(QStringLiteral("-9007199254740993")) << "'-9007199254740993'" << QList<int>{4};
    // Filter dates are written day.month.year; row 1 holds the leap day itself.
    QTest::newRow("date") << "DAY" << QVariant(QDate(2024, 2, 29)) << "'29.02.2024'" << QList<int>{1};
    QTest::newRow("date as iso text")
        << "DAY" << QVariant(QStringLiteral("2024-03-01")) << "'2024-03-01'" << QList<int>{2};
    QTest::newRow("day zero") << "DAY" << QVariant(QDate(1899, 12, 30)) << "'30.12.1899'" << QList<int>{4};
    QTest::newRow("timestamp to the second")
        << "TS" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 0, 1))) << "'29.02.2024 10:00:01'"
        << QList<int>{2};
    QTest::newRow("timestamp as text")
        << "TS" << QVariant(QStringLiteral("2024-02-29 09:59")) << "'2024-02-29 09:59'" << QList<int>{4};
}

void tst_OvValue::filterAndLocateAgree()
{
    QFETCH(QString, field);
    QFETCH(QVariant, probe);
    QFETCH(QString, literal);
    QFETCH(QList<int>, found);
    TovMemTable t;
    fill(t);
    // Locate runs first, on the unfiltered table, and reports whether any row matched.
    QCOMPARE(t.Locate(field, {probe}), !found.isEmpty());
    if (!found.isEmpty())
        QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), found.first());
    t.SetFilter(field + QStringLiteral(" = ") + literal);
    t.SetFiltered(true);
    QCOMPARE(ids(t), found);
}

void tst_OvValue::indexOrderAndRangeAreExact()
{
    TovMemTable t;
    fill(t);
    t.SetIndexFieldNames(QStringLiteral("DEC"));
    QCOMPARE(ids(t), QList<int>({3, 4, 1, 2})); // NULL first, then by exact value
    // With both range ends at row 2's value, row 1 stays out although it differs only in the last
    // digit.
    t.SetRange({dec(123456789012345679, 4)}, {dec(123456789012345679, 4)});
    QCOMPARE(ids(t), QList<int>{2});
    t.SetIndexFieldNames(QStringLiteral("BIG"));
    // The same check for BIG, where 2^53 + 1 must not collapse onto row 1's 2^53.
    t.SetRange({QVariant(qlonglong(9007199254740993))}, {QVariant(qlonglong(9007199254740993))});
    QCOMPARE(ids(t), QList<int>{2});
    t.CancelRange();
    // This sort leaves BIG descending with NULL last, and clearing the index names afterwards does
    // not undo it.
    t.SortOn(QStringLiteral("BIG"), false, true);
    t.SetIndexFieldNames(QString());
    QCOMPARE(ids(t), QList<int>({2, 1, 4, 3}));
}

void tst_OvValue::decimalTextAndCompare_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("other");
    QTest::addColumn<int>("order"); // compare(text as decimal, other)
    QTest::newRow("comma separator") << "12,50" << dec(125, 1) << 0;
    // The small negative value is not rounded to zero; it sorts below it.
    QTest::newRow("point separator") << "-0.0001" << dec(0, 0) << -1;
    // The text is 999999999999999999 units at scale 4, one above the other value.
    QTest::newRow("last of eighteen digits") << "99999999999999.9999" << dec(999999999999999998, 4) << 1;
    // 2^53 + 1 against 2^53, two values that double arithmetic would call equal.
    QTest::newRow("against an integer") << "9007199254740993" << QVariant(qlonglong(9007199254740992)) << 1;
}

// Each case is checked three ways: the parsed decimal, the raw text as a cell, and the swapped
// operands, which must give the negated order.
void tst_OvValue::decimalTextAndCompare()
{
    QFETCH(QString, text);
    QFETCH(QVariant, other);
    QFETCH(int, order);
    const auto d = OvDecimal::fromString(text);
    QVERIFY(d.has_value());
    QCOMPARE(ovvalue::compare(QVariant::fromValue(*d), other), order);
    QCOMPARE(ovvalue::compare(QVariant(text), other), order); // the same text as a cell
    QCOMPARE(ovvalue::compare(other, QVariant::fromValue(*d)), -order);
}

// Fields, parameters, conversions, filters and the transport all raise the one base (with the
// data layer's own kind for the first four), so a caller needs one catch.
void tst_OvValue::oneErrorKindForTheDataLayer()
{
    TovParams params;
    params.ParseSQL(QStringLiteral("select * from T where ID = :ID"));
    // ParamByName on a name the parsed SQL lacks throws, like FieldByName on a missing field
    // below.
    QVERIFY_THROWS_EXCEPTION(TovDataError, params.ParamByName(QStringLiteral("NAME")));
    TovMemTable table;
    ovnet::WireColumn id;
    id.name = QStringLiteral("ID");
    id.type = ovnet::FieldType::Integer;
    table.CreateTable({id});
    QVERIFY_THROWS_EXCEPTION(TovDataError, table.FieldByName(QStringLiteral("NAME")));
    QVERIFY_THROWS_EXCEPTION(TovDataError, ovvalue::toInteger(QStringLiteral("abc")));
    // A filter that ends after = does not parse, so its constructor throws.
    QVERIFY_THROWS_EXCEPTION(TovDataError, TovFilterExpression(QStringLiteral("ID = ")));
    // The transport's WireError is caught through the OvError base and keeps the engine's error
    // code.
    try {
        throw ovnet::WireError(QStringLiteral("lock conflict on no wait transaction"), -901);
    } catch (const ovnet::OvError &error) {
        QCOMPARE(error.engineCode(), -901);
    }
}

void tst_OvValue::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The expected texts put a no-break space between digit groups and a comma before the
    // decimals.
    const QString nb(QChar(0xA0));
    QTest::newRow("money") << ",0.00" << 1234567.891 << "1" + nb + "234" + nb + "567,89";
    QTest::newRow("money, negative") << ",0.00" << -5.5 << "-5,50";
    // The # places are optional: 1234.5 keeps one decimal, 2.0 keeps none, and 0.12349 rounds to
    // three.
    QTest::newRow("up to three decimals") << ",0.###" << 1234.5 << "1" + nb + "234,5";
    QTest::newRow("up to three, whole") << ",0.###" << 2.0 << "2";
    QTest::newRow("up to three, rounded") << ",0.###" << 0.12349 << "0,123";
    // The sections are positive, negative and zero; the zero section # prints nothing for 0, and
    // the negative one supplies its own minus.
    QTest::newRow("three sections, zero") << ",0;-,0;#" << 0.0 << "";
    QTest::newRow("three sections, negative") << ",0;-,0;#" << -1500.0 << "-1" + nb + "500";
    // Without a comma there is no grouping, and 1234.56 rounds to one decimal.
    QTest::newRow("no groups") << "0.0" << 1234.56 << "1234,6";
}

void tst_OvValue::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QTEST(FormatFloat(format, value), "text");
}

QTEST_MAIN(tst_OvValue)
#include "tst_ovvalue.moc"
