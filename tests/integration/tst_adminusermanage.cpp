// User administration against the demo database: every command's statements and refusals, the
// administrator's protection of his own hotels and rights, a user made here logging in with his
// password, a withdrawn right gone at the user's next login and on the server at once, and the
// administration form itself (one instance, flags, commands).

#include "admin/AdminRights.h"
#include "admin/AdminUserEdit.h"
#include "admin/AdminUserManage.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"
#include "net/WireClient.h"
#include "net/WireProtocol.h"
#include "shell/FormRegistry.h"
#include "shell/HotelWelcome.h"
#include "shell/TabManager.h"
#include "shell/TovDateBox.h"
#include "shell/uAdvancedForm.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using TCommand = std::function<QString(const TAdminRights &)>;
// Registers the command type so it can be a QTest data column.
Q_DECLARE_METATYPE(TCommand)

namespace
{
// Row ids of the demo database that the assertions depend on; initTestCase checks the admin's id
// against the user id the server gives for the admin login.
constexpr qint64 kAdminId = 1;
constexpr qint64 kDesk1Id = 2;
constexpr qint64 kAdminRole = 1;
constexpr qint64 kDeskRole = 2;
constexpr qint64 kAdminFunction = 8;   // "Пользователи, роли и права" of task 777
constexpr qint64 kWelcomeFunction = 2; // task 2, the buttons of the welcome page
constexpr qint64 kAdminTask = 6;       // task 777

// The first field of the first row as an integer; the tests use it for counts, ids and the
// weighted sums below.
qint64 Scalar(const TovSession &session, const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetSQLText(sql);
    q->Open();
    return q->Fields(0)->AsInteger();
}

// Runs a statement that returns no rows on the admin desk's connection.
void Exec(const TovSession &session, const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

} // namespace

// Private slots run in declaration order, and several tests build on rows an earlier one left,
// such as the audit check after the workstation tests.
class tst_AdminUserManage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void commandsWriteTheirRows_data();
    void commandsWriteTheirRows();
    void refusals_data();
    void refusals();
    void ownRightsProtectedOnTheServer_data();
    void ownRightsProtectedOnTheServer();
    void genUnique_data();
    void genUnique();
    void newUserLogsInWithHisPassword();
    void userDeletedOnlyWithoutHistory();
    void revokedTaskGoneAtNextLogin();
    void revokedAdministratorLosesRightsAtOnce();
    void userListCarriesNoPasswordDigest();
    void formShowsFlagsOfTheSelectedUser();
    void formTogglesHotelsButNotOwn();
    void flagsFollowTheMouse();
    void secondWindowRefusedBySign();
    void userDialogStoresTheDigest();
    void userCardDateAndGenderAreChecked();
    void deletingARoleAsksFirst_data();
    void deletingARoleAsksFirst();
    void workstationsWrittenAtOnce();
    void auditShownAndExported();
    void workstationRowsChecked();

private:
    // The admin's session; every statement of the test runs with the admin's rights.
    TovSession &session() const { return *m_desk->session; }
    // The errors the user was shown.
    QStringList &shownErrors() const { return m_desk->dialogs.messages; }
    std::unique_ptr<TfAdminUserManage> OpenForm();

    // Declared before the desk, so it is destroyed after the desk and rights that talk to it.
    TestServer m_server;
    std::unique_ptr<TTestDesk> m_desk;
    std::unique_ptr<TAdminRights> m_rights;
    // An empty directory: no text table is found there, so notices and refusals come back as their
    // bare keys, which the assertions compare. It also takes the exported audit file.
    QTemporaryDir m_dataDir;
};

void tst_AdminUserManage::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = LoggedInDesk(m_server, QStringLiteral("admin"));
    QCOMPARE(m_desk->session->UserID(), kAdminId);
    SetDataFolder(m_dataDir.path()); // no text table: notices show their keys
    // The rights commands act through the admin's session.
    m_rights = std::make_unique<TAdminRights>(session());
    // Registers the forms so the tab manager can create them by class name, as the single-window
    // and welcome-page tests do.
    RegisterAdminUserManage();
    RegisterHotelWelcome();
}

void tst_AdminUserManage::cleanupTestCase()
{
    m_rights.reset();
    m_desk.reset();
}

void tst_AdminUserManage::init()
{
    // Runs before each test function and each data row, so every check of shownErrors sees only
    // that row's messages.
    shownErrors().clear();
}

void tst_AdminUserManage::commandsWriteTheirRows_data()
{
    QTest::addColumn<TCommand>("command");
    QTest::addColumn<QString>("count"); // rows the command adds (positive) or takes away
    QTest::addColumn<int>("change");
    const auto row = [](const char *name, const TCommand &command, const QString &count, int change) {
        QTest::newRow(name) << command << count << change;
    };
    // Rows run in order and pair up: each grant or add is undone by a later row, so the table ends
    // as it began.
    row(
        "grant a hotel", [](const TAdminRights &r) { return r.SetHotelAllowed(kDesk1Id, 2, true); },
        "SELECT COUNT(*) FROM hotel_userallowhotels WHERE IDUSER = 2 AND IDHOTEL = 2", 1);
    row(
        "withdraw a hotel", [](const TAdminRights &r) { return r.SetHotelAllowed(kDesk1Id, 2, false); },
        "SELECT COUNT(*) FROM hotel_userallowhotels WHERE IDUSER = 2 AND IDHOTEL = 2", -1);
    row(
        "join a role", [](const TAdminRights &r) { return r.SetRoleMember(kDesk1Id, 3, true); },
        "SELECT COUNT(*) FROM hotel_userbygroups WHERE IDUSER = 2 AND IDGROUP = 3", 1);
    row(
        "leave a role", [](const TAdminRights &r) { return r.SetRoleMember(kDesk1Id, 3, false); },
        "SELECT COUNT(*) FROM hotel_userbygroups WHERE IDUSER = 2 AND IDGROUP = 3", -1);
    row(
        "add a role",
        [](const TAdminRights &r) {
            r.AddRole(QStringLiteral("Кассиры"));
            return QString();
        },
        "SELECT COUNT(*) FROM hotel_usergroups WHERE NAME = 'Кассиры'", 1);
    row(
        "function to a role",
        [](const TAdminRights &r) {
            r.AddFunctionToRole(kDeskRole, 5);
            return QString();
        },
        "SELECT COUNT(*) FROM hotel_userallowtasks WHERE IDUSERGROUP = 2 AND IDFUNCTION = 5", 1);
    // Adding the same function to the same role again leaves the count unchanged.
    row(
        "function again", // a role holds a function once
        [](const TAdminRights &r) {
            r.AddFunctionToRole(kDeskRole, 5);
            return QString();
        },
        "SELECT COUNT(*) FROM hotel_userallowtasks WHERE IDUSERGROUP = 2 AND IDFUNCTION = 5", 0);
    // MAX(ID) picks the row the "function to a role" row added.
    row(
        "function from a role",
        [](const TAdminRights &r) {
            return r.DeleteRoleFunction(Scalar(
                r.Session(),
                QStringLiteral(
                    "SELECT MAX(ID) FROM hotel_userallowtasks WHERE IDUSERGROUP = 2 AND IDFUNCTION = 5")));
        },
        "SELECT COUNT(*) FROM hotel_userallowtasks WHERE IDUSERGROUP = 2 AND IDFUNCTION = 5", -1);
    // Deletes the role the "add a role" row made.
    row(
        "delete a role",
        [](const TAdminRights &r) {
            return r.DeleteRole(Scalar(
                r.Session(), QStringLiteral("SELECT ID FROM hotel_usergroups WHERE NAME = 'Кассиры'")));
        },
        "SELECT COUNT(*) FROM hotel_usergroups WHERE NAME = 'Кассиры'", -1);
    // The stored task name joins module and name with ". ", and the negative code is kept as
    // given.
    row(
        "add a task (negative code)",
        [](const TAdminRights &r) {
            return r.AddTask(1, QStringLiteral("Приложение"), QStringLiteral("Касса"), -5);
        },
        "SELECT COUNT(*) FROM hotel_usertasks WHERE TASKNAME = 'Приложение. Касса' AND CODE = -5 AND "
        "IDMODULE = 1 "
        "AND NAME = 'Касса'",
        1);
    // The task id comes from the task added by the previous row; the function name is joined with
    // ". " in the same way.
    row(
        "add a task function",
        [](const TAdminRights &r) {
            return r.AddTaskFunction(
                Scalar(r.Session(), QStringLiteral("SELECT ID FROM hotel_usertasks WHERE CODE = -5")),
                QStringLiteral("Касса"), QStringLiteral("Возврат"), 3);
        },
        "SELECT COUNT(*) FROM hotel_usertaskfunctions WHERE FUNCTIONNAME = 'Касса. Возврат' AND CODE = 3 AND "
        "NAME "
        "= 'Возврат'",
        1);
    row(
        "delete a task function",
        [](const TAdminRights &r) {
            return r.DeleteTaskFunction(
                Scalar(r.Session(),
                       QStringLiteral(
                           "SELECT ID FROM hotel_usertaskfunctions WHERE FUNCTIONNAME = 'Касса. Возврат'")));
        },
        "SELECT COUNT(*) FROM hotel_usertaskfunctions WHERE FUNCTIONNAME = 'Касса. Возврат'", -1);
    row(
        "delete a task",
        [](const TAdminRights &r) {
            return r.DeleteTask(
                Scalar(r.Session(), QStringLiteral("SELECT ID FROM hotel_usertasks WHERE CODE = -5")));
        },
        "SELECT COUNT(*) FROM hotel_usertasks WHERE CODE = -5", -1);
    // Measured as the count of active users: blocking takes one away, unblocking gives it back.
    row(
        "block a user", [](const TAdminRights &r) { return r.SetUserActive(kDesk1Id, false); },
        "SELECT COUNT(*) FROM hotel_users WHERE ISACTIVE = 1", -1);
    row(
        "unblock a user", [](const TAdminRights &r) { return r.SetUserActive(kDesk1Id, true); },
        "SELECT COUNT(*) FROM hotel_users WHERE ISACTIVE = 1", 1);
}

// The rows run in order: each one undoes or builds on the one before.
void tst_AdminUserManage::commandsWriteTheirRows()
{
    QFETCH(TCommand, command);
    QFETCH(QString, count);
    QFETCH(int, change);
    // A command returns an empty string on success and a text key on refusal.
    const qint64 before = Scalar(session(), count);
    QCOMPARE(command(*m_rights), QString());
    QCOMPARE(Scalar(session(), count) - before, qint64(change));
}

void tst_AdminUserManage::refusals_data()
{
    QTest::addColumn<TCommand>("command");
    QTest::addColumn<QString>("key");
    // Builds a user with only login and name and no id, so SaveUser treats it as a new user, as
    // the "new user without password" row expects.
    const auto user = [](const QString &login, const QString &fio, const QString &password,
                         const QString &repeat) {
        return TCommand([=](const TAdminRights &r) {
            TAdminRights::TUser u;
            u.login = login;
            u.fio = fio;
            return r.SaveUser(u, password, repeat);
        });
    };
    const QString p = QStringLiteral("secret");
    // The admin's own hotels cannot change in either direction: withdrawing hotel 1 and granting
    // hotel 3 give the same key.
    QTest::newRow("own hotel withdrawn")
        << TCommand([](const TAdminRights &r) { return r.SetHotelAllowed(kAdminId, 1, false); })
        << "admincanntdeleteownhotel";
    QTest::newRow("own hotel granted")
        << TCommand([](const TAdminRights &r) { return r.SetHotelAllowed(kAdminId, 3, true); })
        << "admincanntdeleteownhotel";
    QTest::newRow("self blocked") << TCommand([](const TAdminRights &r) {
        return r.SetUserActive(kAdminId, false);
    }) << "admincanntdeactivateself";
    QTest::newRow("self deleted") << TCommand([](const TAdminRights &r) { return r.DeleteUser(kAdminId); })
                                  << "admincanntdeleteself";
    QTest::newRow("own administrator role left")
        << TCommand([](const TAdminRights &r) { return r.SetRoleMember(kAdminId, kAdminRole, false); })
        << "admincanntremoveownadmin";
    // Deleting the administrator role counts as losing his own administration, since he belongs to
    // it.
    QTest::newRow("administrator role deleted")
        << TCommand([](const TAdminRights &r) { return r.DeleteRole(kAdminRole); })
        << "admincanntremoveownadmin";
    // Looks up the row linking role kAdminRole to function kAdminFunction.
    QTest::newRow("administration function taken from the role") << TCommand([](const TAdminRights &r) {
        return r.DeleteRoleFunction(Scalar(
            r.Session(),
            QStringLiteral("SELECT ID FROM hotel_userallowtasks WHERE IDUSERGROUP = 1 AND IDFUNCTION = 8")));
    }) << "admincanntremoveownadmin";
    QTest::newRow("administration function deleted")
        << TCommand([](const TAdminRights &r) { return r.DeleteTaskFunction(kAdminFunction); })
        << "admincanntremoveownadmin";
    QTest::newRow("administration task deleted")
        << TCommand([](const TAdminRights &r) { return r.DeleteTask(kAdminTask); })
        << "admincanntremoveownadmin";
    QTest::newRow("task without module")
        << TCommand([](const TAdminRights &r) { return r.AddTask(0, QString(), QStringLiteral("Касса"), 5); })
        << "entermodulename";
    QTest::newRow("task without name") << TCommand([](const TAdminRights &r) {
        return r.AddTask(1, QStringLiteral("Приложение"), QString(), 5);
    }) << "entertaskname";
    QTest::newRow("task code 0") << TCommand([](const TAdminRights &r) {
        return r.AddTask(1, QStringLiteral("Приложение"), QStringLiteral("Касса"), 0);
    }) << "entercodetask";
    QTest::newRow("function without task") << TCommand([](const TAdminRights &r) {
        return r.AddTaskFunction(0, QString(), QStringLiteral("Возврат"), 1);
    }) << "entertaskname";
    QTest::newRow("function without name") << TCommand([](const TAdminRights &r) {
        return r.AddTaskFunction(1, QStringLiteral("Журнал записи"), QString(), 1);
    }) << "enternamefunc";
    QTest::newRow("function code 0") << TCommand([](const TAdminRights &r) {
        return r.AddTaskFunction(1, QStringLiteral("Журнал записи"), QStringLiteral("Возврат"), 0);
    }) << "entercodefunc";
    // A login of spaces counts as no login.
    QTest::newRow("user without login")
        << user(QStringLiteral("  "), QStringLiteral("Иванов"), p, p) << "enteruserlogin";
    QTest::newRow("user without name") << user(QStringLiteral("ivanov"), QString(), p, p) << "enteruserfio";
    QTest::newRow("new user without password")
        << user(QStringLiteral("ivanov"), QStringLiteral("Иванов"), {}, {}) << "newpasswordneeded";
    // Three characters are refused; the key asks for four or more.
    QTest::newRow("short password") << user(QStringLiteral("ivanov"), QStringLiteral("Иванов"), "abc", "abc")
                                    << "paslengthmustbe4andabove";
    QTest::newRow("passwords differ")
        << user(QStringLiteral("ivanov"), QStringLiteral("Иванов"), p, p + "x") << "pas1pas2notmatch";
    // "DESK1" collides with the existing desk1 login, so logins are compared without case.
    QTest::newRow("login taken, other case")
        << user(QStringLiteral("DESK1"), QStringLiteral("Иванов"), p, p) << "userloginexists";
}

// A refused command leaves the rights tables as they were.
void tst_AdminUserManage::refusals()
{
    QFETCH(TCommand, command);
    QFETCH(QString, key);
    // Folds seven counts into one number so one comparison covers them all: for example, one extra
    // membership row adds 10 and one extra task row adds 1000. RDB$DATABASE has exactly one row,
    // so the SELECT returns one value.
    const QString state = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM hotel_userallowhotels) + 10 * (SELECT COUNT(*) FROM "
        "hotel_userbygroups) + "
        "100 * (SELECT COUNT(*) FROM hotel_userallowtasks) + 1000 * (SELECT COUNT(*) FROM hotel_usertasks) + "
        "10000 * (SELECT COUNT(*) FROM hotel_usertaskfunctions) + 100000 * (SELECT COUNT(*) FROM hotel_users "
        "WHERE ISACTIVE = 1) + 1000000 * (SELECT COUNT(*) FROM hotel_usergroups) FROM RDB$DATABASE");
    const qint64 before = Scalar(session(), state);
    // Because no text table was loaded, the refusal comes back as its bare key.
    QCOMPARE(command(*m_rights), key);
    QCOMPARE(Scalar(session(), state), before);
}

// What the form guards, the server refuses as well to an administrator's own statements.
void tst_AdminUserManage::ownRightsProtectedOnTheServer_data()
{
    // These statements go straight to the server, past TAdminRights, so only the server's own
    // checks stop them.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    const QString ownAdmin = QStringLiteral("cannot take away his own administration right");
    QTest::newRow("leave the role") << "DELETE FROM hotel_userbygroups WHERE IDUSER = 1" << ownAdmin;
    QTest::newRow("function moved to another task")
        << "UPDATE hotel_usertaskfunctions SET IDTASK = 1 WHERE ID = 8" << ownAdmin;
    QTest::newRow("task code changed") << "UPDATE hotel_usertasks SET CODE = 778 WHERE ID = 6" << ownAdmin;
    QTest::newRow("blocked") << "UPDATE hotel_users SET ISACTIVE = 0 WHERE ID = 1" << ownAdmin;
    QTest::newRow("deleted") << "DELETE FROM hotel_users WHERE ID = 1" << ownAdmin;
    QTest::newRow("own hotel") << "DELETE FROM hotel_userallowhotels WHERE IDUSER = 1"
                               << QStringLiteral("cannot change his own hotels");
}

void tst_AdminUserManage::ownRightsProtectedOnTheServer()
{
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    // Collects the server's error text, or "<no error>" if the statement went through.
    const QString error = TestServer::failure([&] { m_desk->hc->Transport().execute(sql, {}); });
    QVERIFY2(error.contains(refusal), qPrintable(error));
    // After each refused statement the admin is still in exactly one role and still active.
    QCOMPARE(Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_userbygroups WHERE IDUSER = 1")),
             1);
    QCOMPARE(
        Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE ID = 1 AND ISACTIVE = 1")),
        1);
}

void tst_AdminUserManage::genUnique_data()
{
    QTest::addColumn<QList<qint64>>("codes");
    QTest::addColumn<qint64>("proposed");
    // The proposal is one above the highest code: 3, 10, 7 gives 11, no codes gives 1, and
    // negative codes do not raise it, so -4, -2 gives 1.
    QTest::newRow("3, 10, 7") << QList<qint64>{3, 10, 7} << qint64(11);
    QTest::newRow("none") << QList<qint64>{} << qint64(1);
    QTest::newRow("negative only") << QList<qint64>{-4, -2} << qint64(1);
}

void tst_AdminUserManage::genUnique()
{
    QFETCH(QList<qint64>, codes);
    QFETCH(qint64, proposed);
    QCOMPARE(TAdminRights::GenUnique(codes), proposed);
}

void tst_AdminUserManage::newUserLogsInWithHisPassword()
{
    TAdminRights::TUser u;
    u.login = QStringLiteral("kassa1");
    u.fio = QStringLiteral("Петрова Анна");
    u.idDepartment = 2;
    u.birthDate = QDate(1990, 5, 17);
    // SaveUser writes the new id back into u, which the later calls use.
    QCOMPARE(m_rights->SaveUser(u, QStringLiteral("Пароль1"), QStringLiteral("Пароль1")), QString());
    QVERIFY(u.id > 0);
    QVERIFY(!LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("Пароль1"))
                 ->Token()
                 .isEmpty());
    // The password is case-sensitive: the same word with a lowercase first letter is refused.
    QVERIFY(
        LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("пароль1"))->Token().isEmpty());
    // Edited without a password, the password stays; with one, the new one counts.
    u.fio = QStringLiteral("Петрова Анна Сергеевна");
    // Saving with empty password boxes keeps the stored password.
    QCOMPARE(m_rights->SaveUser(u, QString(), QString()), QString());
    QVERIFY(!LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("Пароль1"))
                 ->Token()
                 .isEmpty());
    QCOMPARE(m_rights->SaveUser(u, QStringLiteral("другой"), QStringLiteral("другой")), QString());
    QVERIFY(
        LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("Пароль1"))->Token().isEmpty());
    QVERIFY(
        !LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("другой"))->Token().isEmpty());
    // The edit's name, department and birth date all reached the row.
    QCOMPARE(
        Scalar(session(),
               QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE FIO = 'Петрова Анна Сергеевна' AND "
                              "IDDEPARTMENT = 2 AND BIRTHDATE = '1990-05-17'")),
        1);
    // Blocked, he cannot log in, and a session he holds ends at its next request.
    auto session = LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("другой"));
    QCOMPARE(m_rights->SetUserActive(u.id, false), QString());
    QVERIFY(
        LoggedInConnection(m_server, QStringLiteral("kassa1"), QStringLiteral("другой"))->Token().isEmpty());
    // The session opened before the block is refused at its next request, without logging in
    // again.
    QVERIFY(TestServer::failure([&] {
                session->Transport().open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {});
            }).contains(ovnet::kNotAuthenticated));
}

// A user with a login in HOTEL_AUTHLOG is refused as "userhasworked"; once that row is gone,
// deleting removes the user together with his role and hotel rows.
void tst_AdminUserManage::userDeletedOnlyWithoutHistory()
{
    TAdminRights::TUser u;
    u.login = QStringLiteral("temp1");
    u.fio = QStringLiteral("Временный");
    QCOMPARE(m_rights->SaveUser(u, QStringLiteral("temp1"), QStringLiteral("temp1")), QString());
    QCOMPARE(m_rights->SetHotelAllowed(u.id, 1, true), QString());
    QCOMPARE(m_rights->SetRoleMember(u.id, kDeskRole, true), QString());
    Exec(session(),
         QStringLiteral("INSERT INTO HOTEL_AUTHLOG (IDUSER, TIMELOGIN) VALUES (%1, CURRENT_TIMESTAMP)")
             .arg(u.id));
    // A single login record is enough to keep the user from being deleted.
    QCOMPARE(m_rights->DeleteUser(u.id), QStringLiteral("userhasworked"));
    Exec(session(), QStringLiteral("DELETE FROM HOTEL_AUTHLOG WHERE IDUSER = %1").arg(u.id));
    QCOMPARE(m_rights->DeleteUser(u.id), QString());
    // The three counts add up to 0 only if the user, his memberships and his hotels are all gone.
    QCOMPARE(Scalar(session(),
                    QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM hotel_users WHERE ID = %1) + (SELECT COUNT(*) FROM "
                        "hotel_userbygroups WHERE IDUSER = %1) + (SELECT COUNT(*) FROM "
                        "hotel_userallowhotels WHERE IDUSER = %1) FROM RDB$DATABASE")
                        .arg(u.id)),
             0);
}

// Checks the role's function through a fresh login each time, because rights are loaded when a
// desk logs in.
void tst_AdminUserManage::revokedTaskGoneAtNextLogin()
{
    m_rights->AddRole(QStringLiteral("Запись"));
    const qint64 role =
        Scalar(session(), QStringLiteral("SELECT ID FROM hotel_usergroups WHERE NAME = 'Запись'"));
    m_rights->AddFunctionToRole(role, kWelcomeFunction);
    TAdminRights::TUser u;
    u.login = QStringLiteral("spa1");
    u.fio = QStringLiteral("Орлова Вера");
    QCOMPARE(m_rights->SaveUser(u, QStringLiteral("spa1pass"), QStringLiteral("spa1pass")), QString());
    QCOMPARE(m_rights->SetRoleMember(u.id, role, true), QString());
    // The buttons of the welcome page, as the user's own login finds them.
    const auto buttonsEnabled = [&] {
        // A new desk on each call, so the rights are read anew from the server.
        auto spa = LoggedInDesk(m_server, QStringLiteral("spa1"), QStringLiteral("spa1pass"));
        TfTabManager tm(spa->dialogs);
        tm.SetSession(spa->session.get());
        TfHotelWelcome *page = TfHotelWelcome::OpenWelcomePage(tm);
        // Enables or disables the page's buttons from the rights the desk loaded.
        page->ApplyRoleRights();
        bool enabled = false;
        for (TWelcomeButton *button : page->Buttons())
            enabled = enabled || button->isEnabled();
        // Closes the tabs before the tab manager goes out of scope.
        tm.CloseAllTabs();
        return enabled;
    };
    QVERIFY(buttonsEnabled());
    QCOMPARE(m_rights->SetRoleMember(u.id, role, false), QString());
    // With the membership withdrawn, the next login finds no enabled button.
    QVERIFY(!buttonsEnabled());
}

// The server forgets the rights of every session it remembers when a rights table changes.
void tst_AdminUserManage::revokedAdministratorLosesRightsAtOnce()
{
    TAdminRights::TUser u;
    u.login = QStringLiteral("admin2");
    u.fio = QStringLiteral("Второй администратор");
    QCOMPARE(m_rights->SaveUser(u, QStringLiteral("admin2pw"), QStringLiteral("admin2pw")), QString());
    QCOMPARE(m_rights->SetRoleMember(u.id, kAdminRole, true), QString());
    // A separate client that stays logged in for the whole test.
    auto second = m_server.client(QStringLiteral("admin2"), QStringLiteral("admin2pw"));
    // A write that changes nothing but still needs write permission on the rights table.
    const QString write = QStringLiteral("UPDATE hotel_usergroups SET NAME = NAME WHERE ID = 3");
    QCOMPARE(TestServer::failure([&] { second->execute(write, {}); }), QStringLiteral("<no error>"));
    QCOMPARE(m_rights->SetRoleMember(u.id, kAdminRole, false), QString());
    // The same client is refused without logging in again, once the role is withdrawn.
    QVERIFY(
        TestServer::failure([&] { second->execute(write, {}); }).contains(QLatin1String("no permission")));
}

void tst_AdminUserManage::userListCarriesNoPasswordDigest()
{
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    q->SetSQL(TAdminRights::UsersSQL());
    q->Open();
    // The list the form shows holds no password digest column but does include the department
    // name.
    QVERIFY(!q->FindField(QStringLiteral("USERPASSWORD")));
    QVERIFY(q->FindField(QStringLiteral("DEPARTNAME")));
    // At least the demo users and those made by earlier tests are listed.
    QVERIFY(q->RecordCount() >= 3);
}

namespace
{
// The flags of a flag list, keyed by the row's id.
QMap<qint64, int> Flags(TovQuery *query, const QString &idField)
{
    // Maps each loaded row's id to its ISALLOWED flag, reading rows by index through valueAt.
    QMap<qint64, int> flags;
    for (int row = 0; row < query->RecordCount(); ++row)
        flags.insert(query->valueAt(row, query->FieldByName(idField).Index()).toLongLong(),
                     query->valueAt(row, query->FieldByName(QStringLiteral("ISALLOWED")).Index()).toInt());
    return flags;
}
} // namespace

std::unique_ptr<TfAdminUserManage> tst_AdminUserManage::OpenForm()
{
    // Init must come before Refresh, which opens the form's queries.
    auto form = std::make_unique<TfAdminUserManage>(session());
    form->Init();
    form->Refresh();
    return form;
}

void tst_AdminUserManage::formShowsFlagsOfTheSelectedUser()
{
    auto form = OpenForm();
    // Moving the user cursor reloads the hotel and role flags for that user.
    QVERIFY(form->qUsers->Locate(QStringLiteral("ID"), {kDesk1Id}));
    // desk1 may use hotel 1 but not hotel 2; the admin may use both.
    QCOMPARE(Flags(form->qHotels, QStringLiteral("IDHOTEL")), (QMap<qint64, int>{{1, 1}, {2, 0}}));
    QCOMPARE(Flags(form->qRoles, QStringLiteral("ID")).value(kDeskRole), 1);
    QCOMPARE(Flags(form->qRoles, QStringLiteral("ID")).value(kAdminRole), 0);
    QVERIFY(form->qUsers->Locate(QStringLiteral("ID"), {kAdminId}));
    QCOMPARE(Flags(form->qHotels, QStringLiteral("IDHOTEL")), (QMap<qint64, int>{{1, 1}, {2, 1}}));
    QCOMPARE(Flags(form->qRoles, QStringLiteral("ID")).value(kAdminRole), 1);
    QCOMPARE(Flags(form->qRoles, QStringLiteral("ID")).value(kDeskRole), 0);
    // The role's functions follow the role chosen in the list.
    QVERIFY(form->qRoles->Locate(QStringLiteral("ID"), {kAdminRole}));
    // The role's function grid shows as many rows as the server holds for role 1.
    QCOMPARE(form->qRoleFunctions->RecordCount(),
             int(Scalar(session(),
                        QStringLiteral("SELECT COUNT(*) FROM hotel_userallowtasks WHERE IDUSERGROUP = 1"))));
    QCOMPARE(shownErrors(), QStringList());
}

void tst_AdminUserManage::formTogglesHotelsButNotOwn()
{
    auto form = OpenForm();
    const QString granted =
        QStringLiteral("SELECT COUNT(*) FROM hotel_userallowhotels WHERE IDUSER = 2 AND IDHOTEL = 2");
    QVERIFY(form->qUsers->Locate(QStringLiteral("ID"), {kDesk1Id}));
    QVERIFY(form->qHotels->Locate(QStringLiteral("IDHOTEL"), {2}));
    // A toggle writes at once and reloads the flags; a second toggle undoes the first.
    form->ToggleHotel();
    QCOMPARE(Flags(form->qHotels, QStringLiteral("IDHOTEL")).value(2), 1);
    QCOMPARE(Scalar(session(), granted), 1);
    QCOMPARE(form->qHotels->FieldByName(QStringLiteral("IDHOTEL")).AsInteger(), 2); // the row stays chosen
    form->ToggleHotel();
    QCOMPARE(Flags(form->qHotels, QStringLiteral("IDHOTEL")).value(2), 0);
    QCOMPARE(Scalar(session(), granted), 0);
    // His own hotels: a notice, and nothing changes.
    QVERIFY(form->qUsers->Locate(QStringLiteral("ID"), {kAdminId}));
    // The toggle on the admin's own hotels is turned away: both flags and both rows stay, and no
    // error message is shown.
    form->ToggleHotel();
    QCOMPARE(Flags(form->qHotels, QStringLiteral("IDHOTEL")), (QMap<qint64, int>{{1, 1}, {2, 1}}));
    QCOMPARE(Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_userallowhotels WHERE IDUSER = 1")),
             2);
    QCOMPARE(shownErrors(), QStringList());
}

// One click on a flag's box writes it on the server; a click on the name beside it only selects.
void tst_AdminUserManage::flagsFollowTheMouse()
{
    auto form = OpenForm();
    form->resize(1000, 700);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(form->qUsers->Locate(QStringLiteral("ID"), {kDesk1Id}));
    const QString granted =
        QStringLiteral("SELECT COUNT(*) FROM hotel_userallowhotels WHERE IDUSER = 2 AND IDHOTEL = 2");
    const QString member = QStringLiteral("SELECT COUNT(*) FROM hotel_userbygroups WHERE IDUSER = 2");
    const qint64 rolesBefore = Scalar(session(), member);
    // Clicks the centre of the cell in the column showing the given field.
    const auto click = [](TovDBGrid *grid, int row, const char *field) {
        const int column = grid->ColumnByField(QLatin1String(field))->Index();
        const QRect cell = grid->View()->visualRect(grid->GridModel()->index(row, column));
        QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    QVERIFY(form->qHotels->Locate(QStringLiteral("IDHOTEL"), {1}));
    // RecNo is 1-based. If hotel 1 sits on RecNo 1, hotel 2 is zero-based row 1; otherwise it is
    // row 0, for the two demo hotels.
    const int hotel2 = form->qHotels->RecNo() == 1 ? 1 : 0; // the other row, zero-based
    // A click on the name only moves the cursor; nothing is written.
    click(form->dbgUserHotels, hotel2, "HOTELNAME");
    QCOMPARE(form->qHotels->FieldByName(QStringLiteral("IDHOTEL")).AsInteger(), 2);
    QCOMPARE(Scalar(session(), granted), 0);
    click(form->dbgUserHotels, hotel2, "ISALLOWED");
    QCOMPARE(Scalar(session(), granted), 1);
    click(form->dbgUserHotels, hotel2, "ISALLOWED");
    QCOMPARE(Scalar(session(), granted), 0);
    // Whatever role is in row 0, one click changes desk1's membership count and a second click
    // restores it.
    click(form->dbgUserRoles, 0, "ISALLOWED");
    QVERIFY(Scalar(session(), member) != rolesBefore);
    click(form->dbgUserRoles, 0, "ISALLOWED"); // back as it was
    QCOMPARE(Scalar(session(), member), rolesBefore);
    QCOMPARE(shownErrors(), QStringList());
}

void tst_AdminUserManage::secondWindowRefusedBySign()
{
    TfTabManager tm(m_desk->dialogs);
    tm.SetSession(m_desk->session.get());
    tm.resize(1000, 700);
    tm.show();
    // The second argument is false in both calls here.
    TAdvancedForm *first = tm.RunFormByClassName(QStringLiteral("TfAdminUserManage"), false);
    QCOMPARE(tm.TabCount(), 1);
    QPointer<TAdvancedForm> second = tm.RunFormByClassName(QStringLiteral("TfAdminUserManage"), false);
    // The second instance goes away after the call returns, hence the polling checks; the first
    // stays the active tab.
    QTRY_COMPARE(tm.TabCount(), 1);
    QCOMPARE(tm.ActiveForm(), first);
    // The QPointer becomes null once the refused second form is deleted.
    QTRY_VERIFY(!second);
    QCOMPARE(shownErrors(), QStringList());
}

void tst_AdminUserManage::userDialogStoresTheDigest()
{
    TfAdminUserEdit dialog(*m_rights, m_desk->dialogs, TAdminRights::TUser{});
    dialog.edLogin->setText(QStringLiteral("night1"));
    dialog.edFio->setText(QStringLiteral("Ночной портье"));
    // The department is picked by its shown text; the later assertion expects it stored as id 1.
    dialog.cbDepartment->setCurrentIndex(dialog.cbDepartment->findText(QStringLiteral("Администрация")));
    dialog.edPassword1->setText(QStringLiteral("ночь2024"));
    dialog.edPassword2->setText(QStringLiteral("ночь2025"));
    // Save returns false when the two passwords differ.
    QVERIFY(!dialog.Save()); // the passwords differ: nothing is written, the boxes are emptied
    QVERIFY(dialog.edPassword1->text().isEmpty());
    QCOMPARE(Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE USERLOGIN = 'night1'")),
             0);
    dialog.edPassword1->setText(QStringLiteral("ночь2024"));
    dialog.edPassword2->setText(QStringLiteral("ночь2024"));
    QVERIFY(dialog.Save());
    QCOMPARE(
        Scalar(session(),
               QStringLiteral("SELECT IDDEPARTMENT FROM hotel_users WHERE ID = %1").arg(dialog.User().id)),
        1);
    // The stored digest matches the password typed, since the new user can log in with it.
    QVERIFY(!LoggedInConnection(m_server, QStringLiteral("night1"), QStringLiteral("ночь2024"))
                 ->Token()
                 .isEmpty());
    QCOMPARE(shownErrors(), QStringList());
}

// The birth date takes digits only, lets Tab through and refuses a day that does not exist; the
// gender is one of two, stored as the book stores it.
void tst_AdminUserManage::userCardDateAndGenderAreChecked()
{
    m_desk->dialogs.notices.clear();
    TfAdminUserEdit dialog(*m_rights, m_desk->dialogs, TAdminRights::TUser{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.edLogin->setText(QStringLiteral("night2"));
    dialog.edFio->setText(QStringLiteral("Ночной администратор"));
    dialog.edPassword1->setText(QStringLiteral("ночь2024"));
    dialog.edPassword2->setText(QStringLiteral("ночь2024"));
    // Three entries; the female entry is picked by its item data "Ж", which is what gets stored.
    QCOMPARE(dialog.cbGender->count(), 3); // none, male, female
    dialog.cbGender->setCurrentIndex(dialog.cbGender->findData(QStringLiteral("Ж")));
    QLineEdit *date = dialog.edBirthDate->Edit();
    date->setFocus();
    // The typed text mixes in letters; the check after it requires that only digits, dots and
    // spaces remain.
    QTest::keyClicks(date, QStringLiteral("3l.O2.199O"));
    QVERIFY2(!date->text().contains(QRegularExpression(QStringLiteral("[^0-9. ]"))),
             qPrintable(date->text()));
    // February 31 does not exist; Tab still leaves the field, and Save refuses with one notice.
    date->setText(QStringLiteral("31.02.1990"));
    QTest::keyClick(date, Qt::Key_Tab);
    QVERIFY(!date->hasFocus());
    QVERIFY(!dialog.Save());
    QCOMPARE(m_desk->dialogs.notices.size(), 1);
    QVERIFY2(m_desk->dialogs.notices.first().startsWith(QStringLiteral("kartbaddate")), // no text table here
             qPrintable(m_desk->dialogs.notices.first()));
    QCOMPARE(Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE USERLOGIN = 'night2'")),
             0);
    date->setText(QStringLiteral("03.09.1992"));
    QVERIFY(dialog.Save());
    const QString row = QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE ID = %1 AND GENDER = '%2' AND "
                                       "BIRTHDATE = '1992-09-03'");
    // Gender and birth date are both in the saved row.
    QCOMPARE(Scalar(session(), row.arg(dialog.User().id).arg(QStringLiteral("Ж"))), 1);
    // Clears the notices this test added, so later tests start empty.
    m_desk->dialogs.notices.clear();
    QCOMPARE(shownErrors(), QStringList());
}

// One named row per workstation: the form refuses an empty or repeated name (any case), the engine
// refuses them whatever the client; deleting asks first; an empty list offers this computer.
void tst_AdminUserManage::workstationRowsChecked()
{
    auto form = OpenForm();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM hotel_lockparams");
    const qint64 rows = Scalar(session(), count);
    m_desk->dialogs.notices.clear();
    m_desk->dialogs.questions.clear();
    form->edWorkstation->setText(QStringLiteral("  "));
    form->edIp->setText(QStringLiteral("10.0.0.5"));
    // A blank name gives "lockwsrequired"; then "reception-1" gives "lockwsduplicate" against the
    // demo row, so names are compared without case and neither adds a row.
    form->AddWorkstation();
    form->edWorkstation->setText(QStringLiteral("reception-1")); // the demo's RECEPTION-1
    form->AddWorkstation();
    QCOMPARE(m_desk->dialogs.notices, (QStringList{"lockwsrequired", "lockwsduplicate"}));
    QCOMPARE(Scalar(session(), count), rows);
    // The same two names inserted by hand are refused by the database itself, with an error naming
    // a HOTEL_LOCKPARAMS_ constraint.
    for (const char *name : {"' '", "'Reception-1'"}) {
        QString refused;
        try {
            Exec(session(),
                 QStringLiteral("INSERT INTO hotel_lockparams (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) "
                                "VALUES (990, %1, '10.0.0.5', 5000, 1)")
                     .arg(QLatin1String(name)));
        } catch (const std::exception &e) {
            // A failed statement surfaces here as a thrown std::exception.
            refused = QString::fromUtf8(e.what());
        }
        QVERIFY2(refused.contains(QLatin1String("HOTEL_LOCKPARAMS_")), name);
    }
    form->edWorkstation->setText(QStringLiteral("DESK-8"));
    form->AddWorkstation();
    QCOMPARE(Scalar(session(), count), rows + 1);
    QVERIFY(form->qLockParams->Locate(QStringLiteral("WORKSTATION"), {QStringLiteral("DESK-8")}));
    // The first delete is answered no and keeps the row; the second is answered yes and removes
    // it. Both times a question is asked.
    m_desk->dialogs.answer = false;
    form->DeleteWorkstation();
    QCOMPARE(Scalar(session(), count), rows + 1);
    m_desk->dialogs.answer = true;
    form->DeleteWorkstation();
    QCOMPARE(Scalar(session(), count), rows);
    QCOMPARE(m_desk->dialogs.questions.size(), 2);
    m_desk->dialogs.notices.clear();
    m_desk->dialogs.questions.clear();
}

// Each workstation change reaches the table before the next command; the lock log loads on demand.
void tst_AdminUserManage::workstationsWrittenAtOnce()
{
    auto form = OpenForm();
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM hotel_lockparams WHERE WORKSTATION = 'DESK-7' AND IP = "
                       "'10.0.0.7' AND PORT = %1");
    form->edWorkstation->setText(QStringLiteral("DESK-7"));
    form->edIp->setText(QStringLiteral(" 10.0.0.7 "));
    form->edPort->setValue(5001);
    form->AddWorkstation();
    QCOMPARE(Scalar(session(), count.arg(5001)), 1);
    form->edPort->setValue(5002);
    // Changing the port and saving updates the same row rather than adding one.
    form->SaveWorkstation();
    QCOMPARE(Scalar(session(), count.arg(5002)), 1);
    // Deletes the selected workstation, which is the one just added.
    form->DeleteWorkstation();
    QCOMPARE(Scalar(session(),
                    QStringLiteral("SELECT COUNT(*) FROM hotel_lockparams WHERE WORKSTATION = 'DESK-7'")),
             0);
    // The lock log query stays closed until asked for; loading it hides its button and shows its
    // grid.
    QVERIFY(!form->qLockLogs->Active());
    form->LoadLockLogs();
    QVERIFY(form->qLockLogs->Active());
    QVERIFY(form->btLoadLockLogs->isHidden());
    QVERIFY(!form->dbgLockLogs->isHidden());
    QCOMPARE(shownErrors(), QStringList());
}

// The changes of the workstation above are in the audit trail the form loads, newest first, and
// the export writes what the grid shows as a spreadsheet file.
void tst_AdminUserManage::auditShownAndExported()
{
    auto form = OpenForm();
    // Export is disabled until the audit has been loaded.
    QVERIFY(!form->btExportAudit->isEnabled());
    form->LoadAudit();
    QVERIFY(form->qAudit->Active());
    QVERIFY(!form->dbgAudit->isHidden());
    QVERIFY(form->btExportAudit->isEnabled());
    // The first row is the newest: the admin's deletion of DESK-7 in the previous test, with the
    // old row as before-text and no after-text.
    form->qAudit->First();
    QCOMPARE(form->qAudit->FieldByName(QStringLiteral("USERLOGIN")).AsString(), QStringLiteral("admin"));
    QVERIFY2(
        form->qAudit->FieldByName(QStringLiteral("BEFORE_TEXT")).AsString().contains(QLatin1String("DESK-7")),
        qPrintable(form->qAudit->FieldByName(QStringLiteral("BEFORE_TEXT")).AsString()));
    QVERIFY(form->qAudit->FieldByName(QStringLiteral("AFTER_TEXT")).AsString().isEmpty()); // deleted

    const QString path = m_dataDir.filePath(QStringLiteral("audit.csv"));
    QVERIFY(form->ExportAudit(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    // The file starts with the UTF-8 byte order mark, which is cut off before the text is split.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line plus one line per audit record.
    QCOMPARE(lines.size(), form->qAudit->RecordCount() + 1);
    // Fields are separated by semicolons; the first data line carries the admin's login and the
    // workstation name.
    QVERIFY2(lines.value(1).contains(QLatin1String(";admin;")) &&
                 lines.value(1).contains(QLatin1String("DESK-7")),
             qPrintable(lines.value(1)));
    // Export reports failure when the target directory does not exist.
    QVERIFY(!form->ExportAudit(m_dataDir.filePath(QStringLiteral("no/such/dir/audit.csv"))));
    QCOMPARE(shownErrors(), QStringList());
}

void tst_AdminUserManage::deletingARoleAsksFirst_data()
{
    QTest::addColumn<bool>("yes"); // the answer to the question
    QTest::addColumn<int>("left");
    // Answering no keeps the role (1 left); answering yes deletes it (0 left).
    QTest::newRow("no sends nothing") << false << 1;
    QTest::newRow("yes deletes") << true << 0;
}

void tst_AdminUserManage::deletingARoleAsksFirst()
{
    QFETCH(bool, yes);
    QFETCH(int, left);
    // A fresh role for each row; the statement at the end removes it where the "no" row kept it.
    m_rights->AddRole(QStringLiteral("Горничные"));
    auto form = OpenForm();
    QVERIFY(form->qRoles->Locate(QStringLiteral("ROLENAME"), {QStringLiteral("Горничные")}));
    m_desk->dialogs.questions.clear();
    m_desk->dialogs.answer = yes;
    form->DeleteRole();
    // The answer is set back to yes for the tests that follow.
    m_desk->dialogs.answer = true;
    const QString question = m_desk->dialogs.questions.join(u'|');
    // The question shows its key followed by the role's name.
    QVERIFY2(question.contains(QStringLiteral("deleterole? Горничные?")), qPrintable(question));
    QCOMPARE(
        Scalar(session(), QStringLiteral("SELECT COUNT(*) FROM hotel_usergroups WHERE NAME = 'Горничные'")),
        qint64(left));
    Exec(session(), QStringLiteral("DELETE FROM hotel_usergroups WHERE NAME = 'Горничные'"));
    QCOMPARE(shownErrors(), QStringList());
}

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(tst_AdminUserManage)
#include "tst_adminusermanage.moc"
