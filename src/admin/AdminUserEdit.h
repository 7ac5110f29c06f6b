#pragma once

// A user's own data as the administrator enters it: login, name, department, personal details and
// a password, stored as its digest. On editing an empty password keeps the stored one.

#include "AdminRights.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TovDateBox;
class TovDialogs;

class TfAdminUserEdit : public QDialog
{
    Q_OBJECT

public:
    TfAdminUserEdit(const TAdminRights &rights, TovDialogs &dialogs, const TAdminRights::TUser &user,
                    QWidget *parent = nullptr);

    // "::save": checks and writes; refusals show their notice and keep the dialog open.
    bool Save();
    const TAdminRights::TUser &User() const { return FUser; }

    QLineEdit *edLogin, *edFio, *edTabNumber, *edPhone, *edAddress, *edPassword1, *edPassword2;
    QComboBox *cbDepartment;
    QComboBox *cbGender;
    TovDateBox *edBirthDate;
    QPushButton *btSave, *btCancel;

private:
    QLineEdit *AddBox(const QString &caption, const char *name, const QString &text);
    void FillDepartments();

    const TAdminRights &FRights;
    TovDialogs &FDialogs;
    TAdminRights::TUser FUser;
};
