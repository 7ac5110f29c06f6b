// Changing one's own password against the demo database: refusals leave the stored digest alone,
// an accepted change stores the digest of the new password.

#include "admin/PasswordChangeForm.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "net/WireProtocol.h"
#include "shell/TabManager.h"
#include "shell/TransparentMessage.h"
#include "shell/uAdvancedForm.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

class tst_PasswordChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void digestIsUpperCaseMd5OfWindows1251_data();
    void digestIsUpperCaseMd5OfWindows1251();
    void dialogReadsTheUsersRow();
    void refusals_data();
    void refusals();
    void acceptedChangeStoresTheDigest_data();
    void acceptedChangeStoresTheDigest();
    void cancelChangesNothing();
    void lowerCaseStoredValueNeverMatches();
    void writeErrorKeepsTheDialogOpen();

private:
    void exec(const QString &sql);
    QString StoredPassword();
    // Runs the modal dialog and answers it with the three boxes and the given button.
    bool RunDialog(const QString &oldPassword, const QString &newPassword1, const QString &newPassword2,
                   bool change);

    static constexpr qint64 UserId = 2; // desk1
    TestServer m_server;
    std::unique_ptr<TTestDesk> m_desk;
    // The last notice the user saw.
    QString lastNotice() const { return m_desk->dialogs.notices.value(m_desk->dialogs.notices.size() - 1); }
    QStringList &errorsShown() const { return m_desk->dialogs.messages; }
    QTemporaryDir m_dataDir;
};

void tst_PasswordChange::exec(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(*m_desk->session, nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

QString tst_PasswordChange::StoredPassword()
{
    std::unique_ptr<TovQuery> q(CreateQuery(*m_desk->session, nullptr));
    q->SetSQLText(QStringLiteral("SELECT USERPASSWORD FROM HOTEL_USERS WHERE ID = %1").arg(UserId));
    q->Open();
    return q->FieldByName(QStringLiteral("USERPASSWORD")).AsString();
}

void tst_PasswordChange::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = LoggedInDesk(m_server, QStringLiteral("desk1"));
    QCOMPARE(m_desk->session->UserID(), UserId);
    // No text table: notices show their keys.
    SetDataFolder(m_dataDir.path());
}

void tst_PasswordChange::cleanupTestCase()
{
    m_desk.reset();
}

void tst_PasswordChange::init()
{
    errorsShown().clear();
    exec(QStringLiteral("UPDATE HOTEL_USERS SET USERPASSWORD = '%1' WHERE ID = %2")
             .arg(TfPasswordChange::PasswordDigest(QStringLiteral("desk1")))
             .arg(UserId));
}

// Answers the dialog once it is shown modally; the server requests before that run event loops of
// their own, so the answer waits for the dialog instead of assuming the next turn of the loop.
static void AnswerWhenShown(const std::function<void(TfPasswordChange *)> &answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<TfPasswordChange *>(QApplication::activeModalWidget());
        if (dialog)
            answer(dialog);
        else
            AnswerWhenShown(answer);
    });
}

bool tst_PasswordChange::RunDialog(const QString &oldPassword, const QString &newPassword1,
                                   const QString &newPassword2, bool change)
{
    AnswerWhenShown([=](TfPasswordChange *dialog) {
        dialog->edOldPassword->setText(oldPassword);
        dialog->edNewPassword1->setText(newPassword1);
        dialog->edNewPassword2->setText(newPassword2);
        (change ? dialog->btChange : dialog->btCancel)->click();
    });
    return ExecPasswordChange(*m_desk->session, nullptr);
}

void tst_PasswordChange::digestIsUpperCaseMd5OfWindows1251_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    QTest::newRow("demo admin") << "admin"
                                << "21232F297A57A5A743894A0E4A801FC3";
    QTest::newRow("Cyrillic") << "пароль"
                              << "749789E4982B0C563F6729AAC100A614";
    QTest::newRow("empty") << ""
                           << "D41D8CD98F00B204E9800998ECF8427E";
}

void tst_PasswordChange::digestIsUpperCaseMd5OfWindows1251()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);
    QCOMPARE(TfPasswordChange::PasswordDigest(password), digest);
}

void tst_PasswordChange::dialogReadsTheUsersRow()
{
    TfPasswordChange dialog(*m_desk->session);
    QCOMPARE(dialog.windowTitle(), TextByKey(QStringLiteral("passwordchanging")));
    QCOMPARE(dialog.qUser->GetSQL(),
             (QStringList{QStringLiteral("SELECT"), QStringLiteral("ID, USERPASSWORD"), QString(),
                          QStringLiteral("FROM"), QStringLiteral("hotel_users"), QString(),
                          QStringLiteral("WHERE"), QStringLiteral("ID = :ID")}));
    QCOMPARE(dialog.qUser->TableName(), QStringLiteral("hotel_users"));
    QCOMPARE(dialog.qUser->KeyFields(), QStringLiteral("ID"));
    QCOMPARE(dialog.qUser->RecordCount(), 1);
    for (QLineEdit *box : {dialog.edOldPassword, dialog.edNewPassword1, dialog.edNewPassword2}) {
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), int('*'));
    }
    QCOMPARE(dialog.btChange->text(), TextByKey(QStringLiteral("::dochangeuserpassword")));
    QCOMPARE(dialog.btCancel->text(), TextByKey(QStringLiteral("::cancel")));
}

void tst_PasswordChange::refusals_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword1");
    QTest::addColumn<QString>("newPassword2");
    QTest::addColumn<QString>("notice");
    QTest::newRow("wrong old password") << "desk2"
                                        << "secret1"
                                        << "secret1"
                                        << "oldpasswordnotcorrect";
    QTest::newRow("old password in other case") << "DESK1"
                                                << "secret1"
                                                << "secret1"
                                                << "oldpasswordnotcorrect";
    QTest::newRow("no new password") << "desk1"
                                     << ""
                                     << ""
                                     << "newpasswordneeded";
    QTest::newRow("new password too short") << "desk1"
                                            << "abc"
                                            << "abc"
                                            << "paslengthmustbe4andabove";
    QTest::newRow("confirmation differs") << "desk1"
                                          << "secret1"
                                          << "secret2"
                                          << "pas1pas2notmatch";
}

void tst_PasswordChange::refusals()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword1);
    QFETCH(QString, newPassword2);
    QFETCH(QString, notice);
    const QString stored = StoredPassword();
    TfPasswordChange dialog(*m_desk->session);
    dialog.show();
    dialog.edOldPassword->setText(oldPassword);
    dialog.edNewPassword1->setText(newPassword1);
    dialog.edNewPassword2->setText(newPassword2);

    dialog.btChange->click();

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(lastNotice(), TextByKey(notice));
    for (QLineEdit *box : {dialog.edOldPassword, dialog.edNewPassword1, dialog.edNewPassword2})
        QVERIFY(box->text().isEmpty());
    QCOMPARE(StoredPassword(), stored);
}

void tst_PasswordChange::acceptedChangeStoresTheDigest_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::newRow("new password") << "Новый пароль 2";
    QTest::newRow("same password again") << "desk1";
}

void tst_PasswordChange::acceptedChangeStoresTheDigest()
{
    QFETCH(QString, newPassword);
    QVERIFY(RunDialog(QStringLiteral("desk1"), newPassword, newPassword, true));
    QCOMPARE(StoredPassword(), TfPasswordChange::PasswordDigest(newPassword));
    QCOMPARE(errorsShown(), QStringList());
    QCOMPARE(lastNotice(), TextByKey(QStringLiteral("passwordchanged"))); // the user is told it worked
    // The server accepts the new password at the next login.
    QVERIFY(!m_server.client(QStringLiteral("desk1"), newPassword)->token().isEmpty());
}

void tst_PasswordChange::cancelChangesNothing()
{
    const QString stored = StoredPassword();
    QVERIFY(!RunDialog(QStringLiteral("desk1"), QStringLiteral("secret1"), QStringLiteral("secret1"), false));
    QCOMPARE(StoredPassword(), stored);
}

void tst_PasswordChange::lowerCaseStoredValueNeverMatches()
{
    exec(QStringLiteral("UPDATE HOTEL_USERS SET USERPASSWORD = LOWER(USERPASSWORD) WHERE ID = %1")
             .arg(UserId));
    const QString stored = StoredPassword();
    TfPasswordChange dialog(*m_desk->session);
    dialog.edOldPassword->setText(QStringLiteral("desk1"));
    dialog.edNewPassword1->setText(QStringLiteral("secret1"));
    dialog.edNewPassword2->setText(QStringLiteral("secret1"));
    dialog.DoChangePassword();
    QCOMPARE(lastNotice(), TextByKey(QStringLiteral("oldpasswordnotcorrect")));
    QCOMPARE(StoredPassword(), stored);
}

void tst_PasswordChange::writeErrorKeepsTheDialogOpen()
{
    TfPasswordChange dialog(*m_desk->session);
    dialog.show();
    // The write goes to a table that does not exist: the server refuses it.
    dialog.qUser->SetTableName(QStringLiteral("hotel_no_such_table"));
    dialog.edOldPassword->setText(QStringLiteral("desk1"));
    dialog.edNewPassword1->setText(QStringLiteral("secret1"));
    dialog.edNewPassword2->setText(QStringLiteral("secret1"));

    dialog.DoChangePassword();

    QCOMPARE(errorsShown().size(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.edNewPassword1->text(), QStringLiteral("secret1"));
    QCOMPARE(StoredPassword(), TfPasswordChange::PasswordDigest(QStringLiteral("desk1")));
}

QTEST_MAIN(tst_PasswordChange)
#include "tst_passwordchange.moc"
