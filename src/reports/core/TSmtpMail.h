// Sending a report by e-mail straight to an SMTP server, without the desktop's mail program: for the
// batch command and for desks where no mail program is set up.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TSmtpSettings {
    QString Host;
    quint16 Port = 25;
    int TimeoutSeconds = 60; // each wait for the server, not the whole session
    QString Sender;
    QString Login; // empty: no authentication
    QString Password;
    // SHA-256 of the server certificate's DER bytes: a certificate no trusted CA vouches for (a
    // self-signed one) is accepted when it is exactly this one.
    QByteArray TrustedFingerprint;
};

struct TSmtpMessage {
    QStringList To;
    QString Subject;
    QString Text;
    QString AttachmentName; // empty with an empty Attachment: a letter without a file
    QByteArray Attachment;
    QString AttachmentType = QStringLiteral("application/pdf");
};

class TSmtpMail
{
public:
    // Blocking; may run on any thread (the socket is created inside). Throws ovnet::OvError with a
    // text-table message; the password appears in none.
    static void Send(const TSmtpSettings &settings, const TSmtpMessage &message);

    // The letter as sent after DATA (RFC 5322 with MIME), before dot-stuffing. Addresses are not
    // checked here: Send does that before anything goes out.
    static QByteArray BuildMessage(const QString &sender, const TSmtpMessage &message,
                                   const QDateTime &now = QDateTime::currentDateTime());
    // What follows DATA: lines starting with '.' doubled, ended by the lone-dot line.
    static QByteArray DataBlock(const QByteArray &letter);
    // An address that can go into "<...>" of the envelope and into a header as it is.
    static bool ValidAddress(const QString &address);
};
