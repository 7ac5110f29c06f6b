/*
 * Builds and runs the dialog that edits one user's own data: text boxes, a department list, a
 * gender list, a birth-date box and two password boxes, all filled from the TUser it is given.
 * Save reads the boxes into a copy of that user, checks the birth date and passes the copy with
 * both passwords to TAdminRights::SaveUser. Only when that call returns no refusal key and throws
 * nothing is the copy kept in FUser and the dialog accepted. The department list is read from the
 * database once, at the end of construction.
 */
#include "AdminUserEdit.h"

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/ovQuery.h"
#include "shell/advTextLoading.h"
#include "shell/TabManager.h"
#include "shell/TovDateBox.h"
#include "shell/TransparentMessage.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfAdminUserEdit::TfAdminUserEdit(const TAdminRights &rights, TovDialogs &dialogs,
                                 const TAdminRights::TUser &user, QWidget *parent)
    : QDialog(parent), FRights(rights), FDialogs(dialogs), FUser(user)
{
    setObjectName(QStringLiteral("fAdminUserEdit"));
    setWindowTitle(TextByKey(user.id == 0 ? QStringLiteral("::adduser") : QStringLiteral("::edituser")));
    // The form layout is set on the dialog here, and AddBox reaches it through layout(), so every
    // AddBox call must come after this line.
    auto *form = new QFormLayout(this);
    edLogin = AddBox(QStringLiteral("::USERLOGIN"), "edLogin", user.login);
    edFio = AddBox(QStringLiteral("::FIO"), "edFio", user.fio);
    cbDepartment = new QComboBox(this);
    cbDepartment->setObjectName(QStringLiteral("cbDepartment"));
    auto *department = new QLabel(QStringLiteral("::DEPARTNAME"), this);
    department->setBuddy(cbDepartment);
    form->addRow(department, cbDepartment);
    edTabNumber = AddBox(QStringLiteral("::TABNUMBER"), "edTabNumber", user.tabNumber);
    edPhone = AddBox(QStringLiteral("::PHONE"), "edPhone", user.phone);
    edAddress = AddBox(QStringLiteral("::address"), "edAddress", user.address);
    cbGender = new QComboBox(this);
    cbGender->setObjectName(QStringLiteral("cbGender"));
    // The empty first entry lets a user with no gender keep none, and lets the administrator clear
    // a stored value.
    cbGender->addItem(QString(), QString());
    cbGender->addItem(TextByKey(QStringLiteral("gendermale")), QStringLiteral("М"));
    cbGender->addItem(TextByKey(QStringLiteral("genderfemale")), QStringLiteral("Ж"));
    // Adding an unknown stored value as its own entry means the findData below always finds an
    // index, so the value survives a save unchanged.
    if (cbGender->findData(user.gender) < 0) // an older free-text value is kept as it is
        cbGender->addItem(user.gender, user.gender);
    cbGender->setCurrentIndex(cbGender->findData(user.gender));
    auto *gender = new QLabel(QStringLiteral("::GENDER"), this);
    gender->setBuddy(cbGender);
    form->addRow(gender, cbGender);
    edBirthDate = new TovDateBox(false, false, this);
    edBirthDate->setObjectName(QStringLiteral("edBirthDate"));
    // The date box works with a date-time, so the date gets an empty time here and Save keeps only
    // the date part.
    edBirthDate->SetValue(QDateTime(user.birthDate, QTime()));
    auto *birth = new QLabel(QStringLiteral("::BIRTHDATE"), this);
    birth->setBuddy(edBirthDate->Edit());
    form->addRow(birth, edBirthDate);
    edPassword1 = AddBox(QStringLiteral("::newpassword1"), "edPassword1", QString());
    edPassword2 = AddBox(QStringLiteral("::newpassword2"), "edPassword2", QString());
    for (QLineEdit *box : {edPassword1, edPassword2}) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    btCancel = new QPushButton(QStringLiteral("::cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btSave = new QPushButton(QStringLiteral("::save"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btCancel);
    row->addWidget(btSave);
    form->addRow(row);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Save returns false on every refusal and every error, so the dialog then stays open with what
    // was typed.
    connect(btSave, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    TranslateCaptions(this);
    // Runs last because it needs cbDepartment and FUser, both set above.
    FillDepartments();
    setMinimumWidth(520);
}

// Appends a captioned row to the dialog's form layout; the cast relies on the QFormLayout that the
// constructor sets on the dialog before the first call.
QLineEdit *TfAdminUserEdit::AddBox(const QString &caption, const char *name, const QString &text)
{
    auto *box = new QLineEdit(text, this);
    box->setObjectName(QLatin1String(name));
    auto *label = new QLabel(caption, this);
    label->setBuddy(box);
    static_cast<QFormLayout *>(layout())->addRow(label, box);
    return box;
}

// A failing read leaves the list with its empty entry only; saving reports the server's error.
void TfAdminUserEdit::FillDepartments()
{
    // The empty entry carries a null QVariant, whose toLongLong() in Save gives 0, the TUser value
    // for no department.
    cbDepartment->addItem(QString(), QVariant());
    try {
        std::unique_ptr<TovQuery> q(CreateQuery(FRights.Session(), nullptr));
        q->SetSQL({QStringLiteral("SELECT ID, NAME FROM hotel_departments ORDER BY NAME")});
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            cbDepartment->addItem(q->FieldByName(QStringLiteral("NAME")).AsString(),
                                  q->FieldByName(QStringLiteral("ID")).AsInteger());
    } catch (const std::exception &error) {
        FDialogs.Message(QString::fromStdString(error.what()));
    }
    // findData gives -1 when no entry holds the user's department id, for instance a new user with
    // 0; qMax turns that into index 0, the empty entry.
    cbDepartment->setCurrentIndex(qMax(0, cbDepartment->findData(FUser.idDepartment)));
}

bool TfAdminUserEdit::Save()
{
    // Works on a copy, so a refused or failed save leaves FUser and User() unchanged; login and
    // name are taken as typed, the other texts trimmed.
    TAdminRights::TUser user = FUser;
    user.login = edLogin->text();
    user.fio = edFio->text();
    user.tabNumber = edTabNumber->text().trimmed();
    user.phone = edPhone->text().trimmed();
    user.address = edAddress->text().trimmed();
    user.gender = cbGender->currentData().toString();
    // An unreadable date stops the save before the server is asked; the notice names the field,
    // the entered text and the expected format.
    if (!edBirthDate->IsValidText()) {
        FDialogs.Notice(
            TextByKey(QStringLiteral("kartbaddate"))
                .arg(TextByKey(QStringLiteral("::BIRTHDATE")), edBirthDate->Text(), edBirthDate->Format()),
            true);
        edBirthDate->Edit()->setFocus();
        return false;
    }
    user.birthDate = edBirthDate->Value().date();
    user.idDepartment = cbDepartment->currentData().toLongLong();
    try {
        // SaveUser takes the user by non-const reference, so it may change the copy; those changes
        // reach FUser only on success.
        const QString refusal = FRights.SaveUser(user, edPassword1->text(), edPassword2->text());
        if (!refusal.isEmpty()) {
            // Both password boxes are emptied on every refusal, so both have to be typed again.
            edPassword1->clear();
            edPassword2->clear();
            FDialogs.Notice(TextByKey(refusal), true);
            return false;
        }
    } catch (const std::exception &error) {
        FDialogs.Message(QString::fromStdString(error.what()));
        return false;
    }
    // The caller reads the saved user through User() after the dialog is accepted.
    FUser = user;
    return true;
}
