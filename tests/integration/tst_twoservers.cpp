// Two orvanta-server processes on one database of a Firebird server: clients on both see the same
// data, record locks and generators hold across them, and a desk moves from one to the other
// through the login panel's server list.
#include "app/LoginSession.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "FirebirdServer.h"
#include "LoadRun.h"
#include "net/WireProtocol.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/SessionSaving.h"
#include "shell/TabManager.h"
#include "TestServer.h"
#include "TestSession.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// Runs two servers on one Firebird database and drives them through TmHC desks. initTestCase
// starts Firebird, then server A, which loads the fixture and so builds the database, and only
// then server B, which opens the same file. Most cases get their desks from desk(), which logs in
// as admin through the transport's LOGIN call and keeps the returned token. The cases check that a
// lock taken through one server blocks the other, that one generator gives rising values to both,
// that a load over both ports stays consistent, and that a logged-out window can switch servers
// from its host list and still find its rows.
class tst_TwoServers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordLocksAcrossServers();
    void generatorsAcrossServers();
    void writesFromBothAddUp();
    void deskMovesThroughTheServerList();

private:
    bool startServer(TestServer &server, bool buildsDatabase, QString *error);
    std::unique_ptr<TmHC> desk(const TestServer &server, const QString &computer);
    static void login(TmHC &hc);
    static bool loginOnPanel(TfTabManager &window, TLoginSession &session);

    FirebirdServer m_firebird;
    TestServer m_a;
    TestServer m_b;
};

void tst_TwoServers::initTestCase()
{
    // An empty reason means Firebird can run here; any other text skips the whole class, since the
    // skip happens in initTestCase.
    const QString reason = FirebirdServer::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    QString error;
    QVERIFY2(m_firebird.start(&error), qPrintable(error));
    // A starts first with buildsDatabase set, so the database exists before B is pointed at it.
    QVERIFY2(startServer(m_a, true, &error), qPrintable(error));
    QVERIFY2(startServer(m_b, false, &error), qPrintable(error));
}

bool tst_TwoServers::startServer(TestServer &server, bool buildsDatabase, QString *error)
{
    // Both servers get the same database name and password from the one Firebird instance, which
    // is what makes their data, locks and generators shared.
    server.setSetting(QStringLiteral("database"), m_firebird.databaseName(QStringLiteral("orvanta.fdb")));
    server.setSetting(QStringLiteral("db_password"), m_firebird.password());
    if (buildsDatabase) // the first server builds the database; the second finds it
        server.setFixture(loadrun::kFixture);
    return server.start(error);
}

void tst_TwoServers::login(TmHC &hc)
{
    // LOGIN returns the session token; a failed QVERIFY here only leaves this helper, so the test
    // is marked failed but the caller goes on.
    hc.SetToken(hc.Transport()
                    .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                  {QStringLiteral("admin"), QStringLiteral("admin")})
                    .toString());
    QVERIFY(!hc.Token().isEmpty());
}

std::unique_ptr<TmHC> tst_TwoServers::desk(const TestServer &server, const QString &computer)
{
    auto hc = std::make_unique<TmHC>(LogOnlyDialogs());
    hc->SetHost(QStringLiteral("127.0.0.1"), server.port());
    login(*hc);
    hc->MainSettings().UserID = 1;
    hc->MainSettings().ComputerName = computer;
    return hc;
}

void tst_TwoServers::recordLocksAcrossServers()
{
    auto onA = desk(m_a, QStringLiteral("DESK-A"));
    auto onB = desk(m_b, QStringLiteral("DESK-B"));
    // Trace: A holds room 7, so B is refused 7 and takes 8; once A releases 7, B gets it and A is
    // refused 8. B releases both, so no lock is left for later cases.
    QVERIFY(onA->MainSettings().LockRecord(QStringLiteral("HOTEL_ROOMS"), 7, 0, false));
    QVERIFY(!onB->MainSettings().LockRecord(QStringLiteral("HOTEL_ROOMS"), 7, 0, false));
    QVERIFY(onB->MainSettings().LockRecord(QStringLiteral("HOTEL_ROOMS"), 8, 0, false));
    onA->MainSettings().UnLockRecord(QStringLiteral("HOTEL_ROOMS"), 7);
    QVERIFY(onB->MainSettings().LockRecord(QStringLiteral("HOTEL_ROOMS"), 7, 0, false));
    QVERIFY(!onA->MainSettings().LockRecord(QStringLiteral("HOTEL_ROOMS"), 8, 0, false));
    onB->MainSettings().UnLockRecord(QStringLiteral("HOTEL_ROOMS"), 7);
    onB->MainSettings().UnLockRecord(QStringLiteral("HOTEL_ROOMS"), 8);
}

// One sequence, whichever server asks: every value new and larger than the one before.
void tst_TwoServers::generatorsAcrossServers()
{
    auto onA = desk(m_a, QStringLiteral("DESK-A"));
    auto onB = desk(m_b, QStringLiteral("DESK-B"));
    qint64 last = 0;
    for (int i = 0; i < 20; ++i) {
        // Every third call goes to B: i = 0, 3, …, 18 gives B seven of the twenty values and A
        // thirteen, interleaved.
        TmHC &hc = i % 3 == 0 ? *onB : *onA;
        const qint64 id = hc.GetNewGeneratorValue(QStringLiteral("LOAD_IDS"));
        QVERIFY2(id > last, qPrintable(QStringLiteral("%1 after %2").arg(id).arg(last)));
        last = id;
    }
    // Ten values taken at once right after the loop must end at last + 10, e.g. 130 when last is
    // 120.
    QCOMPARE(onB->GetFewNewGeneratorValues(QStringLiteral("LOAD_IDS"), 10), last + 10);
}

void tst_TwoServers::writesFromBothAddUp()
{
    const auto admin = m_a.client(QStringLiteral("admin"), QStringLiteral("admin"));
    // The table is emptied first, so the run starts from no rows.
    admin->execute(QStringLiteral("DELETE FROM LOAD_ROWS"), {});
    const loadrun::Result r = loadrun::Run({{m_a.port(), m_b.port()}, 10, 60});
    QVERIFY2(r.consistent(), qPrintable(r.summary()));
    // The three counts must add up to 600, the product of the two numbers passed to Run.
    QCOMPARE(r.inserts + r.updates + r.deletes, qint64(600));
}

bool tst_TwoServers::loginOnPanel(TfTabManager &window, TLoginSession &session)
{
    window.LoginPanel()->edLogin->setText(QStringLiteral("admin"));
    window.LoginPanel()->edPassword->setText(QStringLiteral("admin"));
    QTest::mouseClick(window.LoginPanel()->bLogin, Qt::LeftButton);
    return session.IsLoggedIn();
}

// From the login panel's server list: the desk logs out on one server, picks the other and goes on
// with the rows it wrote there; a lock it takes shows on the first server at once.
void tst_TwoServers::deskMovesThroughTheServerList()
{
    TRecordingDialogs dialogs;
    QStringList &errors = dialogs.messages;
    TmHC hc(dialogs);
    hc.SetHost(QStringLiteral("127.0.0.1"), m_a.port());
    RegisterHotelWelcome();
    TfTabManager window(dialogs);
    TLoginSession session(hc, window);
    session.Sessions().Ask = [](const QString &, const QString &, int, const QList<int> &, const QString &) {
        return 2; // leave without saving the tabs
    };
    // Each entry maps a caption to one server's host:port; the same captions are put in lbHosts
    // below.
    window.HostValues() = {QStringLiteral("Корпус 1=127.0.0.1:%1").arg(m_a.port()),
                           QStringLiteral("Корпус 2=127.0.0.1:%1").arg(m_b.port())};
    window.LoginPanel()->lbHosts->addItems({QStringLiteral("Корпус 1"), QStringLiteral("Корпус 2")});
    window.LoginPanel()->lbHosts->setVisible(true);
    window.show();

    QVERIFY(loginOnPanel(window, session));
    // The query outlives the first session and is reopened after the move.
    std::unique_ptr<TovQuery> q(CreateQuery(hc.MainSettings(), nullptr));
    q->SetSQLText(QStringLiteral("SELECT ID, CLIENT, VAL FROM LOAD_ROWS WHERE CLIENT = 900"));
    q->SetTableName(QStringLiteral("LOAD_ROWS"));
    q->Open();
    q->Append();
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(hc.GetNewGeneratorValue(QStringLiteral("LOAD_IDS")));
    q->FieldByName(QStringLiteral("CLIENT")).SetAsInteger(900);
    q->FieldByName(QStringLiteral("VAL")).SetAsInteger(1);
    q->Post();
    q->Resolve();
    q->Close();
    QVERIFY(session.Logout());
    // Objects the logout scheduled with deleteLater are destroyed before the next login.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Row 1 is Корпус 2; Return applies the pick, and the next check proves it by the transport's
    // port.
    window.LoginPanel()->lbHosts->setCurrentRow(1);
    QTest::keyClick(window.LoginPanel()->lbHosts, Qt::Key_Return);
    QCOMPARE(hc.Transport().port(), m_b.port());
    QVERIFY(loginOnPanel(window, session));
    q->Open();
    // One row shows that B reads what was written through A.
    QCOMPARE(q->RecordCount(), 1);
    QVERIFY(hc.MainSettings().LockRecord(QStringLiteral("LOAD_ROWS"), 900, 0, false));
    auto onA = desk(m_a, QStringLiteral("DESK-A"));
    // The lock taken through B refuses a new desk on A at once.
    QVERIFY(!onA->MainSettings().LockRecord(QStringLiteral("LOAD_ROWS"), 900, 0, false));
    q->Edit();
    q->FieldByName(QStringLiteral("VAL")).SetAsInteger(2);
    q->Post();
    q->Resolve();
    hc.MainSettings().UnLockRecord(QStringLiteral("LOAD_ROWS"), 900);
    // A reads 2, so the edit made through B reached the shared row.
    QCOMPARE(onA->Transport()
                 .open(QStringLiteral("SELECT VAL FROM LOAD_ROWS WHERE CLIENT = 900"), {})
                 .rows.value(0)
                 .value(0)
                 .toInt(),
             2);
    q.reset();
    QVERIFY(session.Logout());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

QTEST_MAIN(tst_TwoServers)
#include "tst_twoservers.moc"
