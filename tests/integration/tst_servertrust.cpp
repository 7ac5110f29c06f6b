// The application server against clients that do not play by the rules: out-of-range fields,
// mistyped values, huge and stalled frames, connection floods, runaway statements, password
// guessing, file-service tricks, and tokens across restarts and logout.

#include "net/WireError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "TestServer.h"
#include "TestSession.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtTest>
#include <unistd.h>

using namespace ovnet;

namespace
{
// T_TYPES gives one column per wire type the type tests need (N integer, T text, D date, TM time,
// TS timestamp, F boolean, A decimal with two places, DBL double, BIN bytes), so each bad value
// can be aimed at a column of a known type.
const char *const kFixture = R"(
CREATE TABLE T_TYPES (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, T VARCHAR(20), D DATE, TM TIME,
  TS TIMESTAMP, F BOOLEAN, A NUMERIC(15,2), DBL DOUBLE PRECISION, BIN BLOB SUB_TYPE 0);
-- desk1's role may design reports: the file service tests write files as desk1.
INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION) VALUES (90, 2, 5);
)";

// A query that runs for minutes on any database: four copies of a system table joined.
const QString kEndless = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, RDB$FIELDS d WHERE a.RDB$FIELD_LENGTH "
    "+ b.RDB$FIELD_LENGTH + c.RDB$FIELD_LENGTH + d.RDB$FIELD_LENGTH = -1");

// Builds one statement parameter as a map of name, declared wire type, scale and value. The type
// is a plain int and the scale any CBOR value, so tests can send codes and scales no well-behaved
// client would produce.
QCborMap param(const QString &name, int type, const QCborValue &value, const QCborValue &scale = 0)
{
    QCborMap p;
    p.insert(key::name, name);
    p.insert(key::type, type);
    p.insert(key::scale, scale);
    p.insert(key::value, value);
    return p;
}

// Wraps SQL and its parameters in the query-service envelope (service, version, operation). No
// token is added here: errorOf sends it through m_desk, while raw-socket callers insert key::token
// themselves.
QCborMap statement(const QString &operation, const QString &sql, const QCborArray &params = {})
{
    QCborMap m;
    m.insert(key::service, kQueryService);
    m.insert(key::version, kServiceVersion);
    m.insert(key::op, operation);
    m.insert(key::sql, sql);
    m.insert(key::params, params);
    return m;
}

// A LOGIN function call with login and password as its two arguments. rawLogin reads the token
// from the answer's value field, and the idle test reuses this envelope with a different function
// name.
QCborMap loginCall(const QString &login, const QString &password)
{
    QCborMap m;
    m.insert(key::service, kQueryService);
    m.insert(key::version, kServiceVersion);
    m.insert(key::op, op::call);
    m.insert(key::function, QStringLiteral("LOGIN"));
    m.insert(key::args, QCborArray{login, password});
    return m;
}

// Seconds of CPU the process has used so far.
double cpuSeconds(qint64 pid)
{
    // Returns -1 when the stat file cannot be opened, for example after the process has gone.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The command name is in parentheses and may hold blanks or ')', so the split starts two bytes
    // past the last ')'. Index 0 is then the state field, and indexes 11 and 12 are user and
    // system CPU time in clock ticks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Summed ticks divided by ticks per second give seconds. For example, 250 ticks at 100 per
    // second gives 2.5.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(qint64 pid, const char *field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   12345 kB" yields 12345: the text after ':' is trimmed, split on
    // blanks, and the first token is read. If no line starts with the field, the result is -1.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

// Runs in slot order against one server process. Several tests restart it or change its settings,
// and each of those tests restores what later tests rely on.
class tst_ServerTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numericFieldsOutOfRangeRefused_data();
    void numericFieldsOutOfRangeRefused();
    void randomParametersNeverCrash();
    void wrongWireTypesRefused_data();
    void wrongWireTypesRefused();
    void wrongWireTypeRefusedInResolve();
    void longNamesAreUnknownNames_data();
    void longNamesAreUnknownNames();
    void decimalMisfitShowsTheValue();
    void bigFramesOnlyAfterLogin();
    void inflationLimited();
    void stalledFrameAndSilentConnectionsDropped();
    void connectionFlood();
    void statementTimeOutAndRowCap();
    void abandonedStatementCancelled();
    void failedLoginsSlowDown();
    void fileLinksNotFollowed();
    void failedPutsLeaveNoPart_data();
    void failedPutsLeaveNoPart();
    void badFileNamesRefused_data();
    void badFileNamesRefused();
    void tokensSurviveRestartUntilLogout();
    void tokenExpires();
    void shutdownCancelsRunningStatement();

private:
    QString errorOf(const QCborMap &body);
    std::unique_ptr<QTcpSocket> rawSocket(const QString &from = QStringLiteral("127.0.0.1"));
    QString rawLogin(QTcpSocket &s, const QString &login, const QString &password);
    bool serverAnswers();
    std::unique_ptr<QTcpSocket> startEndlessStatement(); // sent, not waited for
    // Root folder of the file service under the server's data directory. The file tests create
    // symlinks and look for leftover .part files here.
    QString filesRoot() const { return QDir(m_server.dataDir()).filePath(QStringLiteral("files")); }

    // The single server under test. Its settings take effect at start or restart.
    TestServer m_server;
    // Client logged in as desk1 that most tests send through. After each restart it is replaced
    // with a fresh login.
    std::unique_ptr<WireClient> m_desk;
};

void tst_ServerTrust::initTestCase()
{
    m_server.setFixture(QString::fromUtf8(kFixture));
    // These limits are the numbers the tests check against: 40 connections, 1.5 s to log in or
    // finish a frame, 3 s idle, 4 s per statement, and 1000 result rows.
    m_server.setSetting(QStringLiteral("max_connections"), 40);
    m_server.setSetting(QStringLiteral("login_timeout_ms"), 1500);
    m_server.setSetting(QStringLiteral("frame_timeout_ms"), 1500);
    m_server.setSetting(QStringLiteral("idle_timeout_ms"), 3000);
    m_server.setSetting(QStringLiteral("statement_timeout_ms"), 4000);
    m_server.setSetting(QStringLiteral("max_result_rows"), 1000);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    QVERIFY(!m_desk->token().isEmpty());
}

void tst_ServerTrust::cleanupTestCase()
{
    m_desk.reset();
    m_server.stop();
}

QString tst_ServerTrust::errorOf(const QCborMap &body)
{
    // Sends the body as desk1 and returns the failure text. The bodies are built by hand, so they
    // bypass the client library's own checks.
    return TestServer::failure([&] { m_desk->request(body); });
}

std::unique_ptr<QTcpSocket> tst_ServerTrust::rawSocket(const QString &from)
{
    return m_server.rawSocket(from);
}

QString tst_ServerTrust::rawLogin(QTcpSocket &s, const QString &login, const QString &password)
{
    // An empty string means the login failed or no answer came back, because a missing value
    // converts to an empty string.
    return TestServer::exchange(s, loginCall(login, password)).value(key::value).toString();
}

bool tst_ServerTrust::serverAnswers()
{
    // Liveness check after abusive input. It uses a separate login as desk2, so it also shows that
    // new sessions are still accepted, and it passes only if the one-row query returns exactly one
    // row.
    auto c = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    return c->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}).rows.size() == 1;
}

std::unique_ptr<QTcpSocket> tst_ServerTrust::startEndlessStatement()
{
    auto s = rawSocket();
    // Token, user and pass travel in the same body. The answer is never read, so the statement
    // keeps running until the server stops it. The caller owns the socket, and closing it is how a
    // test abandons the statement.
    QCborMap body = statement(op::open, kEndless);
    body.insert(key::token, rawLogin(*s, QStringLiteral("desk1"), QStringLiteral("desk1")));
    body.insert(key::user, kClientUser);
    body.insert(key::pass, kDefaultIdentityPassword);
    s->write(WireFrame::pack(body.toCborValue().toCbor()));
    s->waitForBytesWritten(1000);
    return s;
}

void tst_ServerTrust::numericFieldsOutOfRangeRefused_data()
{
    QTest::addColumn<bool>("inResolve");
    QTest::addColumn<qint64>("scale");
    // Eight rows: each of four scales is tried both as a parameter scale and as a resolve column
    // scale.
    for (const bool resolve : {false, true}) {
        const char *where = resolve ? "resolve column" : "parameter";
        QTest::addRow("%s scale 21", where) << resolve << qint64(21);
        QTest::addRow("%s scale 2^31", where) << resolve << (qint64(1) << 31);
        QTest::addRow("%s scale 10^6", where) << resolve << qint64(1000000);
        QTest::addRow("%s scale -10^5", where) << resolve << qint64(-100000);
    }
}

void tst_ServerTrust::numericFieldsOutOfRangeRefused()
{
    QFETCH(bool, inResolve);
    QFETCH(qint64, scale);
    QCborMap body;
    if (inResolve) {
        body = statement(op::resolve, QString());
        body.insert(key::table, QStringLiteral("T_TYPES"));
        QCborMap col;
        col.insert(key::name, QStringLiteral("A"));
        col.insert(key::type, int(FieldType::Decimal));
        col.insert(key::scale, scale);
        body.insert(key::columns, QCborArray{col});
        // One inserted row with a single value for column A. Only the scale is wrong, so the error
        // must come from the scale check.
        body.insert(key::inserted, QCborArray{QCborArray{12345}});
    } else {
        body = statement(op::open, QStringLiteral("SELECT CAST(:V AS NUMERIC(15,2)) FROM RDB$DATABASE"),
                         {param(QStringLiteral("V"), int(FieldType::Decimal), 12345, scale)});
    }
    const QString err = errorOf(body);
    // Besides refusing, the server must name the scale in its error and must still serve a new
    // client afterwards.
    QVERIFY2(err.contains(QLatin1String("scale")), qPrintable(err));
    QVERIFY(serverAnswers());
}

void tst_ServerTrust::randomParametersNeverCrash()
{
    // Parameters of random declared types, scales and values against typed targets: every one is
    // answered, with a value or an error, and the server stays up.
    QRandomGenerator rnd(20260329);
    const QStringList targets = {
        QStringLiteral("INTEGER"),          QStringLiteral("NUMERIC(15,2)"), QStringLiteral("DATE"),
        QStringLiteral("TIMESTAMP"),        QStringLiteral("VARCHAR(5)"),    QStringLiteral("BOOLEAN"),
        QStringLiteral("DOUBLE PRECISION"), QStringLiteral("TIME")};
    const auto randomValue = [&rnd]() -> QCborValue {
        // Seven kinds of value: a full 64-bit integer, a double between -5e19 and 5e19, base-36
        // text, 0 to 19 bytes, a boolean, null, and an array.
        switch (rnd.bounded(7)) {
        case 0:
            return qint64(rnd.generate64());
        case 1:
            return rnd.generateDouble() * 1e20 - 5e19;
        case 2:
            return QString::number(rnd.generate(), 36);
        case 3:
            return QByteArray(int(rnd.bounded(20)), 'x');
        case 4:
            return bool(rnd.bounded(2));
        case 5:
            return QCborValue(QCborValue::Null);
        default:
            return QCborArray{1, 2};
        }
    };
    // A fixed seed makes the 300 cases repeat identically on every run, so a crash can be
    // reproduced.
    for (int i = 0; i < 300; ++i) {
        // One case in four sends a random 64-bit scale; the rest send 0 to 19.
        const QCborValue scale =
            rnd.bounded(4) == 0 ? QCborValue(qint64(rnd.generate64())) : QCborValue(int(rnd.bounded(20)));
        const QCborMap body =
            statement(op::open,
                      QStringLiteral("SELECT CAST(:V AS %1) FROM RDB$DATABASE")
                          .arg(targets[int(rnd.bounded(targets.size()))]),
                      {param(QStringLiteral("V"), int(rnd.bounded(16)) - 2, randomValue(), scale)});
        // The answer is ignored: a value and an error are both acceptable, and only the final
        // liveness check can fail the test.
        errorOf(body);
    }
    QVERIFY(serverAnswers());
}

void tst_ServerTrust::wrongWireTypesRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<QCborValue>("value");
    const QCborValue twoTo63 = QCborValue::fromCbor(QByteArray::fromHex("1B8000000000000000"));
    // Every row targets ID 77 with a value that does not match its declared type or the column, or
    // with a type code that is not valid.
    QTest::newRow("text sent as integer") << "N" << int(FieldType::Integer) << QCborValue("abc");
    QTest::newRow("fraction sent as integer") << "N" << int(FieldType::Integer) << QCborValue(1.9);
    QTest::newRow("2^63 sent as integer") << "N" << int(FieldType::Integer) << twoTo63;
    QTest::newRow("integer sent as text") << "T" << int(FieldType::Text) << QCborValue(5);
    QTest::newRow("bytes sent as text") << "T" << int(FieldType::Text) << QCborValue(QByteArray("ab"));
    QTest::newRow("day number beyond 9999") << "D" << int(FieldType::Date) << QCborValue(qint64(1) << 40);
    QTest::newRow("day number before year 1") << "D" << int(FieldType::Date) << QCborValue(-5);
    QTest::newRow("time past midnight") << "TM" << int(FieldType::Time) << QCborValue(864000000);
    QTest::newRow("negative timestamp") << "TS" << int(FieldType::Timestamp) << QCborValue(-1);
    QTest::newRow("text sent as boolean") << "F" << int(FieldType::Boolean) << QCborValue("x");
    QTest::newRow("integer sent as boolean") << "F" << int(FieldType::Boolean) << QCborValue(2);
    QTest::newRow("text sent as decimal") << "A" << int(FieldType::Decimal) << QCborValue("1.5");
    QTest::newRow("text sent as double") << "DBL" << int(FieldType::Double) << QCborValue("1e3");
    QTest::newRow("text sent as bytes") << "BIN" << int(FieldType::Blob) << QCborValue("abc");
    QTest::newRow("value without a type") << "N" << int(FieldType::Unknown) << QCborValue(5);
    QTest::newRow("type beyond the list") << "N" << 42 << QCborValue(5);
}

void tst_ServerTrust::wrongWireTypesRefused()
{
    QFETCH(QString, column);
    QFETCH(int, type);
    QFETCH(QCborValue, value);
    const QString err = errorOf(
        statement(op::exec, QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (77, :Val)").arg(column),
                  {param(QStringLiteral("Val"), type, value)}));
    // The error must name the parameter, and the count below must be 0, which shows no row was
    // written in part. This also keeps ID 77 free for the next row.
    QVERIFY2(err.contains(QLatin1String(":Val")), qPrintable(err));
    QCOMPARE(
        m_desk->open(QStringLiteral("SELECT COUNT(*) FROM T_TYPES WHERE ID = 77"), {}).rows[0][0].toInt(), 0);
}

void tst_ServerTrust::wrongWireTypeRefusedInResolve()
{
    QCborMap body = statement(op::resolve, QString());
    body.insert(key::table, QStringLiteral("T_TYPES"));
    QCborMap id, n;
    id.insert(key::name, QStringLiteral("ID"));
    id.insert(key::type, int(FieldType::Integer));
    n.insert(key::name, QStringLiteral("N"));
    n.insert(key::type, int(FieldType::Integer));
    body.insert(key::columns, QCborArray{id, n});
    // ID 78 is valid and N gets text under an integer type. The expected count of 0 shows that the
    // valid ID was not inserted alone.
    body.insert(key::inserted, QCborArray{QCborArray{78, QStringLiteral("abc")}});
    const QString err = errorOf(body);
    // The leading blank ties the match to the column name rather than to any capital N in the
    // message.
    QVERIFY2(err.contains(QLatin1String(" N")), qPrintable(err));
    QCOMPARE(
        m_desk->open(QStringLiteral("SELECT COUNT(*) FROM T_TYPES WHERE ID = 78"), {}).rows[0][0].toInt(), 0);
}

void tst_ServerTrust::longNamesAreUnknownNames_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("generator") << "generator"
                               << "Generator not defined";
    QTest::newRow("table") << "table"
                           << "Table unknown";
    QTest::newRow("column") << "column"
                            << "Column unknown";
}

void tst_ServerTrust::longNamesAreUnknownNames()
{
    QFETCH(QString, what);
    QFETCH(QString, expected);
    // 45 characters. The test expects the same message an unknown short name would get.
    const QString longName = QStringLiteral("T_TYPES_WITH_A_NAME_LONGER_THAN_31_CHARACTERS");
    QString err;
    if (what == QLatin1String("generator")) {
        err = TestServer::failure([&] {
            m_desk->callFunction(kQueryService, kServiceVersion, QStringLiteral("GENERATOR"), {longName});
        });
    } else {
        ResolveDelta d;
        d.table = what == QLatin1String("table") ? longName : QStringLiteral("T_TYPES");
        d.keyFields = {QStringLiteral("ID")};
        d.columns = {{QStringLiteral("ID"), FieldType::Integer, 4, 0, {}, {}}};
        if (what == QLatin1String("column"))
            d.columns << WireColumn{longName, FieldType::Integer, 4, 0, {}, {}};
        // One row with ID 79, so nothing is left behind if the name were wrongly accepted.
        d.inserted = {{79, 1}};
        err = TestServer::failure([&] { m_desk->resolve(d); });
    }
    QVERIFY2(err.startsWith(expected), qPrintable(err));
}

void tst_ServerTrust::decimalMisfitShowsTheValue()
{
    const QString err = TestServer::failure([&] {
        // A value with three decimals goes into A, which keeps two. The test expects the error to
        // quote it as 1.005.
        m_desk->execute(
            QStringLiteral("INSERT INTO T_TYPES (ID, A) VALUES (80, :A)"),
            {{QStringLiteral("A"), FieldType::Decimal, QVariant::fromValue(OvDecimal{1005, 3}), 3}});
    });
    QVERIFY2(err.contains(QLatin1String("value \"1.005\"")), qPrintable(err));
}

void tst_ServerTrust::bigFramesOnlyAfterLogin()
{
    // 200 KiB of seeded random bytes, filled as 51,200 32-bit words, so that compression cannot
    // shrink the frame.
    QByteArray noise(200 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QCborMap insert =
        statement(op::exec, QStringLiteral("INSERT INTO T_TYPES (ID, BIN) VALUES (81, :B)"),
                  {param(QStringLiteral("B"), int(FieldType::Blob), noise)});
    // Before login such a frame is not even read: the connection is dropped without an answer.
    auto anon = rawSocket();
    // An empty map means no answer came back. The socket must then already be closed or close
    // within 2 s.
    QVERIFY(TestServer::exchange(*anon, insert).isEmpty());
    QVERIFY(anon->state() != QAbstractSocket::ConnectedState || anon->waitForDisconnected(2000));
    // Once the connection has shown a valid token the same frame is fine.
    QCborMap probe = statement(op::open, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    probe.insert(key::token, m_desk->token());
    QCborMap withToken = insert;
    withToken.insert(key::token, m_desk->token());
    auto s = rawSocket();
    // The cheap probe carries a valid token first. The big insert is then sent on the same raw
    // connection and must succeed.
    QVERIFY(TestServer::exchange(*s, probe).value(key::ok).toBool());
    QVERIFY(TestServer::exchange(*s, withToken).value(key::ok).toBool());
    // The client library does that by itself on a fresh connection.
    auto c = m_server.client();
    c->setToken(m_desk->token());
    c->execute(QStringLiteral("INSERT INTO T_TYPES (ID, BIN) VALUES (82, :B)"),
               {{QStringLiteral("B"), FieldType::Blob, noise, 0}});
    // Removes both inserted rows so later counts on T_TYPES are unaffected.
    m_desk->execute(QStringLiteral("DELETE FROM T_TYPES WHERE ID IN (81, 82)"), {});
}

void tst_ServerTrust::inflationLimited()
{
    // 16 MiB of blanks in a CBOR text zip to about 16 KiB; before login they may inflate to 1 MiB only.
    QCborMap bomb = loginCall(QString(16 * 1024 * 1024, QLatin1Char(' ')), QStringLiteral("x"));
    bomb.insert(key::user, kClientUser);
    bomb.insert(key::pass, kDefaultIdentityPassword);
    // Packed with compression level 9. The QString of 16 Mi characters takes 32 MiB and is dropped
    // on the next line before the sends, so it does not add to the measured memory.
    const QByteArray frame = WireFrame::pack(bomb.toCborValue().toCbor(), 9);
    bomb = QCborMap();
    QVERIFY(frame.size() < 64 * 1024);
    // Eight connections each send the compressed frame. Each socket waits at most 2 s to be
    // written and 2 s for an answer, then it is closed.
    for (int i = 0; i < 8; ++i) {
        auto s = rawSocket();
        s->write(frame);
        s->waitForBytesWritten(2000);
        s->waitForReadyRead(2000);
    }
    QVERIFY(serverAnswers());
    // VmHWM is the process's peak resident size over its whole life, so earlier tests count too.
    // The 256 MiB bound is far below eight full 16 MiB inflations plus their decoding.
    const qint64 peakKb = statusKb(m_server.pid(), "VmHWM");
    qInfo("server peak RSS so far: %lld kB", peakKb);
    QVERIFY2(peakKb > 0 && peakKb < 256 * 1024, qPrintable(QString::number(peakKb)));
}

void tst_ServerTrust::stalledFrameAndSilentConnectionsDropped()
{
    QElapsedTimer clock;
    clock.start();
    auto silent = rawSocket(); // connects and never authenticates
    auto s = rawSocket();
    QVERIFY(!rawLogin(*s, QStringLiteral("desk1"), QStringLiteral("desk1")).isEmpty());
    // After a successful login the frame header promises more bytes than arrive, so only the frame
    // time-out can end the wait.
    s->write(QByteArray::fromHex("000003E8") + QByteArray(10, 'x')); // 1000 bytes announced, 10 sent
    QVERIFY(s->waitForDisconnected(5000));
    QVERIFY(silent->state() != QAbstractSocket::ConnectedState || silent->waitForDisconnected(5000));
    // Both the stalled connection and the silent one must be gone within 5 s, which leaves room
    // for the 1.5 s frame and login limits.
    QVERIFY(clock.elapsed() < 5000);
    // A logged-in connection that stays silent is closed after the idle time-out.
    auto idle = rawSocket();
    QVERIFY(!rawLogin(*idle, QStringLiteral("desk1"), QStringLiteral("desk1")).isEmpty());
    // Still open after 2 s and closed within the next 3 s brackets the 3 s idle limit.
    QVERIFY(!idle->waitForDisconnected(2000));
    QVERIFY(idle->waitForDisconnected(3000));
    // One that keeps asking stays, though its first request is older than the time-out; it is
    // closed the time-out after its last one.
    auto busy = rawSocket();
    const QString token = rawLogin(*busy, QStringLiteral("desk1"), QStringLiteral("desk1"));
    QVERIFY(!token.isEmpty());
    // Four requests about 1.2 s apart span more than the 3 s idle limit. The connection must stay
    // up throughout, so the timer restarts on every request rather than counting from the first
    // one.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!busy->waitForDisconnected(1200));
        QCborMap ask = loginCall(QString(), QString());
        // The LOGIN envelope is reused with its function, arguments and token replaced.
        ask[key::function] = QStringLiteral("GetUserIDByToken");
        ask[key::args] = QCborArray{token};
        ask[key::token] = token;
        QVERIFY(TestServer::exchange(*busy, ask).value(key::ok).toBool());
    }
    QVERIFY(!busy->waitForDisconnected(2000));
    QVERIFY(busy->waitForDisconnected(3000));
}

void tst_ServerTrust::connectionFlood()
{
    // Far more idle connections than the cap (40 here): the newest ones push out the oldest that
    // never authenticated, and a real client still gets in at once.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 300 sockets against a cap of 40. None of them ever logs in.
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, m_server.port());
    }
    // Waits for each socket to connect, up to 1 s apiece. The clock only starts after this loop.
    for (auto &s : idle)
        s->waitForConnected(1000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(serverAnswers());
    qInfo("new client served in %lld ms beside %zu idle connections", clock.elapsed(), idle.size());
    QVERIFY(clock.elapsed() < 1000);
}

void tst_ServerTrust::statementTimeOutAndRowCap()
{
    QElapsedTimer clock;
    clock.start();
    const QString err = TestServer::failure([&] { m_desk->open(kEndless, {}); });
    // The message must state the 4 s limit, and the whole call must end well before 8 s.
    QVERIFY2(err.contains(QLatin1String("ran longer than 4 s")), qPrintable(err));
    QVERIFY(clock.elapsed() < 8000);
    const QString big = TestServer::failure(
        [&] { m_desk->open(QStringLiteral("SELECT a.RDB$FIELD_NAME FROM RDB$FIELDS a, RDB$FIELDS b"), {}); });
    QVERIFY2(big.contains(QLatin1String("more than 1000 rows")), qPrintable(big));
    QVERIFY(serverAnswers());
}

void tst_ServerTrust::abandonedStatementCancelled()
{
    auto s = startEndlessStatement();
    // 300 ms lets the statement start running before the client goes away.
    QTest::qWait(300);
    s->abort(); // the client leaves while its statement runs
    // 700 ms gives the server time to notice the drop, so the measured second starts after any
    // cancellation.
    QTest::qWait(700);
    const double before = cpuSeconds(m_server.pid());
    QTest::qWait(1000);
    const double used = cpuSeconds(m_server.pid()) - before;
    qInfo("server CPU in the second after the client left: %.2f s", used);
    // A cancelled statement leaves the server nearly idle. One still running would use close to a
    // full CPU second here.
    QVERIFY2(used < 0.3, qPrintable(QString::number(used)));
}

void tst_ServerTrust::failedLoginsSlowDown()
{
    // Each attempt uses a fresh connection from the given address, so only the per-address count
    // can carry the delay over.
    const auto attempt = [this](const QString &from, const QString &password) {
        auto s = rawSocket(from);
        return !rawLogin(*s, QStringLiteral("admin"), password).isEmpty();
    };
    const QString attacker = QStringLiteral("127.0.0.3");
    for (int i = 0; i < 5; ++i) // free failures
        QVERIFY(!attempt(attacker, QStringLiteral("guess%1").arg(i)));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i)
        QVERIFY(!attempt(attacker, QStringLiteral("guess")));
    // With the delays the comment lists, three failed attempts wait at least 1750 ms. The test
    // allows 50 ms of slack.
    QVERIFY2(clock.elapsed() >= 1700, qPrintable(QString::number(clock.elapsed()))); // 250 + 500 + 1000 ms
    // The real admin at another desk is not held up.
    // Held up wrongly, either attempt below would wait 2 s (eight failures before it); a login alone
    // may take a few hundred milliseconds on a machine busy with other tests.
    clock.restart();
    QVERIFY(attempt(QStringLiteral("127.0.0.4"), QStringLiteral("admin")));
    QVERIFY(clock.elapsed() < 1000);
    // At the guessing desk the right password still works, late, and clears the count.
    QVERIFY(attempt(attacker, QStringLiteral("admin")));
    clock.restart();
    QVERIFY(!attempt(attacker, QStringLiteral("guess")));
    QVERIFY(clock.elapsed() < 1000);
}

void tst_ServerTrust::fileLinksNotFollowed()
{
    // Creates the real file with content "secret". Both symlinks below point at it.
    m_desk->filePutBlock(QStringLiteral("Links/real.txt"), 0, "secret", true);
    const QString dir = QDir(filesRoot()).filePath(QStringLiteral("Links"));
    QVERIFY(QFile::link(dir + QStringLiteral("/real.txt"), dir + QStringLiteral("/link.txt")));
    // A symlink named as the upload part of new.txt, so a put to new.txt would write through it
    // unless links are refused.
    QVERIFY(QFile::link(dir + QStringLiteral("/real.txt"), dir + QStringLiteral("/new.txt.part")));
    qint64 total = 0;
    const QString err =
        TestServer::failure([&] { m_desk->fileGetBlock(QStringLiteral("Links/link.txt"), 0, &total); });
    QVERIFY2(err.contains(QLatin1String("denied")), qPrintable(err));
    for (const QString &name : {QStringLiteral("Links/link.txt"), QStringLiteral("Links/new.txt")}) {
        // Whether these puts fail is not checked. Only the content of real.txt below is.
        TestServer::failure([&] { m_desk->filePutBlock(name, 0, "overwritten", true); });
    }
    QFile real(dir + QStringLiteral("/real.txt"));
    QVERIFY(real.open(QIODevice::ReadOnly));
    QCOMPARE(real.readAll(), QByteArray("secret"));
}

void tst_ServerTrust::failedPutsLeaveNoPart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("gap in offsets") << "Up/gap.txt" << qint64(100);
    QTest::newRow("negative offset") << "Up/neg.txt" << qint64(-5);
    QTest::newRow("folder as target") << "Up" << qint64(0);
}

void tst_ServerTrust::failedPutsLeaveNoPart()
{
    QFETCH(QString, path);
    QFETCH(qint64, offset);
    // Makes sure the Up folder exists before each row.
    m_desk->filePutBlock(QStringLiteral("Up/first.txt"), 0, "x", true); // makes the folder
    // For the gap row a 5-byte block is written first, so the following put at offset 100 leaves a
    // gap.
    if (offset > 0)
        m_desk->filePutBlock(path, 0, "start", false);
    // The failure helper returns "<no error>" when the call succeeded, so any other text means the
    // put was refused.
    QVERIFY(TestServer::failure([&] { m_desk->filePutBlock(path, offset, "more", true); }) !=
            QLatin1String("<no error>"));
    // Part files are searched for in the root and in Up. For the gap row this means even the part
    // left by the first block must be gone.
    const QStringList parts = QDir(filesRoot()).entryList({QStringLiteral("*.part")}, QDir::Files) +
                              QDir(filesRoot() + QStringLiteral("/Up")).entryList({"*.part"}, QDir::Files);
    QVERIFY2(parts.isEmpty(), qPrintable(parts.join(QLatin1Char(','))));
}

void tst_ServerTrust::badFileNamesRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("newline") << "Up/a\nb.txt";
    QTest::newRow("tab") << "Up/a\tb.txt";
    QTest::newRow("single blank") << "Up/ ";
    QTest::newRow("blank folder") << " /a.txt";
    QTest::newRow("ends in blank") << "Up/a.txt ";
    QTest::newRow("ends in dot") << "Up/a.";
}

void tst_ServerTrust::badFileNamesRefused()
{
    QFETCH(QString, path);
    const QString err = TestServer::failure([&] { m_desk->filePutBlock(path, 0, "x", true); });
    // Every row must be refused by name, before any file is written.
    QVERIFY2(err.startsWith(QLatin1String("Invalid file name")), qPrintable(err));
}

void tst_ServerTrust::tokensSurviveRestartUntilLogout()
{
    // The token comes from a separate logged-in connection as desk2, whose logout is used below.
    auto hc = LoggedInConnection(m_server, QStringLiteral("desk2"));
    const QString token = hc->Token();
    QVERIFY(m_server.restart());
    auto c = m_server.client();
    c->setToken(token);
    // A fresh client presenting the old token after the restart is accepted, so tokens outlive the
    // process.
    QCOMPARE(c->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}).rows.size(), 1);
    QVERIFY(hc->Logout());
    QVERIFY(hc->Token().isEmpty());
    const QString err =
        TestServer::failure([&] { c->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}); });
    // Logout on one connection invalidates the token for every other client using it.
    QCOMPARE(err, QString(kNotAuthenticated));
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
}

void tst_ServerTrust::tokenExpires()
{
    // A 2 s idle limit with a 3 s wait makes the token expire. The limit is set back to 12 hours
    // and the server restarted afterwards.
    m_server.setSetting(QStringLiteral("token_idle_secs"), 2);
    QVERIFY(m_server.restart());
    auto c = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    QCOMPARE(c->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}).rows.size(), 1);
    QTest::qWait(3000);
    const QString err =
        TestServer::failure([&] { c->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}); });
    QCOMPARE(err, QString(kNotAuthenticated));
    m_server.setSetting(QStringLiteral("token_idle_secs"), 12 * 3600);
    QVERIFY(m_server.restart());
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
}

void tst_ServerTrust::shutdownCancelsRunningStatement()
{
    // Ten minutes, so only the shutdown can end the statement.
    m_server.setSetting(QStringLiteral("statement_timeout_ms"), 600000);
    QVERIFY(m_server.restart());
    auto s = startEndlessStatement();
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    m_server.stop();
    qInfo("SIGTERM to exit with a running statement: %lld ms", clock.elapsed());
    // Stopping must not wait for the statement, and the process must exit normally. The 4 s limit
    // is then restored for the tests that follow.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(m_server.process().exitStatus(), QProcess::NormalExit);
    m_server.setSetting(QStringLiteral("statement_timeout_ms"), 4000);
    QVERIFY(m_server.restart());
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
}

QTEST_GUILESS_MAIN(tst_ServerTrust)
#include "tst_servertrust.moc"
