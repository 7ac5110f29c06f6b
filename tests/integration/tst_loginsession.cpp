// The login session against the demo database: login and logout with the auth log, wrong
// credentials, system settings, door-lock parameters, the server list and the saved session.

#include "app/LoginSession.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSessionBlob.h"
#include "dataaccess/TovSession.h"
#include "encoder/ovLockSystem.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "shell/AnyDialog.h"
#include "shell/FormRegistry.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/SessionSaving.h"
#include "shell/TabManager.h"
#include "shell/TransparentMessage.h"
#include "shell/TWidgetDialogs.h"
#include "shell/uAdvancedForm.h"
#include "TestServer.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QCheckBox>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using ovnet::FieldType;
using ovnet::WireParam;

// A form whose state is one attribute, so that a restored tab shows what was saved.
class TfStateProbe : public TAdvancedForm
{
    Q_OBJECT
public:
    // Gives the tab a fixed title. The session goes to the base form, which the close handler
    // later asks for.
    explicit TfStateProbe(TovSession &session) : TAdvancedForm(session)
    {
        setWindowTitle(QStringLiteral("Проба"));
    }
    // The probe's whole state. GetState writes it and SetState reads it back, so a restored tab's
    // value shows the state went through the stored session and back.
    QString value;
    // Starts from NewStateElement and adds one attribute. The tests expect the element to appear
    // under Forms with the tag TfStateProbe.
    QDomElement GetState() override
    {
        QDomElement state = NewStateElement();
        state.setAttribute(QStringLiteral("Value"), value);
        return state;
    }
    // A missing attribute reads as an empty string, so a stored element without Value restores a
    // probe with an empty value.
    void SetState(const QDomElement &state) override { value = state.attribute(QStringLiteral("Value")); }

    // Whether the session's data module still existed when a probe's close handler ran.
    static inline int closedWithSession = 0;
    // Both counters are static, so they outlive the probes.
    // closingWindowClosesTabsBeforeTheSession sets both to zero before it counts.
    static inline int closedWithoutSession = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Picks the counter by whether the form still sees a session with an HR object while it
        // closes. A tab closed after the session was torn down lands in closedWithoutSession.
        ++(Session() && Session()->HR() ? closedWithSession : closedWithoutSession);
        TAdvancedForm::closeEvent(event);
    }
};

// The desk's own dialogs, except that message boxes are recorded instead of waiting for a click.
class TDeskDialogs : public TWidgetDialogs
{
public:
    QStringList messages;
    // Records the text instead of showing a box, so a test can compare the exact messages in
    // order. The fixture reads this list as m_errors.
    void Message(const QString &text) override { messages << text; }
};

// One server, one admin client that checks the database directly, and one connection, window and
// login session shared by all tests. init resets the answers and stored sessions before each test,
// and cleanup logs out whatever a test left logged in, so each test starts at the login panel.
class tst_LoginSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loginAndLogoutStampTheirOwnRows();
    void logoutRevokesTheToken();
    void menuStatesFollowTheSession();
    void wrongPasswordShowsAuthDenial();
    void enterInEmptyPasswordDoesNothing();
    void panelKeys();
    void systemSettings_data();
    void systemSettings();
    void workstationWithoutLockParams();
    void workstationWithLockParams();
    void wrongLockParamsRefused_data();
    void wrongLockParamsRefused();
    void serverListChoice();
    void badPortIsAConversionError();
    void onlyWelcomePageSavesWithoutAsking();
    void cyrillicFavouriteAndSkinSurviveLogins();
    void tabsSavedWhenChosenAndRestored();
    void secondButtonSavesWithoutTabs();
    void thirdButtonKeepsWorking();
    void unknownClassIsSkipped();
    void damagedBlobRestoresNothing();
    void doNotRestoreSessionSkipsTabsOnce();
    void subFormBlocksLogout();
    void unreachableServerKeepsThePanel();
    void focusStartsOnTheFirstWelcomeButton();
    void refusedTokenEndsTheSessionKeepingTabs();
    void closingWindowClosesTabsBeforeTheSession();
    void closingWindowAsksAndStampsLogout();

private:
    bool login(const QString &name, const QString &password);
    void logoutKeepingNoTabs();
    TfStateProbe *openProbe(const QString &value);
    QVariant scalar(const QString &sql, const QList<WireParam> &params = {});
    void exec(const QString &sql, const QList<WireParam> &params = {});
    QDomDocument storedSession(const QString &login);
    void storeSession(const QString &login, const QString &document);
    static WireParam intParam(const QString &name, qint64 value);
    static WireParam textParam(const QString &name, const QString &value);

    TestServer m_server;
    std::unique_ptr<ovnet::WireClient> m_admin; // checks the database beside the session
    TDeskDialogs m_dialogs;
    std::unique_ptr<TmHC> m_hc;
    std::unique_ptr<TfTabManager> m_window;
    std::unique_ptr<TLoginSession> m_session;
    // Counts how often the save-session question was asked, with the caption of the last one. Each
    // test checks them after its own logout or close.
    int m_asked = 0;
    QString m_askedCaption;
    // Ask returns this value. In the tests, 1 stores the tabs, 2 stores the session without tabs,
    // and 3 cancels the logout or close.
    int m_answer = 2;
    QStringList &m_errors = m_dialogs.messages;
};

WireParam tst_LoginSession::intParam(const QString &name, qint64 value)
{
    // qlonglong keeps the whole 64-bit identifier inside the QVariant.
    return WireParam{name, FieldType::Integer, QVariant(qlonglong(value)), 0};
}

WireParam tst_LoginSession::textParam(const QString &name, const QString &value)
{
    return WireParam{name, FieldType::Text, value, 0};
}

// Returns the first column of the first row, or an invalid QVariant when no row comes back. The
// TIMELOGOUT checks read an invalid value as "no logout stamp yet".
QVariant tst_LoginSession::scalar(const QString &sql, const QList<WireParam> &params)
{
    const ovnet::WireDataset ds = m_admin->open(sql, params);
    return ds.rows.isEmpty() ? QVariant() : ds.rows.first().value(0);
}

// Writes through the admin client beside the session under test, so fixtures and resets never go
// through m_hc.
void tst_LoginSession::exec(const QString &sql, const QList<WireParam> &params)
{
    m_admin->execute(sql, params);
}

// Reads the login's USERBLOB and decodes it. When Decode gives nothing, the document stays empty,
// its documentElement is null, and every firstChildElement check on it reads as null.
QDomDocument tst_LoginSession::storedSession(const QString &login)
{
    const QByteArray blob = scalar(QStringLiteral("SELECT USERBLOB FROM HOTEL_USERS WHERE USERLOGIN = :L"),
                                   {textParam("L", login)})
                                .toByteArray();
    QDomDocument document;
    const std::optional<QString> text = TovSessionBlob::Decode(blob);
    if (text)
        document.setContent(*text);
    return document;
}

// Encodes with the counterpart of the Decode used by storedSession and writes the result as the
// login's USERBLOB. The next login then restores exactly this XML.
void tst_LoginSession::storeSession(const QString &login, const QString &document)
{
    exec(QStringLiteral("UPDATE HOTEL_USERS SET USERBLOB = :B WHERE USERLOGIN = :L"),
         {WireParam{QStringLiteral("B"), FieldType::Blob, TovSessionBlob::Encode(document), 0},
          textParam("L", login)});
}

void tst_LoginSession::initTestCase()
{
    QString error;
    // As in a database from before the parameters were checked where written: rows can be wrong.
    m_server.setFixture(
        QStringLiteral("ALTER TABLE HOTEL_LOCKPARAMS DROP CONSTRAINT HOTEL_LOCKPARAMS_VALID;\n"));
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_admin = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    // The connection gets the recording dialogs, so errors raised during login land in m_errors.
    m_hc = std::make_unique<TmHC>(m_dialogs);
    m_hc->SetHost(QStringLiteral("127.0.0.1"), m_server.port());
    RegisterHotelWelcome();
    // Registered so RunFormByClassName and the session restore can build a probe from its class
    // name. TfNoSuchForm stays unregistered for unknownClassIsSkipped.
    RegisterFormClass<TfStateProbe>();
    m_window = std::make_unique<TfTabManager>(m_dialogs);
    // Two skins, one with a Cyrillic name, so the skin tests can switch away and check that a
    // login brings the stored one back.
    m_window->AddSkin(QStringLiteral("iMaginary"), QIcon(), QString());
    m_window->AddSkin(QStringLiteral("Зимний вечер"), QIcon(), QString());
    m_session = std::make_unique<TLoginSession>(*m_hc, *m_window);
    // Replaces the save-session question. It counts the question, keeps its caption and returns
    // m_answer at once instead of waiting for a click.
    m_session->Sessions().Ask = [this](const QString &caption, const QString &, int, const QList<int> &,
                                       const QString &) {
        ++m_asked;
        m_askedCaption = caption;
        return m_answer;
    };
    // Shown so the focus, window-close and mouse-click tests work on a real window.
    m_window->show();
}

// Torn down in reverse order of construction: the login session was built on the connection and
// the window, so it goes first.
void tst_LoginSession::cleanupTestCase()
{
    m_session.reset();
    m_window.reset();
    m_hc.reset();
}

void tst_LoginSession::init()
{
    m_asked = 0;
    m_answer = 2;
    m_errors.clear();
    // Clearing every stored session keeps what one test saved from being restored in the next.
    exec(QStringLiteral("UPDATE HOTEL_USERS SET USERBLOB = NULL"));
}

void tst_LoginSession::cleanup()
{
    if (m_session->IsLoggedIn()) {
        m_answer = 2;
        // Both flags are cleared on every tab first. subFormBlocksLogout shows that a tab can
        // otherwise hold the logout back.
        for (int i = 0; i < m_window->TabCount(); ++i) {
            m_window->TabForm(i)->CanModalBack = false;
            m_window->TabForm(i)->DoNotClose = false;
        }
        m_session->Logout();
    }
    // Runs pending deferred deletions now, so forms released by the logout are gone before the
    // next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types the credentials and clicks the panel's button. The login finishes within the click, so
// IsLoggedIn already gives the outcome.
bool tst_LoginSession::login(const QString &name, const QString &password)
{
    m_window->LoginPanel()->edLogin->setText(name);
    m_window->LoginPanel()->edPassword->setText(password);
    QTest::mouseClick(m_window->LoginPanel()->bLogin, Qt::LeftButton);
    return m_session->IsLoggedIn();
}

void tst_LoginSession::logoutKeepingNoTabs()
{
    m_answer = 2;
    // A refused logout fails the calling test. The deferred deletions run right after, as in
    // cleanup.
    QVERIFY(m_session->Logout());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens a probe as a new tab by class name. The value set here is what GetState stores at logout.
TfStateProbe *tst_LoginSession::openProbe(const QString &value)
{
    auto *probe =
        qobject_cast<TfStateProbe *>(m_window->RunFormByClassName(QStringLiteral("TfStateProbe"), false));
    probe->value = value;
    return probe;
}

// ---- login and logout ---------------------------------------------------------------------------

void tst_LoginSession::loginAndLogoutStampTheirOwnRows()
{
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    TdHR *hr = m_session->HR();
    QVERIFY(m_session->Session() && m_session->Session()->HR() == hr);
    QCOMPARE(m_window->Session(), m_session->Session()); // the forms opened from now on work in it
    QCOMPARE(m_session->Session()->UserID(), hr->UserID);
    QCOMPARE(hr->UserLogin, QStringLiteral("admin"));
    QCOMPARE(hr->UserName, QStringLiteral("Администратор системы"));
    QVERIFY(hr->UserID > 0);
    QVERIFY(!m_hc->Token().isEmpty());
    QCOMPARE(m_hc->MainSettings().UserID, hr->UserID);
    QCOMPARE(m_hc->MainSettings().ComputerName, TLoginSession::WorkstationName());
    QCOMPARE(hr->tHotels() != nullptr, true);
    QVERIFY(hr->TaskAllowed(2, 1) > 0);
    // The welcome page is the first tab of every fresh login, and the window also reports it as
    // its welcome page.
    QVERIFY(qobject_cast<TfHotelWelcome *>(m_window->TabForm(0)));
    QCOMPARE(m_window->WelcomePage(), m_window->TabForm(0));
    QVERIFY(m_window->LoginPanel()->edPassword->text().isEmpty());

    // SessionID is this login's HOTEL_AUTHLOG row. The admin client reads that row directly.
    const qint64 first = hr->SessionID;
    const qint64 userId = hr->UserID;
    QVERIFY(first > 0);
    QCOMPARE(
        scalar(QStringLiteral("SELECT IDUSER FROM HOTEL_AUTHLOG WHERE ID = :ID"), {intParam("ID", first)})
            .toLongLong(),
        userId);
    QCOMPARE(scalar(QStringLiteral("SELECT COMPUTERNAME FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", first)})
                 .toString(),
             TLoginSession::WorkstationName());
    QVERIFY(
        scalar(QStringLiteral("SELECT TIMELOGIN FROM HOTEL_AUTHLOG WHERE ID = :ID"), {intParam("ID", first)})
            .isValid());
    // No logout stamp while the session is open.
    QVERIFY(!scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", first)})
                 .isValid());

    logoutKeepingNoTabs();
    QVERIFY(!m_session->IsLoggedIn());
    // After logout the window holds no session and no tabs, and the settings user is back to 0.
    QCOMPARE(m_window->Session(), nullptr);
    QVERIFY(m_hc->Token().isEmpty());
    QCOMPARE(m_window->TabCount(), 0);
    QCOMPARE(m_window->WelcomePage(), nullptr);
    QCOMPARE(m_hc->MainSettings().UserID, 0);
    QVERIFY(m_window->LoginPanel()->edPassword->text().isEmpty());
    // The password field is empty and has focus, ready for the next login.
    QCOMPARE(m_window->focusWidget(), m_window->LoginPanel()->edPassword);
    // Kept so the check at the end can show that the second logout leaves this row alone.
    const QVariant firstLogout = scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                                        {intParam("ID", first)});
    QVERIFY(firstLogout.isValid());

    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    const qint64 second = m_session->HR()->SessionID;
    // Each login writes its own log row.
    QVERIFY(second != first);
    QVERIFY(!scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", second)})
                 .isValid());
    logoutKeepingNoTabs();
    QVERIFY(scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                   {intParam("ID", second)})
                .isValid());
    // The first row's logout time is unchanged by the second logout.
    QCOMPARE(scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", first)}),
             firstLogout);
}

// The old token is tried on a fresh client after logout. The server refuses it as not
// authenticated, so logout ends the session on the server too.
void tst_LoginSession::logoutRevokesTheToken()
{
    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    const QString token = m_hc->Token();
    logoutKeepingNoTabs();
    QVERIFY(m_hc->Token().isEmpty());
    ovnet::WireClient stale;
    stale.setPort(m_server.port());
    stale.setToken(token);
    try {
        // Any statement would do; only whether the server accepts the token matters.
        stale.execute(QStringLiteral("select rdb$relation_id from rdb$database"), {});
        QFAIL("a revoked token still works");
    } catch (const ovnet::WireError &error) {
        QCOMPARE(error.message(), QString(ovnet::kNotAuthenticated));
    }
}

void tst_LoginSession::menuStatesFollowTheSession()
{
    // Looks a menu action up by its key, as used by the tab manager.
    auto item = [this](const char *key) { return m_window->MenuItem(QLatin1String(key)); };
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QVERIFY(item("::logout")->isEnabled());
    QVERIFY(item("::TfHotelWelcome")->isEnabled());
    QVERIFY(item("::changeuserpassword")->isEnabled());
    // While logged in, newusercert is the only one of these items that is disabled; it is enabled
    // after logout.
    QVERIFY(!item("::newusercert")->isEnabled());
    // Visible for admin only. The desk1 login below does not see it.
    QVERIFY(item("::admin!usersmanage")->isVisible());
    QVERIFY(!m_window->LoginPanel()->bLogin->isEnabled());

    // The menu item reaches the same logout.
    item("::logout")->trigger();
    QVERIFY(!m_session->IsLoggedIn());
    QVERIFY(!item("::logout")->isEnabled());
    QVERIFY(!item("::TfHotelWelcome")->isEnabled());
    QVERIFY(!item("::changeuserpassword")->isEnabled());
    QVERIFY(item("::newusercert")->isEnabled());
    QVERIFY(!item("::admin!usersmanage")->isVisible());
    QVERIFY(m_window->LoginPanel()->bLogin->isEnabled());

    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    QVERIFY(!item("::admin!usersmanage")->isVisible());
    // The welcome page's logout button posts the request; it arrives once the click is over.
    m_window->PostLogout();
    QTRY_VERIFY(!m_session->IsLoggedIn());
}

void tst_LoginSession::wrongPasswordShowsAuthDenial()
{
    // A wrong password leaves no session, no token and an enabled login button. The password is
    // cleared and the password field has focus.
    QVERIFY(!login(QStringLiteral("admin"), QStringLiteral("not the password")));
    TfTransparentMessage *notice = TfTransparentMessage::Instance();
    QCOMPARE(notice->Text(), TextByKey(QStringLiteral("serverauthdenial")));
    // The denial appears as a transparent message with its auto-hide timer running, not as a box
    // that waits for a click.
    QVERIFY(notice->AutoHide()->isActive());
    TfLoginPanel *panel = m_window->LoginPanel();
    QVERIFY(panel->edPassword->text().isEmpty());
    QCOMPARE(m_window->focusWidget(), panel->edPassword);
    QVERIFY(panel->bLogin->isEnabled());
    QCOMPARE(m_window->Session(), nullptr);
    QVERIFY(!m_window->MenuItem(QStringLiteral("::logout"))->isEnabled());
    QVERIFY(m_hc->Token().isEmpty());

    // The same login works with the right password afterwards.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
}

void tst_LoginSession::enterInEmptyPasswordDoesNothing()
{
    // Return in an empty password field starts no login. Once a password is there, Return logs in
    // just like the button.
    TfLoginPanel *panel = m_window->LoginPanel();
    panel->edLogin->setText(QStringLiteral("admin"));
    panel->edPassword->clear();
    QTest::keyClick(panel->edPassword, Qt::Key_Return);
    QVERIFY(!m_session->IsLoggedIn());
    QVERIFY(panel->bLogin->isEnabled());

    panel->edPassword->setText(QStringLiteral("admin"));
    QTest::keyClick(panel->edPassword, Qt::Key_Return);
    QVERIFY(m_session->IsLoggedIn());
}

void tst_LoginSession::panelKeys()
{
    // Return in an empty login field keeps the focus there, and with a login it moves on to the
    // password. Up and Down in the password field select all its text. None of this logs in.
    TfLoginPanel *panel = m_window->LoginPanel();
    panel->edLogin->clear();
    panel->edLogin->setFocus();
    QTest::keyClick(panel->edLogin, Qt::Key_Return);
    QCOMPARE(m_window->focusWidget(), panel->edLogin);
    panel->edLogin->setText(QStringLiteral("admin"));
    QTest::keyClick(panel->edLogin, Qt::Key_Return);
    QCOMPARE(m_window->focusWidget(), panel->edPassword);
    panel->edPassword->setText(QStringLiteral("secret"));
    panel->edPassword->deselect();
    QTest::keyClick(panel->edPassword, Qt::Key_Up);
    QCOMPARE(panel->edPassword->selectedText(), QStringLiteral("secret"));
    panel->edPassword->deselect();
    QTest::keyClick(panel->edPassword, Qt::Key_Down);
    QCOMPARE(panel->edPassword->selectedText(), QStringLiteral("secret"));
    QVERIFY(!m_session->IsLoggedIn());
    // Cleared so the next test does not start with a typed password.
    panel->edPassword->clear();
}

// ---- system settings and the door lock ----------------------------------------------------------

void tst_LoginSession::systemSettings_data()
{
    QTest::addColumn<int>("isTest");
    QTest::addColumn<bool>("isTestDatabase");
    // The rows map ISTEST 0 to a test database and 1 to a working one.
    QTest::newRow("test database") << 0 << true;
    QTest::newRow("working database") << 1 << false;
}

void tst_LoginSession::systemSettings()
{
    QFETCH(int, isTest);
    QFETCH(bool, isTestDatabase);
    exec(
        QStringLiteral("UPDATE HOTEL_SETTINGS SET ISTEST = :T, IDDEFAULTFIRM = 7, IDPAYERTYPEFORPACKAGE = 3"),
        {intParam("T", isTest)});
    // The result is kept and checked only after the settings are put back, so a failed login does
    // not leave the changed row for later tests.
    const bool loggedIn = login(QStringLiteral("desk1"), QStringLiteral("desk1"));
    exec(
        QStringLiteral("UPDATE HOTEL_SETTINGS SET ISTEST = 1, IDDEFAULTFIRM = 0, IDPAYERTYPEFORPACKAGE = 0"));
    QVERIFY(loggedIn);
    TdHR *hr = m_session->HR();
    QCOMPARE(hr->IsTestDatabase, isTestDatabase);
    QCOMPARE(hr->NameDataBase, QStringLiteral("Orvanta: демонстрационная база"));
    QCOMPARE(hr->IDDEFAULTHOTEL, 1);
    QCOMPARE(hr->IDDEFAULTFIRM, 7);
    // The default firm and payer type come straight from the settings row written above.
    QCOMPARE(hr->IdPayerTypePackage, 3);
    // The settings row was handed on to the welcome page, which closed it.
    QVERIFY(!m_hc->qTmp().Active());
}

void tst_LoginSession::workstationWithoutLockParams()
{
    // With no lock parameters for this workstation, the lock system stays off and no host is kept.
    // HR still holds an encoder client with its default address.
    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    QVERIFY(!m_session->HR()->IsUseLockSystem);
    QVERIFY(m_session->LockParams().host.isEmpty());
    // The encoder client still exists, with its defaults.
    auto *lock = qobject_cast<TLockSystem *>(m_session->HR()->LockSystem.data());
    QVERIFY(lock);
    QCOMPARE(lock->Host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(lock->Port(), quint16(5000));
}

void tst_LoginSession::workstationWithLockParams()
{
    // The address is stored with blanks around it. LockParams and the encoder both get it trimmed.
    exec(QStringLiteral("INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) "
                        "VALUES (900, :W, '  10.0.0.5 ', 5001, 3)"),
         {textParam("W", TLoginSession::WorkstationName())});
    const bool loggedIn = login(QStringLiteral("desk1"), QStringLiteral("desk1"));
    // Deleted before the checks for the same reason as the settings reset above.
    exec(QStringLiteral("DELETE FROM HOTEL_LOCKPARAMS WHERE ID = 900"));
    QVERIFY(loggedIn);
    QVERIFY(m_session->HR()->IsUseLockSystem);
    QCOMPARE(m_session->HR()->ComputerName, TLoginSession::WorkstationName());
    QCOMPARE(m_session->LockParams().host, QStringLiteral("10.0.0.5"));
    QCOMPARE(m_session->LockParams().port, quint16(5001));
    QCOMPARE(m_session->LockParams().encoderNumber, QStringLiteral("3"));
    auto *lock = qobject_cast<TLockSystem *>(m_session->HR()->LockSystem.data());
    QVERIFY(lock);
    QCOMPARE(lock->Host(), QStringLiteral("10.0.0.5"));
    QCOMPARE(lock->Port(), quint16(5001));
    QCOMPARE(lock->Encoder(), QStringLiteral("3"));
    QVERIFY(lock->ShowWaitForm());
    QCOMPARE(lock->AnswerTimeoutMs, 60000);
    QVERIFY(!lock->Connected()); // the link opens on the first command
}

// A stored row that would send cards to a wrong port, encoder or address keeps the encoder off and
// says why, instead of being bent into something that looks valid.
void tst_LoginSession::wrongLockParamsRefused_data()
{
    // Each row pairs a bad stored value with the reason text expected in the message. The QVariant
    // `none` is invalid, which the insert writes as NULL.
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<QVariant>("encoder");
    QTest::addColumn<QString>("reason");
    const QVariant none;
    // 70000 does not fit a 16-bit port.
    QTest::newRow("port too big") << "10.0.0.5" << QVariant(70000) << QVariant(1)
                                  << TextByKey(QStringLiteral("lockbadport")).arg(70000);
    QTest::newRow("port zero") << "10.0.0.5" << QVariant(0) << QVariant(1)
                               << TextByKey(QStringLiteral("lockbadport")).arg(0);
    // A NULL port is reported with an empty value in the reason.
    QTest::newRow("no port") << "10.0.0.5" << none << QVariant(1)
                             << TextByKey(QStringLiteral("lockbadport")).arg(QString());
    QTest::newRow("no encoder number")
        << "10.0.0.5" << QVariant(5000) << none << TextByKey(QStringLiteral("lockbadencoder"));
    // 500 is out of range for an IPv4 octet.
    QTest::newRow("not an address")
        << "10.0.0.500" << QVariant(5000) << QVariant(1)
        << TextByKey(QStringLiteral("lockbadhost")).arg(QStringLiteral("10.0.0.500"));
    QTest::newRow("blank inside")
        << "front desk" << QVariant(5000) << QVariant(1)
        << TextByKey(QStringLiteral("lockbadhost")).arg(QStringLiteral("front desk"));
}

// Each bad row still lets the desk log in. The lock system stays off with no host kept, and
// exactly one message names the workstation and the reason.
void tst_LoginSession::wrongLockParamsRefused()
{
    QFETCH(QString, ip);
    QFETCH(QVariant, port);
    QFETCH(QVariant, encoder);
    QFETCH(QString, reason);
    exec(QStringLiteral("INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) "
                        "VALUES (901, :W, :IP, :P, :E)"),
         {textParam("W", TLoginSession::WorkstationName()), textParam("IP", ip),
          WireParam{QStringLiteral("P"), FieldType::Integer, port, 0},
          WireParam{QStringLiteral("E"), FieldType::Integer, encoder, 0}});
    // Cleared just before login, so only what this login reports is compared.
    m_errors.clear();
    const bool loggedIn = login(QStringLiteral("desk1"), QStringLiteral("desk1"));
    exec(QStringLiteral("DELETE FROM HOTEL_LOCKPARAMS WHERE ID = 901"));
    QVERIFY(loggedIn);
    QVERIFY(!m_session->HR()->IsUseLockSystem);
    QVERIFY(m_session->LockParams().host.isEmpty());
    QCOMPARE(m_errors,
             QStringList{
                 TextByKey(QStringLiteral("lockparamsbad")).arg(TLoginSession::WorkstationName(), reason)});
}

// ---- server list --------------------------------------------------------------------------------

void tst_LoginSession::serverListChoice()
{
    TfLoginPanel *panel = m_window->LoginPanel();
    // HostValues pairs each caption in the list with host:port. The first entry points at port 1
    // and the second at the test server.
    m_window->HostValues() = {QStringLiteral("Нигде=127.0.0.1:1"),
                              QStringLiteral("Демо=127.0.0.1:%1").arg(m_server.port())};
    panel->lbHosts->clear();
    panel->lbHosts->addItems({QStringLiteral("Нигде"), QStringLiteral("Демо")});
    panel->lbHosts->setVisible(true);

    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    const QString oldToken = m_hc->Token();
    logoutKeepingNoTabs();
    m_hc->SetToken(oldToken); // a stale token must not survive a change of server

    // Moving from row 0 to row 1 and pressing Return picks the second server. Choosing it clears
    // the token, sets the port, updates the host label as "host : port" and moves focus to the
    // login field.
    panel->lbHosts->setCurrentRow(0);
    panel->lbHosts->setCurrentRow(1);
    QTest::keyClick(panel->lbHosts, Qt::Key_Return);
    QVERIFY(m_hc->Token().isEmpty());
    QCOMPARE(m_hc->Transport().port(), m_server.port());
    QCOMPARE(panel->lHost->text(), QStringLiteral("127.0.0.1 : %1").arg(m_server.port()));
    QCOMPARE(m_window->focusWidget(), panel->edLogin);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    QVERIFY(m_hc->Token() != oldToken);
}

void tst_LoginSession::badPortIsAConversionError()
{
    TfLoginPanel *panel = m_window->LoginPanel();
    // "3O05" is not an integer, so ChooseServer reports err_notinteger with that text.
    m_window->HostValues() = {QStringLiteral("Кривой=otherhost:3O05")};
    panel->lbHosts->clear();
    panel->lbHosts->addItem(QStringLiteral("Кривой"));
    panel->lbHosts->setCurrentRow(0);
    const quint16 port = m_hc->Transport().port();
    m_session->ChooseServer(0);
    QCOMPARE(m_errors, QStringList{TextByKey(QStringLiteral("err_notinteger")).arg(QStringLiteral("3O05"))});
    // The host has already been applied when the port fails, so the host changes and the port does
    // not. Both are put back below for the later tests.
    QCOMPARE(m_hc->Transport().host(), QStringLiteral("otherhost"));
    QCOMPARE(m_hc->Transport().port(), port);
    m_hc->Transport().setHost(QStringLiteral("127.0.0.1"));
    m_hc->Transport().setPort(m_server.port());
}

// ---- saved session ------------------------------------------------------------------------------

void tst_LoginSession::onlyWelcomePageSavesWithoutAsking()
{
    // With only the welcome page open, logout stores the session without asking. The document has
    // Skin, Favorites and WelcomePageTab but no Forms.
    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    QVERIFY(m_session->Logout());
    QCOMPARE(m_asked, 0);
    const QDomDocument document = storedSession(QStringLiteral("desk1"));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Hotel"));
    QVERIFY(root.firstChildElement(QStringLiteral("Forms")).isNull());
    QVERIFY(!root.firstChildElement(QStringLiteral("Skin")).isNull());
    QVERIFY(!root.firstChildElement(QStringLiteral("Favorites")).isNull());
    QVERIFY(!root.firstChildElement(QStringLiteral("WelcomePageTab")).isNull());
}

void tst_LoginSession::cyrillicFavouriteAndSkinSurviveLogins()
{
    const QString caption = QStringLiteral("Пользователи системы «Ёлка»");
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    m_window->FavoriteAdd(5, caption);
    // The skin is chosen by a name in different case. It is stored under its registered spelling.
    QVERIFY(m_window->SelectSkin(QStringLiteral("зимний вечер")));
    const QString welcomeTab = qobject_cast<TfHotelWelcome *>(m_window->WelcomePage())->SelectedTabName();
    QVERIFY(m_session->Logout());

    const QDomElement root = storedSession(QStringLiteral("admin")).documentElement();
    QCOMPARE(root.firstChildElement(QStringLiteral("Skin")).attribute(QStringLiteral("SkinName")),
             QStringLiteral("Зимний вечер"));
    const QDomElement button =
        root.firstChildElement(QStringLiteral("Favorites")).firstChildElement(QStringLiteral("Button"));
    QCOMPARE(button.attribute(QStringLiteral("IDSpr")), QStringLiteral("5"));
    QCOMPARE(button.attribute(QStringLiteral("Caption")), caption);
    QCOMPARE(root.firstChildElement(QStringLiteral("WelcomePageTab")).attribute(QStringLiteral("TabName")),
             welcomeTab);

    // Skin and favourite are reset on this desk, so only the stored session can bring them back at
    // the next login.
    QVERIFY(m_window->SelectSkin(QStringLiteral("iMaginary")));
    QVERIFY(!m_window->isFavorite(5));
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->CurrentSkinName(), QStringLiteral("Зимний вечер"));
    QVERIFY(m_window->isFavorite(5));
    QCOMPARE(m_window->FavoriteButtons().first()->text(), caption);
}

void tst_LoginSession::tabsSavedWhenChosenAndRestored()
{
    // Answer 1 stores the tabs in order with the active index 1. At the next login the welcome
    // page is tab 0 and the probes follow at 1 and 2.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("первая"));
    openProbe(QStringLiteral("вторая"));
    m_window->ActivateTabIndex(1);
    m_answer = 1;
    QVERIFY(m_session->Logout());
    QCOMPARE(m_asked, 1);
    QCOMPARE(m_askedCaption, TextByKey(QStringLiteral("::logout"))); // not "leaving the program"

    const QDomElement forms =
        storedSession(QStringLiteral("admin")).documentElement().firstChildElement("Forms");
    QCOMPARE(forms.attribute(QStringLiteral("ActivePageIndex")), QStringLiteral("1"));
    // Two child elements: the welcome page itself is not among the stored forms.
    QCOMPARE(forms.childNodes().size(), 2);
    QCOMPARE(forms.firstChildElement().tagName(), QStringLiteral("TfStateProbe"));

    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->TabCount(), 3);
    QCOMPARE(qobject_cast<TfStateProbe *>(m_window->TabForm(1))->value, QStringLiteral("первая"));
    QCOMPARE(qobject_cast<TfStateProbe *>(m_window->TabForm(2))->value, QStringLiteral("вторая"));
    QCOMPARE(m_window->ActiveTabIndex(), 1);
}

void tst_LoginSession::secondButtonSavesWithoutTabs()
{
    // Answer 2 still asks once because a probe is open. The stored session has no Forms, so the
    // next login shows only the welcome page.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("одна"));
    m_answer = 2;
    QVERIFY(m_session->Logout());
    QCOMPARE(m_asked, 1);
    QVERIFY(storedSession(QStringLiteral("admin")).documentElement().firstChildElement("Forms").isNull());
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->TabCount(), 1);
}

void tst_LoginSession::thirdButtonKeepsWorking()
{
    // Answer 3 cancels the logout. The session and both tabs stay, and the log row gets no logout
    // time.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("одна"));
    const qint64 sessionId = m_session->HR()->SessionID;
    m_answer = 3;
    QVERIFY(!m_session->Logout());
    QVERIFY(m_session->IsLoggedIn());
    QCOMPARE(m_window->TabCount(), 2);
    QVERIFY(m_window->MenuItem(QStringLiteral("::logout"))->isEnabled());
    QVERIFY(!scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", sessionId)})
                 .isValid());
    // The stored session was still replaced, without tabs.
    const QDomElement root = storedSession(QStringLiteral("admin")).documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Hotel"));
    QVERIFY(root.firstChildElement(QStringLiteral("Forms")).isNull());
}

void tst_LoginSession::unknownClassIsSkipped()
{
    // TfNoSuchForm is skipped without a message, and the probes on either side of it still load.
    // ActivePageIndex 2 counts the welcome page as 0, so it lands on the second probe.
    storeSession(
        QStringLiteral("admin"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Hotel><Skin SkinName=\"iMaginary\"/>"
                       "<Forms ActivePageIndex=\"2\"><TfStateProbe Value=\"до\"/><TfNoSuchForm/>"
                       "<TfStateProbe Value=\"после\"/></Forms><Favorites/>"
                       "<WelcomePageTab TabName=\"\"/></Hotel>"));
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->TabCount(), 3);
    QCOMPARE(qobject_cast<TfStateProbe *>(m_window->TabForm(1))->value, QStringLiteral("до"));
    QCOMPARE(qobject_cast<TfStateProbe *>(m_window->TabForm(2))->value, QStringLiteral("после"));
    QCOMPARE(m_window->ActiveTabIndex(), 2);
    QVERIFY(m_errors.isEmpty());
}

void tst_LoginSession::damagedBlobRestoresNothing()
{
    // A blob that does not decode restores nothing. No tabs beyond the welcome page and no
    // favourites appear, no message is shown, and the skin chosen before login stays.
    exec(QStringLiteral("UPDATE HOTEL_USERS SET USERBLOB = :B WHERE USERLOGIN = 'admin'"),
         {WireParam{QStringLiteral("B"), FieldType::Blob, QByteArray("x\0y\0z\0", 6), 0}});
    QVERIFY(m_window->SelectSkin(QStringLiteral("Зимний вечер")));
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->TabCount(), 1);
    QCOMPARE(m_window->CurrentSkinName(), QStringLiteral("Зимний вечер"));
    QVERIFY(m_window->FavoriteButtons().isEmpty());
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_window->SelectSkin(QStringLiteral("iMaginary")));
}

void tst_LoginSession::doNotRestoreSessionSkipsTabsOnce()
{
    // With the box checked, the stored Forms are skipped but skin and favourites still load. The
    // button without IDSpr is dropped, leaving one favourite, and the box unchecks itself after
    // the login.
    storeSession(
        QStringLiteral("admin"),
        QStringLiteral("<Hotel><Skin SkinName=\"Зимний вечер\"/><Forms><TfStateProbe Value=\"а\"/></Forms>"
                       "<Favorites><Button IDSpr=\"6\" Caption=\"Гостиницы\"/><Button Caption=\"без\"/>"
                       "</Favorites><WelcomePageTab TabName=\"\"/></Hotel>"));
    m_window->LoginPanel()->cbDoNotRestoreSession->setChecked(true);
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QVERIFY(!m_window->LoginPanel()->cbDoNotRestoreSession->isChecked());
    QCOMPARE(m_window->TabCount(), 1);
    QCOMPARE(m_window->CurrentSkinName(), QStringLiteral("Зимний вечер"));
    QCOMPARE(m_window->FavoriteButtons().size(), 1);
    QVERIFY(m_window->isFavorite(6));
    QVERIFY(m_window->SelectSkin(QStringLiteral("iMaginary")));
}

// A tab that shows a sub form refuses the logout before any question is asked. That tab is brought
// forward and a message names it.
void tst_LoginSession::subFormBlocksLogout()
{
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    TfStateProbe *probe = openProbe(QStringLiteral("с подформой"));
    auto *sub = new TfStateProbe(*m_window->Session());
    sub->setWindowTitle(QStringLiteral("Подформа"));
    probe->ShowAdvModal(sub, {});
    m_window->ActivateTabIndex(0);
    // A session is stored first, so the checks below can show that the refused logout replaced it
    // with one that has a skin but no Forms.
    storeSession(QStringLiteral("admin"), QStringLiteral("<Hotel><Forms><TfStateProbe/></Forms></Hotel>"));

    QVERIFY(!m_session->Logout());
    QCOMPARE(m_asked, 0);
    QVERIFY(m_session->IsLoggedIn());
    QCOMPARE(m_window->ActiveTabIndex(), 1);
    // The message is the closeforms text, then "\n\r", then the caption of the blocking tab.
    QCOMPARE(TfTransparentMessage::Instance()->Text(), TextByKey(QStringLiteral("closeforms")) +
                                                           QStringLiteral("\n\r") +
                                                           m_window->TabControl()->tabText(1));
    QVERIFY(TfTransparentMessage::Instance()->AutoHide()->isActive());
    const QDomElement root = storedSession(QStringLiteral("admin")).documentElement();
    QVERIFY(!root.firstChildElement(QStringLiteral("Skin")).isNull());
    QVERIFY(root.firstChildElement(QStringLiteral("Forms")).isNull());

    // Closing the window is held back the same way.
    QVERIFY(!m_window->close());
    QVERIFY(m_session->IsLoggedIn());

    // Returning from the sub form clears CanModalBack on its owner, after which the logout goes
    // through.
    sub->ModalReturn();
    QCOMPARE(probe->CanModalBack, false);
    m_answer = 2;
    QVERIFY(m_session->Logout());
}

void tst_LoginSession::unreachableServerKeepsThePanel()
{
    // A port nothing listens on: refused at once, as a server that is down.
    QTcpServer probe;
    // Listening and closing again yields a local port that nothing answers on.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    // Existing connections are dropped, so the login must connect to the dead port.
    m_hc->DropConnections();
    m_hc->Transport().setPort(deadPort);
    QSignalSpy reconnecting(m_hc.get(), &TmHC::reconnecting);
    QElapsedTimer clock;
    clock.start();
    const bool loggedIn = login(QStringLiteral("admin"), QStringLiteral("admin"));
    // The port is put back before the checks, so a failing check does not leave the later tests on
    // the dead port.
    m_hc->Transport().setPort(m_server.port());

    QVERIFY(!loggedIn);
    // The login fails in under five seconds, and no reconnect countdown starts for it.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(reconnecting.count(), 0); // no countdown for a session that never began
    QVERIFY(m_window->LoginPanel()->bLogin->isEnabled());
    // The password is kept so the user can try again, and the message names the address that was
    // tried.
    QCOMPARE(m_window->LoginPanel()->edPassword->text(), QStringLiteral("admin"));
    QCOMPARE(TfTransparentMessage::Instance()->Text(),
             TextByKey(QStringLiteral("serverunreachable"))
                 .arg(QStringLiteral("127.0.0.1 : ") + QString::number(deadPort)));
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
}

void tst_LoginSession::focusStartsOnTheFirstWelcomeButton()
{
    // The window must be active before focus can be checked.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(login(QStringLiteral("desk1"), QStringLiteral("desk1")));
    auto *welcome = qobject_cast<TfHotelWelcome *>(m_window->WelcomePage());
    QVERIFY(welcome);
    TWelcomeButton *first = nullptr;
    // Picks the first enabled welcome button. Focus reaches it after the login returns, hence the
    // retrying compare.
    for (TWelcomeButton *button : welcome->Buttons())
        if (!first && button->isEnabled())
            first = button;
    QVERIFY(first);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    QVERIFY(QApplication::focusWidget() != welcome->btLogout);
}

void tst_LoginSession::refusedTokenEndsTheSessionKeepingTabs()
{
    // Another client logs the same token out. The next query at the desk throws, and the session
    // then ends without any action here.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("до отказа"));
    // The session is revoked from elsewhere (as an expired token is refused after a restart).
    ovnet::WireClient other;
    other.setPort(m_server.port());
    other.setToken(m_hc->Token());
    other.callFunction(ovnet::kQueryService, ovnet::kServiceVersion, ovnet::kLogoutFunction, {});
    TovQuery &q = m_hc->qTmp();
    q.Close();
    q.SetSQLText(QStringLiteral("select rdb$relation_id from rdb$database"));
    QVERIFY_THROWS_EXCEPTION(std::exception, q.Open());

    // When the session ends like this, the tabs close, the token is cleared and sessionended is
    // shown. The tabs were stored, so the next login brings the probe back with its value.
    QTRY_VERIFY(!m_session->IsLoggedIn());
    QCOMPARE(m_window->TabCount(), 0);
    QVERIFY(m_hc->Token().isEmpty());
    QCOMPARE(TfTransparentMessage::Instance()->Text(), TextByKey(QStringLiteral("sessionended")));
    QVERIFY(m_window->LoginPanel()->bLogin->isEnabled());

    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    QCOMPARE(m_window->TabCount(), 2);
    auto *probe = qobject_cast<TfStateProbe *>(m_window->TabForm(1));
    QVERIFY(probe);
    QCOMPARE(probe->value, QStringLiteral("до отказа"));
}

// Closing the window with answer 2 closes both probes while the session and its HR still exist,
// and only then ends the session.
void tst_LoginSession::closingWindowClosesTabsBeforeTheSession()
{
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("первая"));
    openProbe(QStringLiteral("вторая"));
    TfStateProbe::closedWithSession = 0;
    TfStateProbe::closedWithoutSession = 0;
    m_answer = 2;
    // Stops the run from quitting when the window closes. The window is shown again at the end for
    // the later tests.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_window->close());
    QCOMPARE(TfStateProbe::closedWithSession, 2);
    QCOMPARE(TfStateProbe::closedWithoutSession, 0);
    QVERIFY(!m_session->IsLoggedIn());
    QVERIFY(!m_window->Session());
    m_window->show();
}

void tst_LoginSession::closingWindowAsksAndStampsLogout()
{
    // Closing asks with the exitapp caption. Answer 3 keeps the window open and leaves the log row
    // unstamped.
    QVERIFY(login(QStringLiteral("admin"), QStringLiteral("admin")));
    openProbe(QStringLiteral("одна"));
    const qint64 sessionId = m_session->HR()->SessionID;
    m_answer = 3;
    QVERIFY(!m_window->close());
    QCOMPARE(m_asked, 1);
    QCOMPARE(m_askedCaption, TextByKey(QStringLiteral("::exitapp")));
    QVERIFY(!scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                    {intParam("ID", sessionId)})
                 .isValid());
    // Answer 1 closes the window, stamps the logout time and stores the tabs under Forms.
    m_answer = 1;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_window->close());
    QCOMPARE(m_asked, 2);
    QVERIFY(scalar(QStringLiteral("SELECT TIMELOGOUT FROM HOTEL_AUTHLOG WHERE ID = :ID"),
                   {intParam("ID", sessionId)})
                .isValid());
    QVERIFY(!storedSession(QStringLiteral("admin")).documentElement().firstChildElement("Forms").isNull());
}

QTEST_MAIN(tst_LoginSession)
#include "tst_loginsession.moc"
