// The application server against a fresh embedded database: identity, tokens, statements,
// typed parameters, write-back, generators, the file service and hostile frames.

#include "net/WireError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "TestServer.h"

#include <QCborArray>
#include <QCborMap>
#include <QDateTime>
#include <QSslSocket>
#include <QtTest>

using namespace ovnet;

// Qt Test runs these private slots as cases in declaration order, after initTestCase and before
// cleanupTestCase. All cases share one started server and one admin session. A case that inserts
// rows clears its keys first or uses IDs no other case uses, so cases do not disturb each other.
class tst_Server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginAndTokens();
    void identityPasswordChecked();
    void generators();
    void namedParameterUsedTwice();
    void exactNumericAndTimestamp();
    void blobs();
    void parameterMisfitsRefused_data();
    void parameterMisfitsRefused();
    void charPaddingTrimmed();
    void fetchErrorReported();
    void resolveInsertUpdateDelete();
    void resolveRefusesUnknownNames();
    void resolveIsAtomic();
    void resolveSeveralDeltasInOneTransaction_data();
    void resolveSeveralDeltasInOneTransaction();
    void generatorBlockReserved();
    void fileService();
    void filePathsOutsideRootRefused_data();
    void filePathsOutsideRootRefused();
    void hostileFrames();
    void concurrentClients();
    void queryThatWritesKeepsItsChanges();
    void demoDataPresent();

private:
    // Runs fn and returns the message of the WireError it throws, or the marker "<no error>" when
    // fn returns normally. Exceptions of other types pass through to the test framework. Callers
    // compare the result against the marker to tell success from refusal.
    QString expectError(const std::function<void()> &fn);
    // Shared by every case; the fixture must be set before start() and is applied to the fresh
    // database.
    TestServer m_server;
    // Admin session used by most cases; reset in cleanupTestCase before the server stops.
    std::unique_ptr<WireClient> m_admin;
};

QString tst_Server::expectError(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const WireError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

void tst_Server::initTestCase()
{
    // Every table a case uses comes with the database, so each case runs alone as well as in a row.
    m_server.setFixture(QStringLiteral(R"(
CREATE TABLE T_VALUES (ID INTEGER NOT NULL, CODE VARCHAR(10), AMOUNT NUMERIC(15,2), STAMP TIMESTAMP,
  SMALL SMALLINT, NOTE BLOB SUB_TYPE TEXT, PIC BLOB SUB_TYPE 0, FIXED CHAR(5), DAY_ DATE, FLAG BOOLEAN);
CREATE GENERATOR T_VALUES;
CREATE TABLE T_DIV (N INTEGER);
INSERT INTO T_DIV (N) VALUES (1);
INSERT INTO T_DIV (N) VALUES (0);
CREATE TABLE T_RES (K1 INTEGER, K2 VARCHAR(10), NAME VARCHAR(40), QTY NUMERIC(9,3));
CREATE TABLE T_WRITES (N INTEGER);
SET TERM ^ ;
CREATE PROCEDURE T_WRITE_AND_COUNT RETURNS (TOTAL INTEGER) AS
BEGIN
  INSERT INTO T_WRITES (N) VALUES (1);
  SELECT COUNT(*) FROM T_WRITES INTO :TOTAL;
  SUSPEND;
END^
SET TERM ; ^
GRANT ALL ON T_WRITES TO PROCEDURE T_WRITE_AND_COUNT;
GRANT EXECUTE ON PROCEDURE T_WRITE_AND_COUNT TO PUBLIC;
GRANT SELECT ON T_WRITES TO PUBLIC;
)"));
    // start() reports its reason through error. A failure in initTestCase makes Qt Test skip every
    // case, so nothing runs against a half-started server.
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // A non-empty token is the sign that login worked, since wrong credentials leave the token
    // empty (see loginAndTokens).
    m_admin = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    QVERIFY(!m_admin->token().isEmpty());
}

void tst_Server::cleanupTestCase()
{
    // The client is dropped while the server is still running, so it disconnects from a live peer.
    m_admin.reset();
    m_server.stop();
}

void tst_Server::loginAndTokens()
{
    // client() without credentials never logs in, so it carries no token.
    auto anon = m_server.client();
    // RDB$DATABASE always holds exactly one row, so a successful probe returns one row, as checked
    // for desk.
    const QString probe = QStringLiteral("select rdb$relation_id from rdb$database");
    QCOMPARE(expectError([&] { anon->open(probe, {}); }), QString(kNotAuthenticated));

    // Wrong credentials give no token, so the proof query is refused.
    auto wrong = m_server.client(QStringLiteral("admin"), QStringLiteral("nope"));
    QVERIFY(wrong->token().isEmpty());
    QCOMPARE(expectError([&] { wrong->open(probe, {}); }), QString(kNotAuthenticated));

    // The token is well formed but was never issued, so it must be refused just like a missing
    // one.
    anon->setToken(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(expectError([&] { anon->open(probe, {}); }), QString(kNotAuthenticated));

    auto desk = m_server.client(QStringLiteral("DESK1"), QStringLiteral("desk1")); // login ignores case
    // The issued token is at least as long as the forged 32-character one above.
    QVERIFY(desk->token().size() >= 32);
    QCOMPARE(desk->open(probe, {}).rows.size(), 1);
    // The ID found from the token is cross-checked: the name service must return the FIO stored in
    // the HOTEL_USERS row with that same ID.
    const QVariant id = desk->callFunction(kQueryService, kServiceVersion, QStringLiteral("GetUserIDByToken"),
                                           {desk->token()});
    QVERIFY(id.toLongLong() > 0);
    const QVariant fio = desk->callFunction(kQueryService, kServiceVersion,
                                            QStringLiteral("GetUserNameByToken"), {desk->token()});
    // The parameter is named "id" in lower case but binds :ID, so parameter names match regardless
    // of case.
    const WireDataset row = desk->open(QStringLiteral("SELECT FIO FROM HOTEL_USERS WHERE ID = :ID"),
                                       {{QStringLiteral("id"), FieldType::Integer, id, 0}});
    QCOMPARE(fio.toString(), row.rows.at(0).at(0).toString());
    // Every login gets a token of its own.
    auto again = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    QVERIFY(again->token() != desk->token());
}

void tst_Server::identityPasswordChecked()
{
    auto c = m_server.client();
    // The client identity is given a wrong password. LOGIN with correct user credentials must
    // still be refused, so the identity is checked before the call is served.
    c->setIdentity(kClientUser, QStringLiteral("000"));
    QCOMPARE(expectError([&] {
                 c->callFunction(kQueryService, kServiceVersion, QStringLiteral("LOGIN"),
                                 {QStringLiteral("admin"), QStringLiteral("admin")});
             }),
             QString(kNotAuthenticated));
}

void tst_Server::generators()
{
    // The start value is read at step 0, which returns the current value without advancing. The
    // case therefore does not depend on how far earlier cases moved this generator.
    const qint64 start = m_admin->open(QStringLiteral("SELECT gen_id(T_VALUES, 0) FROM RDB$DATABASE"), {})
                             .rows[0][0]
                             .toLongLong();
    const WireDataset ds =
        m_admin->open(QStringLiteral("SELECT gen_id(T_VALUES,  5) as NEWID FROM RDB$DATABASE"), {});
    // A step of 5 moves the generator from start to start + 5, and the column keeps its NEWID
    // alias.
    QCOMPARE(ds.rows.at(0).at(0).toLongLong(), start + 5);
    QCOMPARE(ds.columns.at(0).name, QStringLiteral("NEWID"));
    // The named function finds the generator named like the table, in any case.
    const QVariant next = m_admin->callFunction(kQueryService, QString(), QStringLiteral("GENERATOR"),
                                                {QStringLiteral("t_values")});
    // The named function steps by one by default: start + 5 becomes start + 6.
    QCOMPARE(next.toLongLong(), start + 6);
    const QString err = expectError([&] {
        // The name carries a quote and a comment marker. It must be looked up as a plain name and
        // reported as not defined, not spliced into the statement.
        m_admin->callFunction(kQueryService, QString(), QStringLiteral("GENERATOR"),
                              {QStringLiteral("NO_SUCH\" FROM RDB$DATABASE --")});
    });
    QVERIFY2(err.contains(QLatin1String("not defined")), qPrintable(err));
}

void tst_Server::namedParameterUsedTwice()
{
    // One bound value serves both :Val and :VAL, so 21 + 21 gives 42. The quoted ':val' is a
    // string literal and is left untouched.
    const WireDataset ds = m_admin->open(
        QStringLiteral(
            "SELECT CAST(:Val AS INTEGER) + CAST(:VAL AS INTEGER) AS S, ':val' AS LIT FROM RDB$DATABASE"),
        {{QStringLiteral("val"), FieldType::Integer, 21, 0}});
    QCOMPARE(ds.rows.at(0).at(0).toLongLong(), 42);
    QCOMPARE(ds.rows.at(0).at(1).toString(), QStringLiteral(":val")); // literals are not placeholders
    QVERIFY(expectError([&] {
                // A placeholder with no bound value is refused, and the message names it.
                m_admin->open(QStringLiteral("SELECT :MISSING FROM RDB$DATABASE"), {});
            }).contains(QLatin1String("MISSING")));
}

void tst_Server::exactNumericAndTimestamp()
{
    const QDateTime stamp(QDate(2026, 3, 29), QTime(2, 30, 15, 123));
    // The decimal is held as scaled units: -1234567890123 with scale 2 means -1234567890123 /
    // 10^2. Comparing units checks the value exactly, without going through a double.
    const OvDecimal amount{-1234567890123LL, 2}; // -12345678901.23
    m_admin->execute(QStringLiteral("INSERT INTO T_VALUES (ID, AMOUNT, STAMP, DAY_) VALUES (1, :A, :S, :D)"),
                     {{QStringLiteral("A"), FieldType::Decimal, QVariant::fromValue(amount), 2},
                      {QStringLiteral("S"), FieldType::Timestamp, stamp, 0},
                      {QStringLiteral("D"), FieldType::Date, QDate(1899, 12, 30), 0}});
    const WireDataset ds =
        m_admin->open(QStringLiteral("SELECT AMOUNT, STAMP, DAY_ FROM T_VALUES WHERE ID = 1"), {});
    QCOMPARE(ds.columns[0].type, FieldType::Decimal);
    QCOMPARE(ds.columns[0].scale, 2);
    const OvDecimal back = ds.rows[0][0].value<OvDecimal>();
    QCOMPARE(back.units, amount.units);
    QCOMPARE(back.toString(), QStringLiteral("-12345678901.23"));
    // The stamp carries 123 ms, so an exact comparison proves the milliseconds survive the round
    // trip.
    QCOMPARE(ds.rows[0][1].toDateTime(), stamp);
    QCOMPARE(ds.rows[0][2].toDate(), QDate(1899, 12, 30));
    // The same row found by the exact values.
    const WireDataset hit =
        m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_VALUES WHERE AMOUNT = :A AND STAMP = :S"),
                      {{QStringLiteral("A"), FieldType::Text, QStringLiteral("-12345678901.23"), 0},
                       {QStringLiteral("S"), FieldType::Timestamp, stamp, 0}});
    QCOMPARE(hit.rows[0][0].toLongLong(), 1);
}

void tst_Server::blobs()
{
    QByteArray binary;
    // Because 7 and 256 share no factor, the first 256 bytes already take every byte value, zero
    // included. The 100000 bytes are far beyond 64 KiB.
    for (int i = 0; i < 100000; ++i)
        binary.append(char(i * 7));
    // Each repeat has 19 Cyrillic letters (2 bytes each in UTF-8) and 3 ASCII characters, so 41
    // bytes. Times 3000 that is 123000 bytes of non-ASCII text.
    const QString text = QString(QStringLiteral("Бронирование ресурса; ")).repeated(3000);
    m_admin->execute(
        QStringLiteral("INSERT INTO T_VALUES (ID, NOTE, PIC) VALUES (2, :N, :P)"),
        {{QStringLiteral("N"), FieldType::Memo, text, 0}, {QStringLiteral("P"), FieldType::Blob, binary, 0}});
    const WireDataset ds = m_admin->open(QStringLiteral("SELECT NOTE, PIC FROM T_VALUES WHERE ID = 2"), {});
    // Text subtype blobs come back as Memo and subtype 0 blobs as Blob.
    QCOMPARE(ds.columns[0].type, FieldType::Memo);
    QCOMPARE(ds.columns[1].type, FieldType::Blob);
    QCOMPARE(ds.rows[0][0].toString(), text);
    QCOMPARE(ds.rows[0][1].toByteArray(), binary);
}

void tst_Server::parameterMisfitsRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // Each row pairs a column with a value that cannot fit it. For example, 40000 exceeds the
    // SMALLINT maximum of 32767, 1.005 needs a third decimal where NUMERIC(15,2) keeps two, and
    // "ABCDEFGHIJK" has 11 characters for VARCHAR(10).
    QTest::newRow("text into integer") << "ID" << int(FieldType::Text) << QVariant(QStringLiteral("12abc"));
    QTest::newRow("fraction into integer") << "ID" << int(FieldType::Double) << QVariant(1.5);
    QTest::newRow("smallint overflow") << "SMALL" << int(FieldType::Integer) << QVariant(40000);
    QTest::newRow("third decimal into NUMERIC(15,2)")
        << "AMOUNT" << int(FieldType::Double) << QVariant(1.005);
    QTest::newRow("too long text") << "CODE" << int(FieldType::Text)
                                   << QVariant(QStringLiteral("ABCDEFGHIJK"));
    QTest::newRow("date into integer") << "ID" << int(FieldType::Date) << QVariant(QDate(2026, 1, 1));
    QTest::newRow("bad date text") << "DAY_" << int(FieldType::Text)
                                   << QVariant(QStringLiteral("31.02.2026x"));
    QTest::newRow("integer into timestamp") << "STAMP" << int(FieldType::Integer) << QVariant(5);
}

void tst_Server::parameterMisfitsRefused()
{
    QFETCH(QString, column);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    // ID rows use the one-column insert so :V lands in ID. Every other row inserts ID 99 alongside
    // its value.
    const QString sql = QStringLiteral("INSERT INTO T_VALUES (ID, %1) VALUES (99, :V)").arg(column);
    const QString sqlId = QStringLiteral("INSERT INTO T_VALUES (ID) VALUES (:V)");
    const QString err = expectError([&] {
        m_admin->execute(column == QLatin1String("ID") ? sqlId : sql,
                         {{QStringLiteral("V"), FieldType(type), value, 0}});
    });
    QVERIFY2(err != QLatin1String("<no error>"), qPrintable(column));
    // ID 12 is also checked because it is the row "12abc" would have made if it were cut down to
    // its leading digits. A count of 0 means no row from either statement got through.
    const WireDataset none =
        m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_VALUES WHERE ID = 99 OR ID = 12"), {});
    QCOMPARE(none.rows[0][0].toLongLong(), 0);
}

void tst_Server::charPaddingTrimmed()
{
    // The CHAR(5) column stores 'ab' padded to five characters. The read must trim the padding,
    // while the column still reports size 5.
    m_admin->execute(QStringLiteral("INSERT INTO T_VALUES (ID, FIXED, FLAG) VALUES (3, 'ab', TRUE)"), {});
    const WireDataset ds = m_admin->open(QStringLiteral("SELECT FIXED, FLAG FROM T_VALUES WHERE ID = 3"), {});
    QCOMPARE(ds.rows[0][0].toString(), QStringLiteral("ab"));
    QCOMPARE(ds.columns[0].size, 5);
    QCOMPARE(ds.rows[0][1].toBool(), true);
}

void tst_Server::fetchErrorReported()
{
    // T_DIV holds 1 and 0. Descending order yields 10/1 before 10/0, so the error arises during
    // the fetch, after the first row. Either wording of the arithmetic error is accepted.
    const QString err =
        expectError([&] { m_admin->open(QStringLiteral("SELECT 10 / N FROM T_DIV ORDER BY N DESC"), {}); });
    QVERIFY2(err.contains(QLatin1String("divide by zero"), Qt::CaseInsensitive) ||
                 err.contains(QLatin1String("Arithmetic"), Qt::CaseInsensitive),
             qPrintable(err));
    // The engine's own code travels with its message.
    try {
        m_admin->open(QStringLiteral("SELECT 10 / N FROM T_DIV ORDER BY N DESC"), {});
    } catch (const WireError &e) {
        QCOMPARE(e.engineCode(), 335544321); // isc_arith_except
    }
    // The connection is still usable after the failed fetch.
    QCOMPARE(m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_DIV"), {}).rows[0][0].toLongLong(), 2);
}

void tst_Server::resolveInsertUpdateDelete()
{
    // T_RES is emptied first, so the final count of two rows depends only on this case.
    m_admin->execute(QStringLiteral("DELETE FROM T_RES"), {});
    const QList<WireColumn> cols =
        m_admin->open(QStringLiteral("SELECT K1, K2, NAME, QTY FROM T_RES"), {}).columns;
    ResolveDelta ins;
    // The lower-case table name must resolve to T_RES.
    ins.table = QStringLiteral("t_res");
    ins.keyFields = {QStringLiteral("K1"), QStringLiteral("K2")};
    ins.columns = cols;
    ins.inserted = {
        {1, QStringLiteral("a"), QStringLiteral("first"), QVariant::fromValue(OvDecimal{1500, 3})},
        {2, QVariant(), QStringLiteral("null key"), QVariant()},
        {3, QStringLiteral("c"), QStringLiteral("third"), QVariant()}};
    m_admin->resolve(ins);

    ResolveDelta change;
    change.table = QStringLiteral("T_RES");
    change.keyFields = ins.keyFields;
    change.columns = cols;
    // Row 2 has a NULL K2. The update must still find it, even though a plain K2 = NULL comparison
    // is never true in SQL.
    change.oldRows = {{2, QVariant(), QStringLiteral("null key"), QVariant()}};
    change.newRows = {{2, QVariant(), QStringLiteral("found by NULL key"), QVariant()}};
    change.deleted = {{3, QStringLiteral("c"), QStringLiteral("third"), QVariant()}};
    m_admin->resolve(change);

    const WireDataset ds = m_admin->open(QStringLiteral("SELECT K1, NAME, QTY FROM T_RES ORDER BY K1"), {});
    QCOMPARE(ds.rows.size(), 2);
    QCOMPARE(ds.rows[0][2].value<OvDecimal>().toString(), QStringLiteral("1.500"));
    QCOMPARE(ds.rows[1][1].toString(), QStringLiteral("found by NULL key"));
    // Result columns report their source relation and field, which a later resolve needs to write
    // rows back.
    QVERIFY(ds.columns[0].relation == QLatin1String("T_RES") && ds.columns[1].field == QLatin1String("NAME"));
}

void tst_Server::resolveRefusesUnknownNames()
{
    ResolveDelta d;
    // A table name with a second statement appended must be refused as an unknown table.
    d.table = QStringLiteral("T_RES; DROP TABLE T_RES");
    d.keyFields = {QStringLiteral("K1")};
    d.columns = {{QStringLiteral("K1"), FieldType::Integer, 4, 0, {}, {}}};
    d.inserted = {{7}};
    QVERIFY(expectError([&] { m_admin->resolve(d); }).contains(QLatin1String("Table unknown")));
    d.table = QStringLiteral("T_RES");
    // A column name with a quote and a comment marker must be refused as an unknown column. The K1
    // = 7 count then confirms neither attempt wrote a row.
    d.columns << WireColumn{QStringLiteral("NAME\" = NULL --"), FieldType::Text, 10, 0, {}, {}};
    d.inserted = {{7, QStringLiteral("x")}};
    QVERIFY(expectError([&] { m_admin->resolve(d); }).contains(QLatin1String("Column unknown")));
    QCOMPARE(
        m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_RES WHERE K1 = 7"), {}).rows[0][0].toLongLong(),
        0);
}

void tst_Server::resolveIsAtomic()
{
    ResolveDelta d;
    d.table = QStringLiteral("T_RES");
    d.keyFields = {QStringLiteral("K1")};
    d.columns = {{QStringLiteral("K1"), FieldType::Integer, 4, 0, {}, {}}};
    d.inserted = {{50}};
    // The insert of 50 is listed before the failing delete. Its absence afterwards shows the
    // insert was rolled back, not merely never reached.
    d.deleted = {{12345}}; // not there: the whole delta is refused
    QVERIFY(expectError([&] { m_admin->resolve(d); }).contains(QLatin1String("not found")));
    QCOMPARE(
        m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_RES WHERE K1 = 50"), {}).rows[0][0].toLongLong(),
        0);
}

void tst_Server::resolveSeveralDeltasInOneTransaction_data()
{
    QTest::addColumn<bool>("secondFails");
    QTest::newRow("both written") << false;
    QTest::newRow("second refused, first undone") << true;
}

// A parent's row and its children's go in one request; a refusal in the last leaves nothing.
void tst_Server::resolveSeveralDeltasInOneTransaction()
{
    QFETCH(bool, secondFails);
    m_admin->execute(QStringLiteral("DELETE FROM T_RES WHERE K1 IN (60, 61)"), {});
    ResolveDelta parent;
    parent.table = QStringLiteral("T_RES");
    parent.keyFields = {QStringLiteral("K1")};
    parent.columns = {{QStringLiteral("K1"), FieldType::Integer, 4, 0, {}, {}}};
    parent.inserted = {{60}};
    // The child copies the parent's table, key and columns, and differs only in the row it
    // inserts. In the failing case it also tries to delete a key that does not exist.
    ResolveDelta child = parent;
    child.inserted = {{61}};
    if (secondFails)
        child.deleted = {{12345}};
    const QList<ResolveDelta> both{parent, child};
    if (secondFails)
        QVERIFY(expectError([&] { m_admin->resolve(both); }).contains(QLatin1String("not found")));
    else
        m_admin->resolve(both);
    // The count is 0 after a refusal, because the parent's insert of 60 is undone too. It is 2
    // when both deltas succeed.
    QCOMPARE(m_admin->open(QStringLiteral("SELECT COUNT(*) FROM T_RES WHERE K1 IN (60, 61)"), {})
                 .rows[0][0]
                 .toLongLong(),
             secondFails ? 0 : 2);
}

// A step reserves a block: the answer is its last value, the next call continues after it.
void tst_Server::generatorBlockReserved()
{
    // With the generator at g, a step of 4 returns g + 4, and g + 1 to g + 4 belong to the caller.
    // The default call that follows returns g + 5, which is last + 1.
    const qint64 last = m_admin
                            ->callFunction(kQueryService, QString(), QStringLiteral("GENERATOR"),
                                           {QStringLiteral("T_VALUES"), 4})
                            .toLongLong();
    const qint64 next = m_admin
                            ->callFunction(kQueryService, QString(), QStringLiteral("GENERATOR"),
                                           {QStringLiteral("T_VALUES")})
                            .toLongLong();
    QCOMPARE(next, last + 1);
    // A negative block size is refused rather than moving the generator back.
    QVERIFY(expectError([&] {
                m_admin->callFunction(kQueryService, QString(), QStringLiteral("GENERATOR"),
                                      {QStringLiteral("T_VALUES"), -3});
            }).contains(QLatin1String("out of range")));
}

void tst_Server::fileService()
{
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content.append(char('a' + i % 26));
    for (qint64 off = 0; off < content.size(); off += kFileBlockSize) {
        const QByteArray block = content.mid(off, kFileBlockSize);
        // The last flag is true only for the block that reaches the end of the content. The path
        // uses a backslash here and a forward slash on read, so both separators must name the same
        // file.
        m_admin->filePutBlock(QStringLiteral("Reports\\demo.fr3"), off, block,
                              off + block.size() >= content.size());
    }
    QByteArray back;
    qint64 total = -1;
    do {
        const QByteArray block =
            m_admin->fileGetBlock(QStringLiteral("Reports/demo.fr3"), back.size(), &total);
        QVERIFY(block.size() <= kFileBlockSize && !block.isEmpty());
        back += block;
    } while (back.size() < total);
    QCOMPARE(back, content);
    // A wildcard with a backslash lists bare file names from inside Reports.
    QVERIFY(m_admin->fileList(QStringLiteral("Reports\\*.fr3")).contains(QStringLiteral("demo.fr3")));
    auto anon = m_server.client();
    // The file service needs a token just as queries do.
    QCOMPARE(expectError([&] { anon->fileList(QStringLiteral("*")); }), QString(kNotAuthenticated));
}

void tst_Server::filePathsOutsideRootRefused_data()
{
    QTest::addColumn<QString>("path");
    // The rows cover going up with a forward slash, going up through Reports with backslashes, a
    // POSIX absolute path and a drive letter path.
    QTest::newRow("parent") << "../orvanta.fdb";
    QTest::newRow("parent backslash") << "Reports\\..\\..\\orvanta.fdb";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("drive") << "C:\\Windows\\win.ini";
}

void tst_Server::filePathsOutsideRootRefused()
{
    QFETCH(QString, path);
    qint64 total = 0;
    const QString get = expectError([&] { m_admin->fileGetBlock(path, 0, &total); });
    QVERIFY2(get.startsWith(QLatin1String("Access denied")), qPrintable(get));
    // Writing is tried on each path as well as reading, and both must be refused with the same
    // prefix.
    const QString put = expectError([&] { m_admin->filePutBlock(path, 0, "x", true); });
    QVERIFY2(put.startsWith(QLatin1String("Access denied")), qPrintable(put));
    // No ".part" file may appear beside the absolute target, so a refused write must leave nothing
    // there.
    QVERIFY(!QFile::exists(QStringLiteral("/etc/passwd.part")));
}

void tst_Server::hostileFrames()
{
    // Each payload goes over a fresh raw connection. The lambda waits for the write, gives the
    // server up to a second to answer or drop, then closes.
    auto sendRaw = [&](const QByteArray &bytes) {
        auto s = m_server.rawSocket();
        QVERIFY(s->state() == QAbstractSocket::ConnectedState);
        s->write(bytes);
        s->waitForBytesWritten(3000);
        s->waitForReadyRead(1000);
        s->close();
    };
    sendRaw(QByteArray::fromHex("FFFFFFFF00000000"));      // absurd length
    sendRaw(QByteArray::fromHex("0000000A789C"));          // truncated frame, then hang up
    sendRaw(QByteArray::fromHex("00000004DEADBEEF"));      // not a zlib stream
    // pack wraps the payload in a proper frame, so these last two get past framing and fail later,
    // while the payload is decoded.
    sendRaw(WireFrame::pack(QByteArray::fromHex("A1FF"))); // zipped garbage CBOR
    sendRaw(WireFrame::pack(QCborValue(42).toCbor()));     // CBOR, but not a map
    // The server is still there for a well-behaved client.
    QCOMPARE(m_admin->open(QStringLiteral("select rdb$relation_id from rdb$database"), {}).rows.size(), 1);
}

void tst_Server::concurrentClients()
{
    // qEnvironmentVariableIntValue returns 0 when OV_CLIENTS is unset or not a number, and 0 falls
    // back to 8 clients.
    const int kClients =
        qEnvironmentVariableIntValue("OV_CLIENTS") ? qEnvironmentVariableIntValue("OV_CLIENTS") : 8;
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<int> failures{0};
    const quint16 port = m_server.port();
    for (int i = 0; i < kClients; ++i) {
        // Each thread builds its own WireClient and logs in as desk2, so several sessions of one
        // user run at once. failures and port are shared by reference and stay alive until every
        // thread has been waited on.
        threads.emplace_back(QThread::create([&, i] {
            WireClient c;
            c.setPort(port);
            try {
                c.setToken(c.callFunction(kQueryService, kServiceVersion, QStringLiteral("LOGIN"),
                                          {QStringLiteral("desk2"), QStringLiteral("desk2")})
                               .toString());
                for (int k = 0; k < 20; ++k) {
                    const WireDataset ds =
                        c.open(QStringLiteral("SELECT CAST(:N AS INTEGER) FROM RDB$DATABASE"),
                               {{QStringLiteral("N"), FieldType::Integer, i * 100 + k, 0}});
                    // value() returns a default for a missing row or column instead of indexing
                    // past the end.
                    if (ds.rows.value(0).value(0).toLongLong() != i * 100 + k)
                        ++failures;
                }
            } catch (const WireError &e) {
                qWarning("client %d: %s", i, qPrintable(e.message()));
                ++failures;
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    QCOMPARE(failures.load(), 0);
}

// Queries run read-only first; one that turns out to write must still write, every time, and
// a session that keeps reading sees what others commit meanwhile.
void tst_Server::queryThatWritesKeepsItsChanges()
{
    const QString call = QStringLiteral("SELECT TOTAL FROM T_WRITE_AND_COUNT");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM T_WRITES");
    auto other = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    // The other session reads before the procedure has run, so it starts from 0.
    QCOMPARE(other->open(count, {}).rows.at(0).at(0).toInt(), 0);
    for (int expected = 1; expected <= 3; ++expected)
        QCOMPARE(m_admin->open(call, {}).rows.at(0).at(0).toInt(), expected);
    // The other session read before those calls, yet now sees all 3 committed rows.
    QCOMPARE(other->open(count, {}).rows.at(0).at(0).toInt(), 3);
    // The other session's own call adds a fourth row, so a write from that session is kept too.
    QCOMPARE(other->open(call, {}).rows.at(0).at(0).toInt(), 4);
    // Emptying T_WRITES lets the other session confirm a count of 0, and leaves the table as the
    // fixture created it.
    m_admin->execute(QStringLiteral("DELETE FROM T_WRITES"), {});
    QCOMPARE(other->open(count, {}).rows.at(0).at(0).toInt(), 0);
}

void tst_Server::demoDataPresent()
{
    // The names are not quoted, so the engine matches mixed-case ones such as DefineSprInAnyTable
    // as upper-case identifiers.
    const QStringList tables = {QStringLiteral("DefineSprInAnyTable"), QStringLiteral("DefineSprFields"),
                                QStringLiteral("HOTEL_RESOURCES"),     QStringLiteral("HOTEL_RESOURCEGROUPS"),
                                QStringLiteral("EditedRecord"),        QStringLiteral("UsersGridSetting"),
                                QStringLiteral("HOTEL_SETTINGS"),      QStringLiteral("hotel_lockparams")};
    for (const QString &t : tables) {
        const QString err =
            expectError([&] { m_admin->open(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t), {}); });
        // Each failure names the missing table together with the server's message.
        QVERIFY2(err == QLatin1String("<no error>"), qPrintable(t + QLatin1String(": ") + err));
    }
}

// The main function runs Qt Test without a GUI, which the socket and thread code here do not need.
QTEST_GUILESS_MAIN(tst_Server)
#include "tst_server.moc"
