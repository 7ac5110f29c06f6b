/*
 * A modal dialog in which the signed-in user changes their own password. The constructor builds
 * three masked boxes and the Cancel and Change buttons, then opens the user's row, which holds the
 * ID and the stored digest. Change runs the checks in RefusalKey, in order: a failure clears the
 * boxes and shows its notice, and success stores the new digest and closes the dialog.
 * ExecPasswordChange runs the dialog and shows the success notice. It also turns any
 * std::exception into a message, including one thrown while the row opens in the constructor.
 */
#include "PasswordChangeForm.h"

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "net/ovCodePages.h"
#include "shell/advTextLoading.h"
#include "shell/TabManager.h"
#include "shell/TransparentMessage.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"

#include <QCryptographicHash>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfPasswordChange::TfPasswordChange(TovSession &session, QWidget *parent) : QDialog(parent), FSession(session)
{
    setObjectName(QStringLiteral("fPasswordChange"));
    setWindowTitle(TextByKey(QStringLiteral("passwordchanging")));
    // The form layout must exist before the boxes and buttons are added, because AddPasswordBox
    // and BuildButtons cast layout() to QFormLayout.
    new QFormLayout(this);
    edOldPassword = AddPasswordBox(QStringLiteral("::oldpassword"), QStringLiteral("edOldPassword"));
    edNewPassword1 = AddPasswordBox(QStringLiteral("::newpassword1"), QStringLiteral("edNewPassword1"));
    edNewPassword2 = AddPasswordBox(QStringLiteral("::newpassword2"), QStringLiteral("edNewPassword2"));
    BuildButtons();
    // Captions are translated only after every labelled widget exists, so that the call reaches
    // all of them.
    TranslateCaptions(this);
    // The row opens last; if it throws, construction fails and ExecPasswordChange reports the
    // error.
    OpenUserRow(session.UserID());
}

QLineEdit *TfPasswordChange::AddPasswordBox(const QString &caption, const QString &name)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the style's own mask character is.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    static_cast<QFormLayout *>(layout())->addRow(new QLabel(caption, this), box);
    return box;
}

void TfPasswordChange::BuildButtons()
{
    btCancel = new QPushButton(QStringLiteral("::cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btChange = new QPushButton(QStringLiteral("::dochangeuserpassword"), this);
    btChange->setObjectName(QStringLiteral("btChange"));
    btChange->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btCancel);
    row->addWidget(btChange);
    static_cast<QFormLayout *>(layout())->addRow(row);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btChange, &QPushButton::clicked, this, &TfPasswordChange::DoChangePassword);
}

void TfPasswordChange::OpenUserRow(qint64 userId)
{
    qUser = CreateQuery(FSession, this);
    qUser->setObjectName(QStringLiteral("qUser"));
    qUser->SetSQL({QStringLiteral("SELECT"), QStringLiteral("ID, USERPASSWORD"), QString(),
                   QStringLiteral("FROM"), QStringLiteral("hotel_users"), QString(), QStringLiteral("WHERE"),
                   QStringLiteral("ID = :ID")});
    // The table name and key field let Post and Resolve write the edited password back to the row
    // with this ID.
    qUser->SetTableName(QStringLiteral("hotel_users"));
    qUser->SetKeyFields(QStringLiteral("ID"));
    qUser->ParamByName(QStringLiteral("ID")).SetAsInteger(userId);
    qUser->Open();
}

QString TfPasswordChange::PasswordDigest(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(ovutil::ToCp1251(password), QCryptographicHash::Md5).toHex().toUpper());
}

// The text key of the first check that fails, or an empty key when the boxes are acceptable.
QString TfPasswordChange::RefusalKey() const
{
    if (PasswordDigest(edOldPassword->text()) !=
        qUser->FieldByName(QStringLiteral("USERPASSWORD")).AsString())
        return QStringLiteral("oldpasswordnotcorrect");
    if (edNewPassword1->text().isEmpty())
        return QStringLiteral("newpasswordneeded");
    // The length is counted in QString characters and checked only after emptiness, so an empty
    // box gets its own notice.
    if (edNewPassword1->text().size() < MinPasswordLength)
        return QStringLiteral("paslengthmustbe4andabove");
    if (edNewPassword1->text() != edNewPassword2->text())
        return QStringLiteral("pas1pas2notmatch");
    return QString();
}

void TfPasswordChange::DoChangePassword()
{
    const QString refusal = RefusalKey();
    if (!refusal.isEmpty()) {
        Refuse(refusal);
        return;
    }
    // The dialog closes only when the write succeeded; otherwise the boxes keep their text for
    // another try.
    if (StorePassword(edNewPassword1->text()))
        accept();
}

void TfPasswordChange::Refuse(const QString &key)
{
    // Every box is cleared on any refusal, even one about the new password, and the focus goes
    // back to the old password.
    edOldPassword->clear();
    edNewPassword1->clear();
    edNewPassword2->clear();
    edOldPassword->setFocus();
    FSession.Dialogs().Notice(TextByKey(key), true);
}

// A failed write is reported and leaves the dialog open for another try.
bool TfPasswordChange::StorePassword(const QString &password)
{
    try {
        qUser->Edit();
        qUser->FieldByName(QStringLiteral("USERPASSWORD")).SetAsString(PasswordDigest(password));
        qUser->Post();
        // Post changes the row held in memory, and Resolve writes it to the database. A failure in
        // either step cancels a pending edit, so the row is not left in edit state.
        qUser->Resolve();
        return true;
    } catch (const std::exception &error) {
        if (qUser->state() != TovDataSet::State::Browse)
            qUser->Cancel();
        FSession.Dialogs().Message(QString::fromStdString(error.what()));
        return false;
    }
}

// Catching here also covers a failure to build the dialog; the success notice appears only after
// the dialog has closed with Accepted.
bool ExecPasswordChange(TovSession &session, QWidget *parent)
{
    try {
        TfPasswordChange dialog(session, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        session.Dialogs().Notice(TextByKey(QStringLiteral("passwordchanged")), true);
        return true;
    } catch (const std::exception &error) {
        session.Dialogs().Message(QString::fromStdString(error.what()));
        return false;
    }
}
