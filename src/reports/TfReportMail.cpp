// The mail dialog of the report preview.
#include "TfReportMail.h"

#include "net/ServerTrust.h"
#include "shell/TWidgetDialogs.h"
#include "text/TextLoading.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Looks up the localised caption or message stored under the given key.
QString text(const char *key)
{
    return TextByKey(QLatin1String(key));
}

// Splits on commas and semicolons, then trims each piece and drops the blank ones. For example,
// "a@x; ,b@y;;" gives the two entries "a@x" and "b@y". SkipEmptyParts removes the empty piece
// between the two semicolons, and the trimmed check removes the piece that is only a space.
QStringList addresses(const QString &line)
{
    QStringList list;
    for (const QString &a : line.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            list << a.trimmed();
    return list;
}
} // namespace

TfReportMail::TfReportMail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfReportMail"));
    setWindowTitle(text("repmailcaption"));
    auto *layout = new QVBoxLayout(this);
    auto *letter = new QFormLayout;
    // Each edit gets the field's name as its object name, so findChild can reach it by that name.
    const auto line = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    FTo = line("To");
    FSubject = line("Subject");
    FText = new QPlainTextEdit(this);
    FText->setObjectName(QStringLiteral("Text"));
    FText->setTabChangesFocus(true);
    // Five text lines plus 12 pixels for the frame and margins. With a line spacing of 16 this
    // gives a fixed height of 92.
    FText->setFixedHeight(FText->fontMetrics().lineSpacing() * 5 +
                          12); // five lines; the dialog fits low screens
    letter->addRow(text("repmailto"), FTo);
    letter->addRow(text("repmailsubject"), FSubject);
    letter->addRow(text("repmailtext"), FText);
    layout->addLayout(letter);

    auto *serverBox = new QGroupBox(text("repmailserver"), this);
    auto *server = new QFormLayout(serverBox);
    FHost = line("Host");
    FPort = new QSpinBox(this);
    // This range matches the quint16 that Settings casts the value to, so the cast cannot wrap.
    FPort->setRange(1, 65535);
    FTimeout = new QSpinBox(this);
    // The server time-out is in seconds, from one second to ten minutes.
    FTimeout->setRange(1, 600);
    FSender = line("Sender");
    FLogin = line("Login");
    FPassword = line("Password");
    FPassword->setEchoMode(QLineEdit::Password);
    FFingerprint = line("Fingerprint");
    FFingerprint->setPlaceholderText(text("repmailfingerprinthint"));
    server->addRow(text("repmailhost"), FHost);
    server->addRow(text("repmailport"), FPort);
    server->addRow(text("repmailtimeout"), FTimeout);
    server->addRow(text("repmailsender"), FSender);
    server->addRow(text("repmaillogin"), FLogin);
    server->addRow(text("repmailpassword"), FPassword);
    server->addRow(text("repmailfingerprint"), FFingerprint);
    layout->addWidget(serverBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(text("repmailsend"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfReportMail::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfReportMail::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    // Starts from the password typed earlier in this run. SetSettings replaces it only when the
    // settings carry a non-empty password.
    FPassword->setText(RememberedPassword());
}

QString &TfReportMail::RememberedPassword()
{
    // A function-local static: every dialog of the process shares this one string. It lives in
    // memory until the program exits.
    static QString password;
    return password;
}

void TfReportMail::SetSettings(const TSmtpSettings &s)
{
    FHost->setText(s.Host);
    FPort->setValue(s.Port);
    FTimeout->setValue(s.TimeoutSeconds);
    FSender->setText(s.Sender);
    FLogin->setText(s.Login);
    // An empty fingerprint leaves the field blank, so the placeholder hint shows instead.
    FFingerprint->setText(s.TrustedFingerprint.isEmpty() ? QString()
                                                         : ovnet::ServerTrust::toText(s.TrustedFingerprint));
    // An empty stored password keeps whatever the constructor put in from RememberedPassword.
    if (!s.Password.isEmpty())
        FPassword->setText(s.Password);
}

TSmtpSettings TfReportMail::Settings() const
{
    TSmtpSettings s;
    // Host, sender and login are trimmed. The password is taken exactly as typed, because spaces
    // may belong to it.
    s.Host = FHost->text().trimmed();
    s.Port = quint16(FPort->value());
    s.TimeoutSeconds = FTimeout->value();
    s.Sender = FSender->text().trimmed();
    s.Login = FLogin->text().trimmed();
    s.Password = FPassword->text();
    // Everything that is not a hex digit is dropped before parsing, so separators such as colons
    // or spaces are ignored. For example, "AB:CD 01" becomes "ABCD01".
    QString digits = FFingerprint->text();
    digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
    s.TrustedFingerprint = ovnet::ServerTrust::fromText(digits);
    return s;
}

void TfReportMail::SetMessage(const TSmtpMessage &m)
{
    FTo->setText(m.To.join(QStringLiteral(", ")));
    FSubject->setText(m.Subject);
    FText->setPlainText(m.Text);
}

TSmtpMessage TfReportMail::Message() const
{
    TSmtpMessage m;
    // Recipients go through the same addresses splitting that accept validated, so the list sent
    // is the list checked.
    m.To = addresses(FTo->text());
    m.Subject = FSubject->text();
    m.Text = FText->toPlainText();
    return m;
}

void TfReportMail::accept()
{
    QLineEdit *wrong = nullptr;
    QString why;
    // The checks run in a fixed order and only the first failure is reported: recipients, then
    // host, then sender, then fingerprint.
    const QStringList to = addresses(FTo->text());
    if (to.isEmpty()) {
        wrong = FTo;
        why = text("smtperrnorecipient");
    } else if (const auto bad = std::find_if_not(to.cbegin(), to.cend(), &TSmtpMail::ValidAddress);
               bad != to.cend()) {
        // find_if_not stops at the first address that ValidAddress rejects, and the message quotes
        // that address.
        wrong = FTo;
        why = text("smtperraddress").arg(*bad);
    } else if (FHost->text().trimmed().isEmpty()) {
        wrong = FHost;
        why = text("smtperrnohost");
    } else if (!TSmtpMail::ValidAddress(FSender->text().trimmed())) {
        // A blank sender gets its own message; a non-blank one that fails the check is quoted
        // back.
        wrong = FSender;
        why = FSender->text().trimmed().isEmpty() ? text("smtperrnosender")
                                                  : text("smtperraddress").arg(FSender->text().trimmed());
    } else if (!FFingerprint->text().trimmed().isEmpty() && Settings().TrustedFingerprint.isEmpty()) {
        // An empty fingerprint field is allowed. Text that parses to no fingerprint in Settings is
        // refused.
        wrong = FFingerprint;
        why = text("repclibadfingerprint");
    }
    // The failing field gets the focus and its text is selected, ready to be retyped. The dialog
    // stays open.
    if (wrong) {
        DialogsFor(this).Message(why);
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    // The password is remembered only after every check has passed; a cancelled dialog leaves the
    // earlier one.
    RememberedPassword() = FPassword->text();
    QDialog::accept();
}
