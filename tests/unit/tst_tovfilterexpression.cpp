/*
 * Tests TovFilterExpression, which evaluates SQL-like condition text against one row of QVariant
 * cells. Each case parses in the constructor, which throws TovFilterError on bad text, then calls
 * bind with a name-to-index callback, which throws for unknown names, then calls matches on a row.
 * kColumns and sampleRow give one fixed row whose cells cover the types that drivers deliver. The
 * cases cover precedence, operators, number, string, date and bool comparison, NULL, LIKE, the
 * case-insensitive flag, error positions and a 100000-row run.
 */
#include "dataaccess/TovFilterExpression.h"
#include "net/OvDecimal.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <QTime>

using ovnet::OvDecimal;

namespace
{

// The index of each name is the index of its cell in sampleRow; "Field Name" contains a space and
// so can only be written in brackets.
const QStringList kColumns = {"IDMODULE", "IDTASK",  "IDFUNCTION", "CODE",    "NAME",     "PRICE",
                              "RATE",     "NOTE",    "DAYSTART",   "CHECKIN", "TIMEOF",   "ISACTIVE",
                              "DATA",     "NUMTEXT", "Field Name", "FIO",     "ISCLOSED", "EMPTYTEXT"};

// A linear search that ignores case and returns -1 for an unknown name, which bind rejects as
// shown in unknownFieldIsNamed.
int columnOf(const QString &name)
{
    for (int i = 0; i < kColumns.size(); ++i)
        if (kColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One cell per kColumns entry, in the same order, each of a different type.
QVariantList sampleRow()
{
    return {qlonglong(1),
            qlonglong(777),
            6, // int cell, as some drivers deliver
            QString("X"),
            QString("O'Brien & Co"),
            QVariant::fromValue(OvDecimal{12345, 2}), // 123.45
            0.1,
            QVariant(), // NULL
            QDate(2024, 2, 1),
            QDateTime(QDate(2024, 2, 1), QTime(14, 30)),
            QTime(10, 15),
            true,
            QByteArray("abc"),
            QString("42"),
            QString("v"),
            QString("Иванов"),
            false,
            QString("")};
}

} // namespace

class TestFilterExpression : public QObject
{
    Q_OBJECT

private slots:
    void matchesRow_data();
    void matchesRow();
    void caseInsensitiveFlag_data();
    void caseInsensitiveFlag();
    void nullCells();
    void badExpression_data();
    void badExpression();
    void unknownFieldIsNamed();
    void unboundUseIsRejected();
    void emptyTextMatchesAll();
    void hundredThousandRows();
};

void TestFilterExpression::matchesRow_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("expected");

    // Texts the system builds itself.
    QTest::newRow("rights check") << "IDMODULE = 1 and  IDTASK = 777 AND IDFUNCTION = 6" << true;
    // The int cell 6 is compared with the literal 7 as numbers, even though the other id cells are
    // qlonglong.
    QTest::newRow("rights check, other function")
        << "IDMODULE = 1 and  IDTASK = 777 AND IDFUNCTION = 7" << false;
    QTest::newRow("code") << "CODE = 'X'" << true;
    // The tokenizer splits "=777" without a space, and IdTask matches IDTASK through columnOf.
    QTest::newRow("no space before number") << "CODE = 'X' and IdTask =777" << true;
    // Upper turns "O'Brien & Co" into "O'BRIEN & CO", which fits the pattern; the raw field in the
    // next row does not, because LIKE is case-sensitive.
    QTest::newRow("local search") << "Upper(NAME) like 'O''BRIEN%'" << true;
    QTest::newRow("local search, raw field") << "NAME like 'O''BRIEN%'" << false;

    // Precedence and grouping: NOT > AND > OR.
    QTest::newRow("and before or") << "IDMODULE = 2 and IDTASK = 1 or CODE = 'X'" << true;
    // Without parentheses the previous row reads (false and false) or true; here the group is
    // true, but false and true is false.
    QTest::newRow("or inside parens") << "IDMODULE = 2 and (IDTASK = 1 or CODE = 'X')" << false;
    // not covers only IDMODULE = 2, so the condition is true and true.
    QTest::newRow("not binds to one term") << "not IDMODULE = 2 and CODE = 'X'" << true;
    QTest::newRow("not over group") << "NOT (IDMODULE = 1 OR CODE = 'Y')" << false;
    QTest::newRow("double not") << "not not CODE = 'X'" << true;

    // Operators.
    QTest::newRow("<>") << "IDTASK <> 776" << true;
    QTest::newRow("!=") << "IDTASK != 777" << false;
    QTest::newRow("<") << "IDTASK < 777" << false;
    QTest::newRow("<=") << "IDTASK <= 777" << true;
    QTest::newRow(">") << "IDTASK > 776.5" << true;
    // The exponent form is accepted: 777 >= 1000 is false.
    QTest::newRow(">=") << "IDTASK >= 1e3" << false;
    QTest::newRow("literal on the left") << "777 = IDTASK" << true;
    QTest::newRow("negative literal") << "IDTASK > -5" << true;
    QTest::newRow("field against field") << "IDFUNCTION < IDTASK" << true;

    // Numbers across cell types.
    QTest::newRow("decimal exact") << "PRICE = 123.45" << true;
    // The PRICE cell is 12345 at scale 2, which is 123.45, so extra trailing zeros in the literal
    // still compare equal.
    QTest::newRow("decimal, trailing zero") << "PRICE = 123.450" << true;
    // A literal that differs only after the seventh decimal place does not equal the decimal cell.
    QTest::newRow("decimal vs close double") << "PRICE = 123.4500001" << false;
    QTest::newRow("decimal vs integer") << "PRICE > 123" << true;
    QTest::newRow("double cell") << "RATE = 0.1" << true;
    // Numeric text compares as a number on either side: "42" < 100 is true, while a text order of
    // "42" and "100" would give false.
    QTest::newRow("numeric string literal") << "IDTASK = '777'" << true;
    QTest::newRow("numeric string cell") << "NUMTEXT = 42.0" << true;
    QTest::newRow("numeric string cell ordered") << "NUMTEXT < 100" << true;
    // "X" is not a number, so both = and <> are false, the same way a NULL cell behaves.
    QTest::newRow("non-numeric string vs number") << "CODE = 0" << false;
    QTest::newRow("non-numeric string vs number, <>") << "CODE <> 0" << false;

    // Strings.
    QTest::newRow("case-sensitive by default") << "CODE = 'x'" << false;
    // "X" lies between "W" and "Y" in string order.
    QTest::newRow("string order") << "CODE > 'W' and CODE < 'Y'" << true;
    // A doubled quote inside a literal stands for one quote.
    QTest::newRow("quote inside literal") << "NAME = 'O''Brien & Co'" << true;
    QTest::newRow("Upper of non-ASCII") << "Upper(FIO) = 'ИВАНОВ'" << true;
    QTest::newRow("Lower of field") << "Lower(CODE) = 'x'" << true;
    // A function may also wrap a literal on the right-hand side.
    QTest::newRow("Upper of literal") << "CODE = Upper('x')" << true;
    // An empty string is a value, not NULL.
    QTest::newRow("empty string is not NULL") << "EMPTYTEXT = ''" << true;

    // LIKE.
    QTest::newRow("like %") << "NAME like '%Co'" << true;
    // '%' matches any run of characters, '_' exactly one, and the pattern must cover the whole
    // value.
    QTest::newRow("like _") << "CODE like '_'" << true;
    QTest::newRow("like _ needs exactly one") << "CODE like '__'" << false;
    QTest::newRow("like middle %") << "NAME like 'O%&%o'" << true;
    QTest::newRow("like backtracks") << "FIO like '%ов'" << true;
    QTest::newRow("like is whole-value") << "NAME like 'Brien'" << false;
    QTest::newRow("not like") << "NAME not like 'X%'" << true;
    // A number cell is matched as its text, so 777 fits '77%'.
    QTest::newRow("like on a number") << "IDTASK like '77%'" << true;
    QTest::newRow("like lower") << "Lower(NAME) like 'o''b%'" << true;

    // Dates and times.
    QTest::newRow("date dd.mm.yyyy") << "DAYSTART = '01.02.2024'" << true;
    // Both dd.mm.yyyy and yyyy-mm-dd are read, and single-digit day and month such as '2.2.2024'
    // also work.
    QTest::newRow("date yyyy-mm-dd") << "DAYSTART = '2024-02-01'" << true;
    QTest::newRow("date order") << "DAYSTART > '31.01.2024' and DAYSTART < '2.2.2024'" << true;
    // 14:30 on 1 February comes after the plain date 01.02.2024, both against a text date and
    // against the DAYSTART cell.
    QTest::newRow("datetime vs date") << "CHECKIN > '01.02.2024'" << true;
    QTest::newRow("datetime vs datetime text") << "CHECKIN = '2024-02-01 14:30'" << true;
    QTest::newRow("datetime vs date field") << "CHECKIN > DAYSTART" << true;
    // 31 February is not a date, so the comparison is false rather than an error.
    QTest::newRow("bad date text") << "DAYSTART = '31.02.2024'" << false;
    // '10:15' without seconds is read as 10:15:00, so the cell lies in [10:15, 10:15:01).
    QTest::newRow("time") << "TIMEOF < '10:15:01' and TIMEOF >= '10:15'" << true;
    // A date compared with a number is false, not an error.
    QTest::newRow("date vs number") << "DAYSTART > 0" << false;

    // Booleans.
    QTest::newRow("bool true") << "ISACTIVE = true" << true;
    // A bool cell equals true, 1 or the text 'False' as matching values; 2 equals neither true nor
    // false.
    QTest::newRow("bool 1") << "ISACTIVE = 1" << true;
    QTest::newRow("bool 0") << "ISCLOSED = 0" << true;
    QTest::newRow("bool 'false'") << "ISCLOSED = 'False'" << true;
    QTest::newRow("bool 2") << "ISACTIVE = 2" << false;
    // A bool field can stand alone as a condition.
    QTest::newRow("bare bool field") << "ISACTIVE and not ISCLOSED" << true;

    // Bytes and field spelling.
    QTest::newRow("bytes") << "DATA = 'abc'" << true;
    // Field names are resolved through columnOf, which ignores case.
    QTest::newRow("field name any case") << "idmodule = 1" << true;
    QTest::newRow("bracketed field") << "[Field Name] = 'v'" << true;
    QTest::newRow("keywords any case") << "CODE = 'X' AnD NoT CODE Is NuLl" << true;
    // A condition with no field still parses, binds and matches.
    QTest::newRow("constant condition") << "1 = 1" << true;
}

void TestFilterExpression::matchesRow()
{
    QFETCH(QString, expression);
    QFETCH(bool, expected);

    // Parse, then bind, then match: matches throws when bind was not called, as shown in
    // unboundUseIsRejected.
    TovFilterExpression f(expression);
    f.bind(columnOf);
    QCOMPARE(f.matches(sampleRow()), expected);
}

void TestFilterExpression::caseInsensitiveFlag_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("expected");

    QTest::newRow("equality") << "CODE = 'x'" << true;
    QTest::newRow("order") << "CODE > 'w'" << true;
    QTest::newRow("like") << "NAME like 'o''brien%'" << true;
    QTest::newRow("like non-ASCII") << "FIO like 'иван%'" << true;
    QTest::newRow("still whole-value") << "CODE = 'xx'" << false;
    QTest::newRow("numbers unaffected") << "IDTASK = 777" << true;
}

void TestFilterExpression::caseInsensitiveFlag()
{
    QFETCH(QString, expression);
    QFETCH(bool, expected);

    // The second argument makes string =, order and LIKE ignore case, including Cyrillic, while
    // values must still match whole.
    TovFilterExpression f(expression, true);
    f.bind(columnOf);
    QCOMPARE(f.matches(sampleRow()), expected);
}

void TestFilterExpression::nullCells()
{
    const QVariantList row = sampleRow();
    auto eval = [&](const QString &text) {
        TovFilterExpression f(text);
        f.bind(columnOf);
        return f.matches(row);
    };
    // Any comparison with NULL is false, whichever way round.
    QVERIFY(!eval("NOTE = 'a'"));
    // NOT turns a false NULL comparison into true, as the "not NOTE = 'a'" case shows, so there is
    // no third unknown result.
    QVERIFY(!eval("NOTE <> 'a'"));
    QVERIFY(!eval("NOTE < 1"));
    QVERIFY(!eval("NOTE like '%'"));
    QVERIFY(!eval("NOTE not like 'a'"));
    QVERIFY(!eval("CODE = null"));
    QVERIFY(!eval("CODE <> null"));
    QVERIFY(eval("not NOTE = 'a'"));
    QVERIFY(eval("NOTE is null"));
    QVERIFY(!eval("NOTE is not null"));
    QVERIFY(eval("CODE is not null"));

    // A row shorter than the bound columns reads the missing cells as NULL.
    TovFilterExpression f("EMPTYTEXT is null");
    // The row has one cell, while EMPTYTEXT is bound to index 17, so that cell reads as NULL.
    f.bind(columnOf);
    QVERIFY(f.matches(QVariantList{qlonglong(1)}));
}

void TestFilterExpression::badExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reason");

    // Positions are 0-based character offsets: "CODE = " is 7 long, so a missing value is reported
    // at its end.
    QTest::newRow("missing value") << "CODE = " << 7 << "value expected";
    QTest::newRow("unterminated string") << "CODE = 'X" << 7 << "unterminated string";
    // "(CODE = 'X'" is 11 long, and the stray ')' in the next row sits at index 10.
    QTest::newRow("unclosed paren") << "(CODE = 'X'" << 11 << "\")\" expected";
    QTest::newRow("stray paren") << "CODE = 'X')" << 10 << "unexpected \")\"";
    QTest::newRow("dangling and") << "CODE = 'X' and" << 14 << "value expected";
    QTest::newRow("two values") << "CODE 'X'" << 5 << "unexpected \"'X'\"";
    QTest::newRow("is without null") << "CODE is 5" << 8 << "NULL expected";
    QTest::newRow("like needs pattern") << "CODE like NAME" << 10 << "quoted pattern";
    QTest::newRow("unclosed bracket") << "[Field Name = 1" << 0 << "unterminated field name";
    QTest::newRow("bad character") << "CODE = #1" << 7 << "unexpected character '#'";
    QTest::newRow("bad number") << "ID = 1.2.3" << 5 << "bad number";
    // "Upper(CODE" ends at index 9, so ')' is expected at the '=' at index 11.
    QTest::newRow("upper unclosed") << "Upper(CODE = 'X'" << 11 << "\")\" expected";
    // Nesting is bounded before it can overflow the stack (a fuzzer's few thousand "(").
    QTest::newRow("deep parens") << QString(101, u'(') + QStringLiteral("ID = 1") + QString(101, u')') << 100
                                 << "nested more than 100 levels deep";
    // The 101st '(' is at index 100, and the 101st "not " starts at 4 × 100 = 400, so 100 levels
    // are allowed and the 101st is refused.
    QTest::newRow("deep not") << QStringLiteral("not ").repeated(101) + QStringLiteral("ID = 1") << 400
                              << "nested more than 100 levels deep";
}

void TestFilterExpression::badExpression()
{
    QFETCH(QString, expression);
    QFETCH(int, position);
    QFETCH(QString, reason);

    // The constructor itself must throw; reaching QFAIL means the text was accepted.
    try {
        TovFilterExpression f(expression);
        QFAIL("parsed a bad expression");
    } catch (const TovFilterError &e) {
        const QString msg = e.message();
        QVERIFY2(msg.startsWith(QStringLiteral("Bad filter expression \"%1\"").arg(expression)),
                 qPrintable(msg));
        QVERIFY2(msg.contains(QStringLiteral(" at position %1: ").arg(position)), qPrintable(msg));
        QVERIFY2(msg.contains(reason), qPrintable(msg));
    }
}

void TestFilterExpression::unknownFieldIsNamed()
{
    try {
        // The message names the field as written and quotes the whole expression.
        TovFilterExpression g("CODE = 'X' and Upper(NoSuch) = 'A'");
        g.bind(columnOf);
        QFAIL("bound an unknown field");
    } catch (const TovFilterError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral(
                     "Unknown field \"NoSuch\" in filter expression \"CODE = 'X' and Upper(NoSuch) = 'A'\""));
    }
}

void TestFilterExpression::unboundUseIsRejected()
{
    TovFilterExpression f("CODE = 'X'");
    QVERIFY(!f.isBound());
    QVERIFY_THROWS_EXCEPTION(TovFilterError, f.matches(sampleRow()));

    // A failed bind keeps the previous resolution.
    TovFilterExpression g("CODE = 'X' and IDTASK = 777");
    // The failing callback resolves CODE to 3, its real index, but not IDTASK, so the bind throws
    // while g keeps the columnOf binding.
    g.bind(columnOf);
    QVERIFY_THROWS_EXCEPTION(TovFilterError, g.bind([](const QString &n) { return n == "CODE" ? 3 : -1; }));
    QVERIFY(g.matches(sampleRow()));
}

void TestFilterExpression::emptyTextMatchesAll()
{
    // Blank text counts as bound without a call to bind, and it matches even a row with no cells.
    TovFilterExpression f("   ");
    QVERIFY(f.isBound());
    QVERIFY(f.matches(QVariantList{}));
}

void TestFilterExpression::hundredThousandRows()
{
    // Row i holds i%10, i%1000, i%7, "C<i%100>" and "Name <i>", which match the five names in
    // cols.
    QList<QVariantList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append(QVariantList{qlonglong(i % 10), qlonglong(i % 1000), qlonglong(i % 7),
                                 QString("C%1").arg(i % 100), QString("Name %1").arg(i)});

    const QStringList cols = {"IDMODULE", "IDTASK", "IDFUNCTION", "CODE", "NAME"};
    // cols is in upper case, so the name is upper-cased before indexOf, which gives -1 for an
    // unknown name.
    auto columns = [&](const QString &n) { return int(cols.indexOf(n.toUpper())); };

    TovFilterExpression numeric("IDMODULE = 1 and  IDTASK = 771 AND IDFUNCTION = 1");
    numeric.bind(columns);
    TovFilterExpression search("Upper(NAME) like 'NAME 99%'");
    search.bind(columns);

    int numericHits = 0;
    // The bool result adds 0 or 1 to the count.
    for (const QVariantList &row : rows)
        numericHits += numeric.matches(row);
    int searchHits = 0;
    for (const QVariantList &row : rows)
        searchHits += search.matches(row);

    // i = 771 + 1000k (so i % 10 == 1) with k % 7 == 0: k = 0, 7, ..., 98.
    QCOMPARE(numericHits, 15);
    // With i below 100000, the names "Name 99", "Name 990" to "Name 999", "Name 9900" to "Name
    // 9999" and "Name 99000" to "Name 99999" fit the pattern, which is 1, 10, 100 and 1000 rows.
    QCOMPARE(searchHits, 1 + 10 + 100 + 1000);
}

QTEST_APPLESS_MAIN(TestFilterExpression)
#include "tst_tovfilterexpression.moc"
