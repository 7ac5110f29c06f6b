#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TovQuery;
class TovSession;

// The logged-in user changes his own password. Only the digest of a password is ever stored.
class TfPasswordChange : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinPasswordLength = 4;

    // Reads the session user's row at once; a failing read raises.
    explicit TfPasswordChange(TovSession &session, QWidget *parent = nullptr);

    // The stored form: MD5 of the Windows-1251 bytes as 32 upper-case hexadecimal digits.
    static QString PasswordDigest(const QString &password);

    // "::dochangeuserpassword": checks the boxes, then writes the new digest and closes.
    void DoChangePassword();

    QLineEdit *edOldPassword = nullptr;
    QLineEdit *edNewPassword1 = nullptr;
    QLineEdit *edNewPassword2 = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btChange = nullptr;
    TovQuery *qUser = nullptr;

private:
    TovSession &FSession;
    QLineEdit *AddPasswordBox(const QString &caption, const QString &name);
    void BuildButtons();
    void OpenUserRow(qint64 userId);
    QString RefusalKey() const;
    void Refuse(const QString &key);
    bool StorePassword(const QString &password);
};

// Shows the dialog modally for the user of the session; true when the password was changed.
bool ExecPasswordChange(TovSession &session, QWidget *parent);
