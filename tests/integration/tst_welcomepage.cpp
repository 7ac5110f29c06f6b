// The welcome page filled from the demo database: hotel name and logo from the settings row, the
// user's roles one per line, and the buttons, automatic forms and administration item by rights.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "net/WireProtocol.h"
#include "shell/FormRegistry.h"
#include "shell/HotelWelcome.h"
#include "shell/TabManager.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

// Checks the welcome page against the demo database through one admin connection and one
// TovSession that all cases share. initTestCase registers TfStubForm under four form class names,
// so any form opened by one of those names is an empty form whose object name is that class name.
// It also adds a user with no role and two extra roles for user 2. init gives each case a fresh
// TfTabManager on the shared session. sessionFor builds a TdHR for one login, and cleanup detaches
// that TdHR from the session again.
class TfStubForm : public TAdvancedForm
{
    Q_OBJECT
public:
    TfStubForm(TovSession &session, const QString &className) : TAdvancedForm(session)
    {
        setObjectName(className);
    }
};

class tst_WelcomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void hotelNameAndLogo_data();
    void hotelNameAndLogo();
    void userRolesAndHost_data();
    void userRolesAndHost();
    void rightsOfDemoUsers_data();
    void rightsOfDemoUsers();

private:
    std::unique_ptr<TdHR> sessionFor(const QString &login);
    void exec(const QString &sql);
    TovQuery *OpenSettings(QObject *owner);

    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TfTabManager> m_tm;
    TRecordingDialogs m_dialogs;
    std::unique_ptr<TovSession> m_session; // its data module is the user's of the case
    // Refers into m_dialogs, which is declared above it and so is built first.
    QStringList &m_errors = m_dialogs.messages;
    QTemporaryDir m_dataDir;
};

void tst_WelcomePage::exec(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

void tst_WelcomePage::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"), {}, &m_dialogs);
    m_session = std::make_unique<TovSession>(m_hc->MainSettings(), m_dialogs);
    SetDataFolder(m_dataDir.path());
    RegisterHotelWelcome();
    // Each factory captures its name by value and builds a TfStubForm with that name.
    for (const QString &name :
         {QStringLiteral("TfAppointment"), QStringLiteral("TfSprResources"),
          QStringLiteral("TfSprResourceGroups"), QStringLiteral("TfSprResourceHolidays")})
        RegisterFormClass(name, [name](TovSession &session) { return new TfStubForm(session, name); });
    // A user in no role, and two more roles for desk1.
    exec(QStringLiteral(
        "INSERT INTO HOTEL_USERS (ID, USERLOGIN, FIO, ISACTIVE) VALUES (990, 'nobody', 'Никто', 1)"));
    exec(QStringLiteral("INSERT INTO HOTEL_USERGROUPS (ID, NAME) VALUES (91, 'Кассиры')"));
    exec(QStringLiteral("INSERT INTO HOTEL_USERGROUPS (ID, NAME) VALUES (92, 'Горничные')"));
    // User 2 is desk1, whose three roles in userRolesAndHost are Регистратура plus these two.
    exec(QStringLiteral("INSERT INTO HOTEL_USERBYGROUPS (ID, IDUSER, IDGROUP) VALUES (91, 2, 91)"));
    exec(QStringLiteral("INSERT INTO HOTEL_USERBYGROUPS (ID, IDUSER, IDGROUP) VALUES (92, 2, 92)"));
}

void tst_WelcomePage::cleanupTestCase()
{
    // The session was built on m_hc's MainSettings, so it is released first.
    m_session.reset();
    m_hc.reset();
}

void tst_WelcomePage::init()
{
    m_errors.clear();
    // A fresh tab manager per case, so tabs opened by one case never count in the next.
    m_tm = std::make_unique<TfTabManager>(m_dialogs);
    m_tm->SetSession(m_session.get());
    m_tm->resize(1000, 700);
    m_tm->show();
}

void tst_WelcomePage::cleanup()
{
    m_tm.reset();
    // The TdHR set in rightsOfDemoUsers is destroyed when that case returns, so the session must
    // not keep pointing at it.
    m_session->SetHR(nullptr);
    // Runs pending deleteLater deletions from the torn-down window before the next case starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<TdHR> tst_WelcomePage::sessionFor(const QString &login)
{
    // Builds the user's data module by hand: the ID and FIO are read by login, then the rights and
    // allowed hotels are loaded for that ID.
    auto hr = std::make_unique<TdHR>(m_hc->MainSettings());
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(QStringLiteral("SELECT ID, FIO FROM HOTEL_USERS WHERE USERLOGIN = :L"));
    q->ParamByName(QStringLiteral("L")).SetAsString(login);
    q->Open();
    hr->UserID = q->FieldByName(QStringLiteral("ID")).AsInteger();
    hr->UserName = q->FieldByName(QStringLiteral("FIO")).AsString();
    hr->LoadUserRights();
    hr->LoadAllowedHotels();
    return hr;
}

// The settings row as the login leaves it open.
TovQuery *tst_WelcomePage::OpenSettings(QObject *owner)
{
    // Parented to owner, so the query is destroyed with the page it was opened for.
    TovQuery *q = CreateQuery(m_hc->MainSettings(), owner);
    q->SetSQLText(
        QStringLiteral("SELECT NAME,IsTest,IDPAYERTYPEFORPACKAGE,IDDEFAULTHOTEL, IDDEFAULTFIRM, "
                       "IDDEFAULTWARRANTY, IDDEFAULTRATEPLAN, IDDEFAULTGUESTTYPE, IDDEFAULTAIM, logo "
                       "FROM HOTEL_SETTINGS"));
    q->Open();
    return q;
}

void tst_WelcomePage::hotelNameAndLogo_data()
{
    QTest::addColumn<QString>("logoUpdate");
    QTest::addColumn<QSize>("logoSize");
    // Rows run in this order and their UPDATEs stay in the database, so the demo logo is checked
    // before it is cleared or damaged.
    QTest::newRow("demo logo") << QString() << QSize(64, 64);
    QTest::newRow("no logo") << "UPDATE HOTEL_SETTINGS SET LOGO = NULL" << QSize(0, 0);
    QTest::newRow("damaged logo") << "UPDATE HOTEL_SETTINGS SET LOGO = 'not a picture'" << QSize(0, 0);
}

void tst_WelcomePage::hotelNameAndLogo()
{
    QFETCH(QString, logoUpdate);
    QFETCH(QSize, logoSize);
    if (!logoUpdate.isEmpty())
        exec(logoUpdate);
    TfHotelWelcome *page = TfHotelWelcome::OpenWelcomePage(*m_tm);
    TovQuery *settings = OpenSettings(page);

    page->ShowHotel(*settings);

    const QString name = QStringLiteral("Orvanta: демонстрационная база");
    QCOMPARE(page->lblDatabaseName->text(), name);
    QCOMPARE(page->imgLogo->toolTip(), name);
    // A NULL or undecodable logo is expected to leave a 0 by 0 pixmap.
    QCOMPARE(page->imgLogo->pixmap().size(), logoSize);
    QVERIFY2(!settings->Active(), "the row's query is closed");
}

void tst_WelcomePage::userRolesAndHost_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("one role") << "admin" << QStringList{QStringLiteral("Администраторы")};
    QTest::newRow("two roles") << "desk2"
                               << QStringList{QStringLiteral("Регистратура"),
                                              QStringLiteral("Автозапуск рабочих форм")};
    QTest::newRow("three roles") << "desk1"
                                 << QStringList{QStringLiteral("Регистратура"), QStringLiteral("Кассиры"),
                                                QStringLiteral("Горничные")};
    QTest::newRow("no role") << "nobody" << QStringList{};
}

void tst_WelcomePage::userRolesAndHost()
{
    QFETCH(QString, login);
    QFETCH(QStringList, roles);
    auto hr = sessionFor(login);
    TfHotelWelcome *page = TfHotelWelcome::OpenWelcomePage(*m_tm);

    page->ShowUserInfo(hr->UserName, hr->UserID, QStringLiteral("127.0.0.1"), m_server.port(), hr->qTmp());

    QCOMPARE(page->lUser->text(), hr->UserName);
    QCOMPARE(page->lHost->text(), QStringLiteral("127.0.0.1 : %1").arg(m_server.port()));
    QVERIFY(!page->lBuild->text().isEmpty());
    // SkipEmptyParts turns an empty label into an empty list, as nobody's row expects; both sides
    // are sorted because the order of roles is not checked.
    QStringList shown = page->lRoles->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    shown.sort();
    roles.sort();
    QCOMPARE(shown, roles);
    QVERIFY(!hr->qTmp().Active());
}

void tst_WelcomePage::rightsOfDemoUsers_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("necessaryTabs");
    QTest::addColumn<bool>("adminShown");
    QTest::newRow("administrator") << "admin" << true << 0 << true;
    QTest::newRow("front desk") << "desk1" << true << 0 << false;
    QTest::newRow("front desk with automatic forms") << "desk2" << true << 4 << false;
    QTest::newRow("no role") << "nobody" << false << 0 << false;
}

void tst_WelcomePage::rightsOfDemoUsers()
{
    QFETCH(QString, login);
    QFETCH(bool, enabled);
    QFETCH(int, necessaryTabs);
    QFETCH(bool, adminShown);
    auto hr = sessionFor(login);
    m_session->SetHR(hr.get());
    TfHotelWelcome *page = TfHotelWelcome::OpenWelcomePage(*m_tm);
    // The item starts in the opposite of the expected state, so the check below passes only if
    // ApplyRoleRights sets it.
    m_tm->MenuItem(QStringLiteral("::admin!usersmanage"))->setVisible(!adminShown);

    page->ApplyRoleRights();

    for (TWelcomeButton *button : page->Buttons())
        QCOMPARE(button->isEnabled(), enabled);
    int necessary = 0;
    for (int i = 0; i < m_tm->TabCount(); ++i)
        necessary += m_tm->TabForm(i)->isNecessary ? 1 : 0;
    QCOMPARE(necessary, necessaryTabs);
    // Tabs are the welcome page plus the necessary ones, so desk2 has 1 + 4 = 5.
    QCOMPARE(m_tm->TabCount(), 1 + necessaryTabs);
    QCOMPARE(m_tm->MenuItem(QStringLiteral("::admin!usersmanage"))->isVisible(), adminShown);
    QCOMPARE(m_errors, QStringList());
    m_tm.reset(); // the forms go before the user's data module
}

QTEST_MAIN(tst_WelcomePage)
#include "tst_welcomepage.moc"
