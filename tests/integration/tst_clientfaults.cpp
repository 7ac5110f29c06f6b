// The client when its server fails: killed while a request waits and started again, a client that
// dies in the middle of writing, and a server that stops answering.
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovDataError.h"
#include "dataaccess/ovQuery.h"
#include "net/WireError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "text/ErrorTexts.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <csignal>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace key = ovnet::key;

namespace
{
constexpr int kBatch = 5000; // rows of the write that its client abandons
}

class tst_ClientFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void serverKilledWhileWaiting();
    void clientGoneMidResolve_data();
    void clientGoneMidResolve();
    void stoppedServerTimesOutInRussian();

private:
    std::unique_ptr<TovQuery> query(const QString &sql);
    QString failure(TovQuery &q);
    qint64 count(const QString &where);
    bool stopServer();
    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
};

void tst_ClientFaults::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    m_server.setFixture(
        QStringLiteral("CREATE TABLE T_FAULTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n"));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = std::make_unique<TmHC>(LogOnlyDialogs());
    m_hc->SetHost(QStringLiteral("127.0.0.1"), m_server.port());
    m_hc->Transport().setReconnectInterval(200);
    m_hc->SetToken(m_hc->Transport()
                       .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                     {QStringLiteral("admin"), QStringLiteral("admin")})
                       .toString());
}

void tst_ClientFaults::cleanupTestCase()
{
    m_hc.reset();
}

void tst_ClientFaults::init()
{
    query(QStringLiteral("DELETE FROM T_FAULTS"))->ExecSQL();
    query(QStringLiteral("INSERT INTO T_FAULTS (ID, NAME) SELECT 1, 'one' FROM RDB$DATABASE UNION ALL "
                         "SELECT 2, 'two' FROM RDB$DATABASE"))
        ->ExecSQL();
}

std::unique_ptr<TovQuery> tst_ClientFaults::query(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(sql);
    q->SetTableName(QStringLiteral("T_FAULTS"));
    return q;
}

QString tst_ClientFaults::failure(TovQuery &q)
{
    try {
        q.Open();
    } catch (const TovDataError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

qint64 tst_ClientFaults::count(const QString &where)
{
    auto q = query(QStringLiteral("SELECT COUNT(*) FROM T_FAULTS WHERE ") + where);
    q->Open();
    return q->Fields(0)->AsInteger();
}

// SIGSTOP reaches the threads of a process one by one: wait until the whole process stands still.
bool tst_ClientFaults::stopServer()
{
    const qint64 pid = m_server.pid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    for (int i = 0; i < 500; ++i) {
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            stat.close();
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "T")
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// The request that was on its way fails with an error; the next one reconnects (attempts counted
// down) and the edits that were waiting are written then.
void tst_ClientFaults::serverKilledWhileWaiting()
{
    auto edited = query(QStringLiteral("SELECT ID, NAME FROM T_FAULTS ORDER BY ID"));
    edited->Open();
    edited->Edit();
    edited->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("edited offline"));
    edited->Post();

    // Stopped first, so the request surely waits when the server dies.
    QVERIFY(stopServer());
    QTimer::singleShot(300, this, [this] { m_server.process().kill(); });
    auto waiting = query(QStringLiteral("SELECT COUNT(*) FROM T_FAULTS"));
    QCOMPARE(failure(*waiting), QString(ovnet::wiretext::connectionLost));
    QCOMPARE(UserErrorText(ovnet::wiretext::connectionLost), TextByKey(QStringLiteral("err_connectionlost")));
    QVERIFY(edited->hasPendingChanges());
    QCOMPARE(edited->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("edited offline"));

    // While the server is away, writing counts the attempts down and fails; the edits stay.
    QVERIFY(m_server.process().state() == QProcess::NotRunning || m_server.process().waitForFinished(10000));
    m_hc->Transport().setReconnectInterval(10);
    QSignalSpy away(m_hc.get(), &TmHC::reconnecting);
    QVERIFY_THROWS_EXCEPTION(TovDataError, edited->Resolve());
    m_hc->Transport().setReconnectInterval(200);
    QCOMPARE(away.count(), TmHC::kMaxReconnectAttempts);
    QVERIFY(edited->hasPendingChanges());

    QVERIFY(m_server.restart());
    QSignalSpy reconnecting(m_hc.get(), &TmHC::reconnecting);
    QSignalSpy connected(m_hc.get(), &TmHC::connected);
    QString resolveError = QStringLiteral("<no error>");
    try {
        edited->Resolve();
    } catch (const TovDataError &e) {
        resolveError = e.message();
    }
    QCOMPARE(resolveError, QStringLiteral("<no error>"));
    QVERIFY(reconnecting.count() >= 1); // the link is made anew, the attempts counted down
    QCOMPARE(reconnecting.first().at(0).toInt(), TmHC::kMaxReconnectAttempts);
    QVERIFY(connected.count() >= 1);
    QVERIFY(!edited->hasPendingChanges());
    QCOMPARE(count(QStringLiteral("ID = 1 AND NAME = 'edited offline'")), 1);
}

void tst_ClientFaults::clientGoneMidResolve_data()
{
    QTest::addColumn<double>("sentShare");
    QTest::addColumn<bool>("mayBeWritten");
    QTest::newRow("gone inside the frame") << 0.5 << false;
    // The server may still write it or drop it on seeing the hang-up; either way all or nothing.
    QTest::newRow("gone right after the frame") << 1.0 << true;
}

// A write is all or nothing: whatever moment the client dies, no count between is ever seen, and
// nothing stays locked.
void tst_ClientFaults::clientGoneMidResolve()
{
    QFETCH(double, sentShare);
    QFETCH(bool, mayBeWritten);
    QCborArray rows;
    for (int i = 0; i < kBatch; ++i)
        rows.append(QCborArray{1000 + i, QStringLiteral("batch row %1").arg(i)});
    const QCborArray cols{QCborMap{{key::name, "ID"}, {key::type, int(ovnet::FieldType::Integer)}},
                          QCborMap{{key::name, "NAME"}, {key::type, int(ovnet::FieldType::Text)}}};
    const QCborMap body{{key::op, ovnet::op::resolve},
                        {key::service, ovnet::kQueryService},
                        {key::token, m_hc->Token()},
                        {key::table, "T_FAULTS"},
                        {key::columns, cols},
                        {key::keys, QCborArray{"ID"}},
                        {key::inserted, rows},
                        {key::user, ovnet::kClientUser},
                        {key::pass, ovnet::kDefaultIdentityPassword}};
    const auto link = m_server.rawSocket();
    QTcpSocket &dying = *link;
    QVERIFY(dying.state() == QAbstractSocket::ConnectedState);
    // The token first: only then does the server read a frame larger than a login.
    QVERIFY(TestServer::exchange(dying, {{key::op, ovnet::op::call},
                                         {key::service, ovnet::kQueryService},
                                         {key::function, "GetUserIDByToken"},
                                         {key::args, QCborArray{m_hc->Token()}},
                                         {key::token, m_hc->Token()}})
                .value(key::ok)
                .toBool());
    const QByteArray frame = ovnet::WireFrame::pack(body.toCborValue().toCbor());
    dying.write(frame.left(qsizetype(double(frame.size()) * sentShare)));
    QVERIFY(dying.waitForBytesWritten(5000));
    dying.abort();

    QDeadlineTimer settle(3000);
    while (!settle.hasExpired()) {
        const qint64 seen = count(QStringLiteral("ID >= 1000"));
        QVERIFY2(seen == 0 || (mayBeWritten && seen == kBatch), qPrintable(QString::number(seen)));
        QTest::qWait(100);
    }
    // No lock is left behind: the same keys can be written at once.
    query(QStringLiteral("DELETE FROM T_FAULTS WHERE ID >= 1000"))->ExecSQL();
    query(QStringLiteral("INSERT INTO T_FAULTS (ID, NAME) VALUES (1000, 'again')"))->ExecSQL();
    QCOMPARE(count(QStringLiteral("ID >= 1000")), 1);
}

// A server that is there but does not answer: the request ends after its time-out with the
// Russian text, and the window repaints and runs its timers all the while.
void tst_ClientFaults::stoppedServerTimesOutInRussian()
{
    QLabel window(QStringLiteral("desk"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int paints = 0;
    int ticks = 0;
    struct PaintCounter : QObject {
        int *n;
        explicit PaintCounter(int *count) : n(count) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            *n += e->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    window.installEventFilter(&counter);
    QTimer clock;
    connect(&clock, &QTimer::timeout, &window, [&] {
        ++ticks;
        window.update();
    });
    clock.start(50);

    m_hc->Transport().setRequestTimeout(1500);
    QVERIFY(stopServer());
    QElapsedTimer waited;
    waited.start();
    auto q = query(QStringLiteral("SELECT COUNT(*) FROM T_FAULTS"));
    const QString error = failure(*q);
    const qint64 ms = waited.elapsed();
    ::kill(pid_t(m_server.pid()), SIGCONT);
    m_hc->Transport().setRequestTimeout(30000);

    QCOMPARE(error, QString(ovnet::wiretext::timedOut));
    const QString shown = UserErrorText(error);
    QCOMPARE(shown, TextByKey(QStringLiteral("err_timeout")));
    QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))), qPrintable(shown));
    QVERIFY2(ms >= 1400 && ms < 5000, qPrintable(QString::number(ms)));
    QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
    QVERIFY2(paints >= 10, qPrintable(QString::number(paints)));
    // The link was dropped with the late reply; the next request gets a fresh one.
    QCOMPARE(count(QStringLiteral("ID > 0")), 2);
}

QTEST_MAIN(tst_ClientFaults)
#include "tst_clientfaults.moc"
