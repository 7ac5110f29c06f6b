// Two desks in one process, each logged in to a server of its own: every form is made for the session
// of the window it opens in and reads that session's server, never the other desk's.
#include "app/LoginSession.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovSession.h"
#include "net/WireClient.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TfEntityListForm.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/SessionSaving.h"
#include "shell/TabManager.h"
#include "TestDialogs.h"
#include "TestServer.h"
#include "text/TextLoading.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// One resource only this server has.
QString resourceRow(int id, const char *name)
{
    return QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, CODE, NAME, IDRESOURCEGROUP) VALUES (%1, 'X%1', "
                          "'%2', 3);\n")
        .arg(id)
        .arg(QString::fromUtf8(name));
}

// A desk as the program builds it: connection, main window and login session.
struct TDesk {
    TRecordingDialogs dialogs;
    TmHC hc{dialogs};
    TfTabManager window{dialogs};
    TLoginSession login{hc, window};

    TDesk(const TestServer &server)
    {
        hc.SetHost(QStringLiteral("127.0.0.1"), server.port());
        RegisterRefBookForms(window);
        login.Sessions().Ask = [](const QString &, const QString &, int, const QList<int> &,
                                  const QString &) { return 2; }; // leave without saving the tabs
    }
    bool logIn(const QString &name)
    {
        window.LoginPanel()->edLogin->setText(name);
        window.LoginPanel()->edPassword->setText(name);
        QTest::mouseClick(window.LoginPanel()->bLogin, Qt::LeftButton);
        return login.IsLoggedIn();
    }
};
} // namespace

class tst_TwoDesks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachFormWorksInItsOwnSession();
    void noFormWithoutASession();

private:
    TestServer m_a, m_b;
};

void tst_TwoDesks::initTestCase()
{
    m_a.setFixture(resourceRow(900, "Только в корпусе А"));
    m_b.setFixture(resourceRow(901, "Только в корпусе Б"));
    QString error;
    QVERIFY2(m_a.start(&error), qPrintable(error));
    QVERIFY2(m_b.start(&error), qPrintable(error));
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    RegisterHotelWelcome();
    RegisterRefBookForms();
}

void tst_TwoDesks::eachFormWorksInItsOwnSession()
{
    TDesk first(m_a), second(m_b);
    QVERIFY(first.logIn(QStringLiteral("admin")));
    QVERIFY(second.logIn(QStringLiteral("desk1")));
    TovSession *one = first.login.Session(), *two = second.login.Session();
    QVERIFY(one && two && one != two);
    QCOMPARE(one->Client().port(), m_a.port());
    QCOMPARE(two->Client().port(), m_b.port());
    QVERIFY(one->UserID() != two->UserID()); // admin and desk1
    QCOMPARE(first.window.WelcomePage()->Session(), one);
    QCOMPARE(second.window.WelcomePage()->Session(), two);

    // The same book by its class name in both windows: each lists its own server's rows.
    auto *onA = qobject_cast<TfEntityListForm *>(
        first.window.RunFormByClassName(QStringLiteral("TfSprResources"), false));
    auto *onB = qobject_cast<TfEntityListForm *>(
        second.window.RunFormByClassName(QStringLiteral("TfSprResources"), false));
    QVERIFY(onA && onB);
    QCOMPARE(onA->Session(), one);
    QCOMPARE(onB->Session(), two);
    QVERIFY(onA->qSpr->Locate(QStringLiteral("ID"), {900}));
    QVERIFY(!onA->qSpr->Locate(QStringLiteral("ID"), {901}));
    QVERIFY(onB->qSpr->Locate(QStringLiteral("ID"), {901}));
    QVERIFY(!onB->qSpr->Locate(QStringLiteral("ID"), {900}));

    // A statement of one session reaches only its server, whatever the other desk does meanwhile.
    QVERIFY(second.login.Logout());
    QCOMPARE(second.window.Session(), nullptr);
    std::unique_ptr<TovQuery> q(CreateQuery(*one, nullptr));
    q->SetSQLText(QStringLiteral("SELECT COUNT(*) FROM HOTEL_RESOURCES WHERE ID = 900"));
    q->Open();
    QCOMPARE(q->Fields(0)->AsInteger(), 1);
    QVERIFY(first.dialogs.messages.isEmpty() && second.dialogs.messages.isEmpty());
    QVERIFY(first.login.Logout());
}

// Before login (and after logout) a window has no session: opening a form is refused with the
// user's message instead of building a form that would fall back on another connection.
void tst_TwoDesks::noFormWithoutASession()
{
    TDesk desk(m_a);
    QCOMPARE(desk.window.Session(), nullptr);
    QVERIFY_THROWS_EXCEPTION(ovnet::OvError,
                             desk.window.RunFormByClassName(QStringLiteral("TfSprResources"), false));
    QCOMPARE(desk.window.TabCount(), 0);
    QVERIFY(desk.logIn(QStringLiteral("admin")));
    QVERIFY(desk.window.RunFormByClassName(QStringLiteral("TfSprResources"), false));
    QVERIFY(desk.login.Logout());
    QVERIFY_THROWS_EXCEPTION(ovnet::OvError, desk.window.RunFormSprBySprID(1, QStringLiteral("Книга")));
}

QTEST_MAIN(tst_TwoDesks)
#include "tst_twodesks.moc"
