// The preview's E-mail: whom to, subject and text, and the mail server (kept in [MAIL] of the desk's
// settings, the password only for this run of the program).
#pragma once

#include "reports/core/TSmtpMail.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class TfReportMail : public QDialog
{
    Q_OBJECT
public:
    explicit TfReportMail(QWidget *parent = nullptr);

    void SetSettings(const TSmtpSettings &settings);
    TSmtpSettings Settings() const;
    void SetMessage(const TSmtpMessage &message);
    TSmtpMessage Message() const; // without the attachment

    // The password typed last in this run of the program; never written anywhere.
    static QString &RememberedPassword();

    void accept() override; // refuses (naming the field) what cannot be sent

private:
    QLineEdit *FTo, *FSubject, *FHost, *FSender, *FLogin, *FPassword, *FFingerprint;
    QPlainTextEdit *FText;
    QSpinBox *FPort, *FTimeout;
};
