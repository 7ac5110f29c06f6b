// Sending a report by SMTP: the letter (MIME) and the dialogue with the server.
#include "TSmtpMail.h"

#include "net/OvError.h"
#include "net/ServerTrust.h"
#include "text/TextLoading.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUuid>

namespace
{
// Bytes of UTF-8 in one encoded word: 56 characters of base64, so "Subject: " and the word fit 78.
constexpr int kWordBytes = 42;
// Base64 body lines are cut at 76 characters, each followed by CRLF.
constexpr int kBase64Line = 76;
constexpr int kParamChunk = 48;     // of a parameter's value a line
constexpr int kMaxReplyLine = 4096; // longer replies are not SMTP
// More lines than this in one reply end the session as not SMTP.
constexpr int kMaxReplyLines = 200;
constexpr int kMaxReplyShown = 300; // of the server's reply in a message

// Control characters in a header would start a header of their own: a run of them becomes a space.
QString Flat(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            gap = true;
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        out += c;
    }
    // A run at the end still leaves its one space.
    return gap ? out + u' ' : out;
}

QByteArray Base64Lines(const QByteArray &data)
{
    // Every line ends in CRLF, the last one included; empty data gives an empty result.
    const QByteArray text = data.toBase64();
    QByteArray out;
    out.reserve(text.size() + text.size() / kBase64Line * 2 + 2);
    for (qsizetype i = 0; i < text.size(); i += kBase64Line)
        out += text.mid(i, kBase64Line) + "\r\n";
    return out;
}

// RFC 2047 words, never splitting a character between two of them.
QByteArray EncodedWords(const QString &text)
{
    const auto word = [](const QByteArray &bytes) { return "=?UTF-8?B?" + bytes.toBase64() + "?="; };
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so a four-byte UTF-8 character stays in one word; a
        // lone high surrogate at the end is taken alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = text.mid(i, n).toUtf8();
        // The chunk is closed before it would pass 42 bytes: with two-byte Cyrillic letters that
        // is 21 letters a word.
        if (chunk.size() + one.size() > kWordBytes) {
            words << word(chunk);
            chunk.clear();
        }
        chunk += one;
        i += n;
    }
    // Empty text still yields one encoded word, so the header never ends up empty of a value.
    if (!chunk.isEmpty() || words.isEmpty())
        words << word(chunk);
    // Words are folded onto lines of their own, each continuation starting with a space.
    return words.join("\r\n ");
}

// A header's text: as it is when short plain ASCII, encoded words otherwise.
QByteArray HeaderText(const QString &text)
{
    const QString flat = Flat(text);
    // A text containing "=?" is encoded even when it is plain, since a reader would take it for
    // the start of an encoded word.
    bool plain = flat.size() <= 60 && !flat.contains(QLatin1String("=?"));
    for (const QChar c : flat)
        plain = plain && c.unicode() < 0x7f;
    return plain ? flat.toLatin1() : EncodedWords(flat);
}

bool QuotablePlain(const QString &value)
{
    // Plain only when it fits one 48-byte piece and is printable ASCII without quote or backslash,
    // so it can go between quotes as it is.
    if (value.size() > kParamChunk)
        return false;
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f || c == u'"' || c == u'\\')
            return false;
    return true;
}

// filename*=UTF-8''... (RFC 2231), in numbered pieces when long; a character is never split between
// pieces, as readers decode each piece alone.
QByteArray ExtendedParam(const QByteArray &name, const QString &value)
{
    QList<QByteArray> chunks{QByteArray()};
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype n = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        // Characters are percent-encoded apart from letters, digits and the listed marks: a
        // two-byte character becomes six characters, and no piece splits it.
        const QByteArray one = value.mid(i, n).toUtf8().toPercentEncoding("!#$&+^`|");
        if (chunks.last().size() + one.size() > kParamChunk)
            chunks << QByteArray();
        chunks.last() += one;
        i += n;
    }
    // One piece gives name*=UTF-8''value. Several give name*0*=UTF-8''..., name*1*=... and so on,
    // with only the first piece carrying the charset.
    if (chunks.size() == 1)
        return name + "*=UTF-8''" + chunks.first();
    QByteArray out;
    for (int i = 0; i < chunks.size(); ++i)
        out += (i ? ";\r\n " : "") + name + '*' + QByteArray::number(i) + "*=" + (i ? "" : "UTF-8''") +
               chunks.at(i);
    return out;
}

// type/subtype of letters, digits and a few marks; anything else could carry a header of its own.
QByteArray MimeType(const QString &type)
{
    const QByteArray t = type.trimmed().toLatin1();
    // Non-ASCII text differs between its Latin-1 and UTF-8 forms, which is what this comparison
    // catches.
    if (t.size() > 100 || t != type.trimmed().toUtf8()) // not ASCII
        return "application/octet-stream";
    static const QByteArray allowed = "!#$&^_.+-";
    int slashes = 0;
    for (const char c : t) {
        if (c == '/')
            ++slashes;
        else if (!QChar::isLetterOrNumber(char32_t(uchar(c))) && !allowed.contains(c))
            return "application/octet-stream";
    }
    // Exactly one slash, with something on both sides: "application/pdf" is kept, while "pdf", an
    // empty type and "a/b/c" become application/octet-stream.
    return slashes == 1 && !t.startsWith('/') && !t.endsWith('/') ? t : "application/octet-stream";
}

QByteArray CrLf(const QString &text)
{
    QString t = text;
    // CRLF is reduced first; otherwise each CRLF would become two line breaks. "a\rb\r\nc\n" ends
    // up as "a\r\nb\r\nc\r\n".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return t.toUtf8().replace('\n', "\r\n");
}

QByteArray DateHeader(const QDateTime &now)
{
    // For example, three hours ahead gives 180 minutes, hence "+0300"; five and a half hours
    // behind gives -330, so minutes is 330 and 5*100+30 gives "-0530".
    const int offset = now.offsetFromUtc() / 60;
    const int minutes = qAbs(offset);
    const QByteArray zone = QByteArray(offset < 0 ? "-" : "+") +
                            QByteArray::number(minutes / 60 * 100 + minutes % 60).rightJustified(4, '0');
    // The C locale keeps the day and month names in English, as the header requires.
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + zone;
}

QByteArray TextPart()
{
    return "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
}

QByteArray AttachmentPart(const TSmtpMessage &message)
{
    // An empty name after flattening puts no name parameter in either header.
    const QString name = Flat(message.AttachmentName).trimmed();
    QByteArray out = "Content-Type: " + MimeType(message.AttachmentType);
    QByteArray disposition = "Content-Disposition: attachment";
    if (QuotablePlain(name) && !name.isEmpty()) {
        out += ";\r\n name=\"" + name.toLatin1() + '"';
        disposition += ";\r\n filename=\"" + name.toLatin1() + '"';
    } else if (!name.isEmpty()) {
        // The type's name too: some readers look only there.
        out += ";\r\n " + ExtendedParam("name", name);
        disposition += ";\r\n " + ExtendedParam("filename", name);
    }
    // The part is its headers, a blank line, then the base64 body.
    return out + "\r\n" + disposition + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(message.Attachment);
}

// The server's reply as a message shows it: one line, and not without end.
QString Shown(int code, const QStringList &lines)
{
    // The code and every line are joined into one line, then cut to 300 characters.
    return Flat(QString::number(code) + u' ' + lines.join(u' ')).left(kMaxReplyShown);
}

// One SMTP connection, blocking, on the thread that made it.
class TSmtpSession
{
public:
    explicit TSmtpSession(const TSmtpSettings &settings);
    void Open();
    void Authenticate();
    void Deliver(const QStringList &to, const QByteArray &letter);
    void Quit();

private:
    // Unchecked until the sslErrors handler runs; TlsFailed picks its message from the value left
    // here.
    enum class Trust { Unchecked, Untrusted, Mismatch, Refused, Accepted };
    struct Reply {
        int code = 0;
        QStringList lines;
    };

    void Connect();
    void Hello();
    void StartTls();
    void CheckCertificate(const QList<QSslError> &errors);
    [[noreturn]] void TlsFailed();
    Reply AuthPlain();
    Reply AuthLogin();
    Reply Command(const QByteArray &line);
    Reply ReadReply();
    QByteArray ReadLine(const QDeadlineTimer &deadline);
    void Write(const QByteArray &bytes);
    [[noreturn]] void Broken();
    [[noreturn]] void NotSmtp(const QByteArray &line);

    // Only a reference is held, so the settings must outlive the session.
    const TSmtpSettings &FSettings;
    const QString FServer; // host:port, as messages name it
    // The time-out is clamped to between one second and a day, in milliseconds.
    const int FTimeoutMs;
    QSslSocket FSocket;
    QSet<QByteArray> FExtensions; // of the last EHLO, upper case
    // These are filled from the AUTH line of the last EHLO and emptied by each Hello.
    QSet<QByteArray> FAuthMechanisms;
    Trust FTrust = Trust::Unchecked;
    // This is filled by ServerTrust::judge and shown when the certificate is refused.
    QString FTrustDetail;
    QByteArray FOffered; // fingerprint of the certificate the server showed
};

TSmtpSession::TSmtpSession(const TSmtpSettings &settings)
    : FSettings(settings), FServer(ovnet::ServerTrust::serverName(settings.Host, settings.Port)),
      FTimeoutMs(qBound(1, settings.TimeoutSeconds, 24 * 3600) * 1000)
{
}

// The order is connect, a 220 greeting, EHLO, then STARTTLS and a second EHLO when offered.
// Without STARTTLS the session stays in clear text, and Authenticate decides whether that is
// allowed.
void TSmtpSession::Open()
{
    Connect();
    const Reply greeting = ReadReply();
    if (greeting.code != 220)
        throw ovnet::OvError(
            TextByKey(QStringLiteral("smtperrgreeting")).arg(FServer, Shown(greeting.code, greeting.lines)));
    Hello();
    if (FExtensions.contains("STARTTLS")) {
        StartTls();
        Hello(); // what the server offers before TLS is not to be believed
    }
}

void TSmtpSession::Connect()
{
    FSocket.connectToHost(FSettings.Host.trimmed(), FSettings.Port);
    if (FSocket.waitForConnected(FTimeoutMs))
        return;
    switch (FSocket.error()) {
    case QAbstractSocket::HostNotFoundError:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrhostnotfound")).arg(FSettings.Host));
    case QAbstractSocket::ConnectionRefusedError:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrrefused")).arg(FServer));
    case QAbstractSocket::SocketTimeoutError:
        // The time-out is reported in seconds.
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrtimeout")).arg(FServer).arg(FTimeoutMs / 1000));
    default:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrconnect")).arg(FServer, FSocket.errorString()));
    }
}

void TSmtpSession::Hello()
{
    // The client names itself by its local address literal, bracketed, with the IPv6 tag when
    // needed.
    const QHostAddress local = FSocket.localAddress();
    const QByteArray domain = (local.protocol() == QAbstractSocket::IPv6Protocol ? "[IPv6:" : "[") +
                              local.toString().toLatin1() + ']';
    FExtensions.clear();
    FAuthMechanisms.clear();
    Reply reply = Command("EHLO " + domain);
    if (reply.code == 250) {
        // The first line is the server's greeting; each later line names one extension.
        for (const QString &line : reply.lines.mid(1)) {
            // "AUTH=PLAIN LOGIN" becomes keyword AUTH with mechanisms PLAIN and LOGIN.
            QList<QByteArray> words = line.toLatin1().toUpper().replace('=', ' ').simplified().split(' ');
            const QByteArray keyword = words.takeFirst();
            FExtensions.insert(keyword);
            if (keyword == "AUTH")
                FAuthMechanisms.unite(QSet<QByteArray>(words.cbegin(), words.cend()));
        }
        return;
    }
    // A server of before the extensions.
    reply = Command("HELO " + domain);
    if (reply.code != 250)
        throw ovnet::OvError(
            TextByKey(QStringLiteral("smtperrhello")).arg(FServer, Shown(reply.code, reply.lines)));
}

void TSmtpSession::StartTls()
{
    const Reply reply = Command("STARTTLS");
    if (reply.code != 220)
        throw ovnet::OvError(
            TextByKey(QStringLiteral("smtperrtls")).arg(FServer, Shown(reply.code, reply.lines)));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    // Peer verification makes certificate problems arrive as sslErrors, where CheckCertificate
    // judges them.
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    FSocket.setSslConfiguration(conf);
    // Direct: the decision must be taken inside the handshake.
    QObject::connect(&FSocket, &QSslSocket::sslErrors,
                     [this](const QList<QSslError> &errors) { CheckCertificate(errors); });
    FSocket.startClientEncryption();
    // When the handshake does not finish, TlsFailed reports the reason recorded during it.
    if (!FSocket.waitForEncrypted(FTimeoutMs))
        TlsFailed();
}

void TSmtpSession::CheckCertificate(const QList<QSslError> &errors)
{
    // The offered fingerprint is kept for the messages, so the user sees what the server showed.
    FOffered = ovnet::ServerTrust::fingerprint(FSocket.peerCertificate());
    using Verdict = ovnet::ServerTrust::Verdict;
    switch (ovnet::ServerTrust::judge(errors, FSettings.TrustedFingerprint, FOffered, &FTrustDetail)) {
    case Verdict::Refused:
    case Verdict::WrongHost: // a CA vouches for it, but for another name: no fingerprint overrides that
        FTrust = Trust::Refused;
        break;
    case Verdict::NotPinned:
        FTrust = Trust::Untrusted;
        break;
    case Verdict::Changed:
        FTrust = Trust::Mismatch;
        break;
    // Only a matching pin lets the handshake go on despite the errors; every other verdict leaves
    // them standing and the handshake fails.
    case Verdict::Matches:
        FTrust = Trust::Accepted;
        FSocket.ignoreSslErrors(errors);
        break;
    }
}

void TSmtpSession::TlsFailed()
{
    const QString offered = ovnet::ServerTrust::toText(FOffered);
    switch (FTrust) {
    case Trust::Untrusted:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrcertuntrusted")).arg(FServer, offered));
    case Trust::Mismatch:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrcertmismatch")).arg(FServer, offered));
    case Trust::Refused:
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrtls")).arg(FServer, FTrustDetail));
    default:
        // With no certificate verdict, a time-out is reported through Broken as a time-out or a
        // closed connection.
        if (FSocket.error() == QAbstractSocket::SocketTimeoutError)
            Broken();
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrtls")).arg(FServer, FSocket.errorString()));
    }
}

void TSmtpSession::Authenticate()
{
    // Without a login the server is used without authentication.
    if (FSettings.Login.isEmpty())
        return;
    // Credentials in clear text only to this very computer.
    if (!FSocket.isEncrypted() && !FSocket.peerAddress().isLoopback())
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrplainauth")).arg(FServer));
    Reply reply;
    // PLAIN is preferred because it needs one round trip; LOGIN is used only when PLAIN is not
    // offered.
    if (FAuthMechanisms.contains("PLAIN"))
        reply = AuthPlain();
    else if (FAuthMechanisms.contains("LOGIN"))
        reply = AuthLogin();
    else
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrnoauth")).arg(FServer));
    if (reply.code == 235)
        return;
    // 535 means the credentials were rejected and gets its own message; any other code is shown as
    // the server's reply.
    if (reply.code == 535)
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrlogin")).arg(FServer));
    throw ovnet::OvError(
        TextByKey(QStringLiteral("smtperrauth")).arg(FServer, Shown(reply.code, reply.lines)));
}

TSmtpSession::Reply TSmtpSession::AuthPlain()
{
    // The authorisation identity is left empty: NUL, login, NUL, password, all in base64 in one
    // command.
    const QByteArray response = '\0' + FSettings.Login.toUtf8() + '\0' + FSettings.Password.toUtf8();
    return Command("AUTH PLAIN " + response.toBase64());
}

TSmtpSession::Reply TSmtpSession::AuthLogin()
{
    // Each step goes on only after a 334. The reply that stops the exchange is returned for
    // Authenticate to judge.
    Reply reply = Command("AUTH LOGIN");
    if (reply.code == 334)
        reply = Command(FSettings.Login.toUtf8().toBase64());
    if (reply.code == 334)
        reply = Command(FSettings.Password.toUtf8().toBase64());
    return reply;
}

void TSmtpSession::Deliver(const QStringList &to, const QByteArray &letter)
{
    // toLatin1 keeps the address intact because Send has already checked it is printable ASCII.
    Reply reply = Command("MAIL FROM:<" + FSettings.Sender.trimmed().toLatin1() + '>');
    if (reply.code != 250)
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrsender"))
                                 .arg(FServer, FSettings.Sender.trimmed(), Shown(reply.code, reply.lines)));
    for (const QString &address : to) {
        reply = Command("RCPT TO:<" + address.toLatin1() + '>');
        // 251 (the server forwards the letter) counts as accepted.
        if (reply.code != 250 && reply.code != 251)
            throw ovnet::OvError(TextByKey(QStringLiteral("smtperrrecipient"))
                                     .arg(FServer, address, Shown(reply.code, reply.lines)));
    }
    reply = Command("DATA");
    // The letter is sent only after 354; otherwise the DATA reply itself fails the check below.
    if (reply.code == 354) {
        Write(TSmtpMail::DataBlock(letter));
        reply = ReadReply();
    }
    if (reply.code != 250)
        throw ovnet::OvError(
            TextByKey(QStringLiteral("smtperrmessage")).arg(FServer, Shown(reply.code, reply.lines)));
}

// The letter is accepted already: a server that does not say goodbye changes nothing.
void TSmtpSession::Quit()
{
    try {
        Command("QUIT");
    } catch (const ovnet::OvError &) {
    }
    // The disconnect happens whether or not QUIT was answered.
    FSocket.disconnectFromHost();
}

TSmtpSession::Reply TSmtpSession::Command(const QByteArray &line)
{
    Write(line + "\r\n");
    return ReadReply();
}

// "250-first", "250-second", "250 last": the whole reply within one time-out.
TSmtpSession::Reply TSmtpSession::ReadReply()
{
    // One deadline covers all lines of the reply, so a server that sends slowly cannot stretch it.
    const QDeadlineTimer deadline(FTimeoutMs);
    Reply reply;
    for (;;) {
        const QByteArray line = ReadLine(deadline);
        bool digits = line.size() >= 3;
        for (int i = 0; i < 3 && digits; ++i)
            digits = line.at(i) >= '0' && line.at(i) <= '9';
        // A bare "250" also ends the reply.
        const bool last = line.size() == 3 || (digits && line.at(3) == ' ');
        const int code = digits ? line.left(3).toInt() : 0;
        // Each line needs three digits, then a space or a hyphen, and the same code as the lines
        // before. For example, "250-a" then "251 b" is rejected.
        if (!digits || (!last && line.at(3) != '-') || (!reply.lines.isEmpty() && code != reply.code) ||
            reply.lines.size() >= kMaxReplyLines)
            NotSmtp(line);
        reply.code = code;
        // mid(4) of a bare code gives an empty line.
        reply.lines << QString::fromUtf8(line.mid(4));
        if (last)
            return reply;
    }
}

QByteArray TSmtpSession::ReadLine(const QDeadlineTimer &deadline)
{
    while (!FSocket.canReadLine()) {
        // More than 4096 bytes without a line end is not an SMTP reply; a server cannot make the
        // buffer grow without end.
        if (FSocket.bytesAvailable() > kMaxReplyLine)
            NotSmtp(FSocket.peek(kMaxReplyShown));
        const qint64 left = deadline.remainingTime();
        // 0 means the deadline has passed; a failed wait is reported by Broken as a time-out or a
        // closed connection.
        if (left == 0 || !FSocket.waitForReadyRead(int(left)))
            Broken();
    }
    QByteArray line = FSocket.readLine(kMaxReplyLine + 1);
    // A line that is still without its end here was cut at the length limit.
    if (!line.endsWith('\n'))
        NotSmtp(line);
    // Both CRLF and a bare LF end a line.
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return line;
}

void TSmtpSession::Write(const QByteArray &bytes)
{
    if (FSocket.write(bytes) != bytes.size())
        Broken();
    // The method returns only once everything is handed to the network, so the reply read next
    // belongs to these bytes.
    while (FSocket.bytesToWrite() > 0)
        if (!FSocket.waitForBytesWritten(FTimeoutMs))
            Broken();
}

void TSmtpSession::Broken()
{
    // If the socket is still connected, the wait ran out; otherwise the server closed the
    // connection.
    if (FSocket.state() == QAbstractSocket::ConnectedState)
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrtimeout")).arg(FServer).arg(FTimeoutMs / 1000));
    throw ovnet::OvError(TextByKey(QStringLiteral("smtperrclosed")).arg(FServer));
}

void TSmtpSession::NotSmtp(const QByteArray &line)
{
    throw ovnet::OvError(TextByKey(QStringLiteral("smtperrprotocol"))
                             .arg(FServer, Flat(QString::fromUtf8(line.left(kMaxReplyShown)))));
}

// Addresses one by one: a field may list several, split by commas or semicolons.
QStringList Recipients(const QStringList &to)
{
    QStringList out;
    // A field with two addresses separated by a semicolon gives two entries; blank pieces are
    // dropped.
    for (const QString &field : to)
        for (const QString &part : field.split(QRegularExpression(QStringLiteral("[,;]"))))
            if (!part.trimmed().isEmpty())
                out << part.trimmed();
    return out;
}
} // namespace

bool TSmtpMail::ValidAddress(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    // Exactly one '@', neither first nor last, and at most 254 characters in all.
    if (at <= 0 || at != address.lastIndexOf(u'@') || at == address.size() - 1 || address.size() > 254)
        return false;
    // Without SMTPUTF8 an address is printable ASCII; these marks would end the "<...>" or the field.
    static const QString special = QStringLiteral("<>()[],;:\\\"");
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || special.contains(c))
            return false;
    return true;
}

QByteArray TSmtpMail::BuildMessage(const QString &sender, const TSmtpMessage &message, const QDateTime &now)
{
    const QByteArray from = Flat(sender.trimmed()).toLatin1();
    QList<QByteArray> to;
    for (const QString &address : Recipients(message.To))
        to << Flat(address).toLatin1();
    // The Message-ID takes the sender's domain when the sender is valid, otherwise "localhost".
    const QByteArray domain = ValidAddress(sender.trimmed()) ? from.mid(from.indexOf('@') + 1) : "localhost";
    QByteArray out = "Date: " + DateHeader(now) + "\r\nFrom: " + from + "\r\nTo: " + to.join(",\r\n ") +
                     "\r\nSubject: " + HeaderText(message.Subject) + "\r\nMessage-ID: <" +
                     QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain +
                     ">\r\nMIME-Version: 1.0\r\n";
    // The text is always base64 after its line ends are made CRLF, so long or non-ASCII lines need
    // no other care.
    const QByteArray text = Base64Lines(CrLf(message.Text));
    // Without an attachment the letter is one plain-text part with no multipart wrapper.
    if (message.AttachmentName.isEmpty() && message.Attachment.isEmpty())
        return out + TextPart() + text;
    // '_' is no base64 letter: the boundary cannot occur in the parts.
    const QByteArray boundary = "=_ov_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + TextPart() + text;
    out += "--" + boundary + "\r\n" + AttachmentPart(message);
    // The closing delimiter has two trailing hyphens.
    return out + "--" + boundary + "--\r\n";
}

QByteArray TSmtpMail::DataBlock(const QByteArray &letter)
{
    QByteArray out;
    out.reserve(letter.size() + letter.size() / 64 + 8);
    bool lineStart = true;
    for (const char c : letter) {
        // A dot at the start of a line is doubled, so ".x" goes as "..x" and cannot end the data
        // early.
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // The end marker must start a line of its own. Empty data gives "\r\n.\r\n".
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out + ".\r\n";
}

void TSmtpMail::Send(const TSmtpSettings &settings, const TSmtpMessage &message)
{
    if (settings.Host.trimmed().isEmpty())
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrnohost")));
    if (settings.Sender.trimmed().isEmpty())
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrnosender")));
    const QStringList to = Recipients(message.To);
    if (to.isEmpty())
        throw ovnet::OvError(TextByKey(QStringLiteral("smtperrnorecipient")));
    // The sender is checked along with the recipients, since it goes into MAIL FROM as it is.
    const QStringList addresses = QStringList(to) << settings.Sender.trimmed();
    for (const QString &address : addresses)
        if (!ValidAddress(address))
            throw ovnet::OvError(TextByKey(QStringLiteral("smtperraddress")).arg(Flat(address)));
    // The letter is built before connecting, so bad input fails without touching the network.
    const QByteArray letter = BuildMessage(settings.Sender, message);
    TSmtpSession session(settings);
    // The calls must come in this order: Open sets up TLS and the extensions that Authenticate
    // relies on.
    session.Open();
    session.Authenticate();
    session.Deliver(to, letter);
    session.Quit();
}
