/*
 * Runs a scripted SMTP peer for tests. start() loads the STARTTLS certificate and key when they
 * are asked for, moves a listener onto a thread of its own and makes it listen there. The listener
 * wraps each accepted connection in a QSslSocket and hands it to a session that reads CRLF lines
 * and answers as the Options say. The session steps through a small state machine of commands,
 * message body, and PLAIN or LOGIN prompts. A body ending in a lone dot becomes a Received letter
 * passed to record(), which appends under the mutex so the test's thread can read received() at
 * any time.
 */
#include "TestSmtpServer.h"

#include <QFile>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

// Lives in the server's thread, with every connection it accepted.
class SmtpListener : public QTcpServer
{
public:
    // Copies of the certificate and key are kept for every later connection; both are null when
    // STARTTLS is not offered.
    SmtpListener(TestSmtpServer *owner, const QSslCertificate &certificate, const QSslKey &key)
        : m_owner(owner), m_certificate(certificate), m_key(key)
    {
    }

protected:
    // Called in the listener's thread, so sessions and their sockets live in that thread as well.
    void incomingConnection(qintptr descriptor) override;

private:
    // The sessions read the options and record letters through this pointer. The owner's
    // destructor waits for the thread, so the owner outlives every session.
    TestSmtpServer *m_owner;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

namespace
{
// One client's dialogue, driven by what arrives.
class SmtpSession : public QObject
{
public:
    SmtpSession(QObject *parent, TestSmtpServer *owner, QSslSocket *socket);

private:
    // Command is the normal state and Data collects body lines until a lone dot. AuthPlain waits
    // for the credentials after a bare "AUTH PLAIN", and the two AuthLogin states wait for the
    // username and password prompts of LOGIN.
    enum class State { Command, Data, AuthPlain, AuthLoginUser, AuthLoginPassword };

    void readLines();
    void command(const QByteArray &verb, const QByteArray &argument);
    void data(const QByteArray &line);
    void ehlo();
    void startTls();
    void auth(const QByteArray &argument);
    void checkLogin(const QString &login, const QString &password);
    void mail(const QByteArray &argument);
    void rcpt(const QByteArray &argument);
    void reset();
    // Writes are buffered by the socket; startTls() flushes before the handshake so the last plain
    // reply goes out first.
    void reply(const QByteArray &line) { m_socket->write(line + "\r\n"); }
    static QString address(const QByteArray &argument);

    TestSmtpServer *m_owner;
    // A reference into the owner's Options, which start() does not change after it is called.
    const TestSmtpServer::Options &m_options;
    QSslSocket *m_socket;
    State m_state = State::Command;
    // Gates RCPT until a MAIL has been accepted; reset() clears it.
    bool m_haveFrom = false;
    // Set only by a successful AUTH. reset() leaves it alone, so one login covers several letters;
    // STARTTLS clears it.
    QString m_login;
    // Holds the decoded LOGIN username between the two prompts.
    QString m_pendingUser;
    TestSmtpServer::Received m_letter;
};

SmtpSession::SmtpSession(QObject *parent, TestSmtpServer *owner, QSslSocket *socket)
    : QObject(parent), m_owner(owner), m_options(owner->options()), m_socket(socket)
{
    // The socket becomes the session's child, and the session is the listener's child, so all
    // three are deleted together.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &SmtpSession::readLines);
    // A closed connection deletes its session and, through the parent, its socket.
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // The greeting goes out as soon as the session exists, before the client sends anything.
    reply("220 orvanta.test ESMTP test peer");
}

void SmtpSession::readLines()
{
    // Only complete lines are taken; a partial line stays in the socket's buffer until the next
    // readyRead.
    while (m_socket->canReadLine()) {
        QByteArray line = m_socket->readLine();
        // Both CRLF and bare LF endings are accepted: "QUIT\r\n" loses 2 bytes, "QUIT\n" loses 1.
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        if (m_state == State::Data) {
            data(line);
            continue;
        }
        if (m_state == State::AuthPlain) {
            // A PLAIN payload is authzid NUL authcid NUL password; parts 1 and 2 are used, and
            // value() yields empty for a missing part, so short input just fails the login.
            const QList<QByteArray> parts = QByteArray::fromBase64(line).split('\0');
            checkLogin(QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
            continue;
        }
        if (m_state == State::AuthLoginUser) {
            m_pendingUser = QString::fromUtf8(QByteArray::fromBase64(line));
            m_state = State::AuthLoginPassword;
            reply("334 UGFzc3dvcmQ6");
            continue;
        }
        if (m_state == State::AuthLoginPassword) {
            checkLogin(m_pendingUser, QString::fromUtf8(QByteArray::fromBase64(line)));
            continue;
        }
        // Only the verb is uppercased, so the argument keeps its case: "mail FROM:<a@b>" gives
        // verb "MAIL" and argument "FROM:<a@b>".
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            command(line.toUpper(), QByteArray());
        else
            command(line.left(space).toUpper(), line.mid(space + 1));
        // What follows STARTTLS is the handshake, not commands.
        if (m_socket->mode() == QSslSocket::SslServerMode && !m_socket->isEncrypted())
            return;
    }
}

void SmtpSession::command(const QByteArray &verb, const QByteArray &argument)
{
    // Verbs are compared after uppercasing; anything not listed gets 502.
    if (verb == "EHLO") {
        ehlo();
    } else if (verb == "HELO") {
        reply("250 orvanta.test");
    } else if (verb == "STARTTLS") {
        startTls();
    } else if (verb == "AUTH") {
        auth(argument);
    } else if (verb == "MAIL") {
        mail(argument);
    } else if (verb == "RCPT") {
        rcpt(argument);
    } else if (verb == "DATA") {
        // DATA needs at least one accepted recipient; recipients answered 550 were not added to
        // the list.
        if (m_letter.to.isEmpty()) {
            reply("554 5.5.1 No valid recipients");
            return;
        }
        m_state = State::Data;
        reply("354 End data with <CR><LF>.<CR><LF>");
    } else if (verb == "RSET") {
        reset();
        reply("250 2.0.0 Reset");
    } else if (verb == "NOOP") {
        reply("250 2.0.0 OK");
    } else if (verb == "QUIT") {
        reply("221 2.0.0 Bye");
        // After this the disconnected signal deletes the session.
        m_socket->disconnectFromHost();
    } else {
        reply("502 5.5.2 Command not recognized");
    }
}

void SmtpSession::data(const QByteArray &line)
{
    // Undoes dot-stuffing: a received "..x" is stored as ".x", with CRLF added to each line.
    if (line != ".") {
        m_letter.data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
        return;
    }
    // Encryption and login are taken at the final dot, so they describe the connection as the
    // letter ends.
    m_letter.encrypted = m_socket->isEncrypted();
    m_letter.login = m_login;
    m_owner->record(m_letter);
    // Clears the letter and the sender, so the next letter needs a new MAIL FROM.
    reset();
    reply("250 2.0.0 Queued");
}

void SmtpSession::ehlo()
{
    // With refuseEhlo the client must fall back to HELO, which is answered normally.
    if (m_options.refuseEhlo) {
        reply("502 5.5.2 Command not recognized");
        return;
    }
    // STARTTLS is listed only while still unencrypted, and AUTH only when a login is configured.
    QList<QByteArray> lines{"orvanta.test greets you", "8BITMIME"};
    if (m_options.offerStartTls && !m_socket->isEncrypted())
        lines << "STARTTLS";
    if (!m_options.login.isEmpty())
        lines << "AUTH " + m_options.authMechanisms;
    lines << "SIZE 10485760";
    // Every line but the last uses "250-" and the last uses "250 ": three lines give "250-a",
    // "250-b", "250 c".
    for (int i = 0; i < lines.size(); ++i)
        reply("250" + QByteArray(i + 1 < lines.size() ? "-" : " ") + lines.at(i));
}

void SmtpSession::startTls()
{
    // Refused when STARTTLS is not offered or the connection is already encrypted.
    if (!m_options.offerStartTls || m_socket->isEncrypted()) {
        reply("454 4.7.0 TLS not available");
        return;
    }
    reply("220 2.0.0 Ready to start TLS");
    // The 220 reply must reach the client in plain text before the handshake begins.
    m_socket->flush();
    // Nothing of the session before TLS carries over.
    m_login.clear();
    reset();
    // Uses the certificate set in incomingConnection; readLines stops reading commands until the
    // handshake has finished.
    m_socket->startServerEncryption();
}

void SmtpSession::auth(const QByteArray &argument)
{
    // The first word is the mechanism and the optional second word is PLAIN's initial response.
    const QList<QByteArray> words = argument.split(' ');
    const QByteArray mechanism = words.value(0).toUpper();
    // A mechanism outside authMechanisms is refused: with "PLAIN" configured, "AUTH LOGIN" gets
    // 504.
    if (m_options.login.isEmpty() || !m_options.authMechanisms.split(' ').contains(mechanism)) {
        reply("504 5.5.4 Unrecognized authentication type");
    } else if (mechanism == "PLAIN" && words.size() > 1) {
        const QList<QByteArray> parts = QByteArray::fromBase64(words.at(1)).split('\0');
        checkLogin(QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
    } else if (mechanism == "PLAIN") {
        m_state = State::AuthPlain;
        reply("334 ");
    } else {
        m_state = State::AuthLoginUser;
        reply("334 VXNlcm5hbWU6");
    }
}

void SmtpSession::checkLogin(const QString &login, const QString &password)
{
    // Both success and failure return to command mode; a failure does not clear an earlier
    // successful login.
    m_state = State::Command;
    if (login == m_options.login && password == m_options.password) {
        m_login = login;
        reply("235 2.7.0 Authentication successful");
    } else {
        reply("535 5.7.8 Authentication credentials invalid");
    }
}

void SmtpSession::mail(const QByteArray &argument)
{
    // With requireAuth, no MAIL is accepted until AUTH has succeeded on this connection.
    if (m_options.requireAuth && m_login.isEmpty()) {
        reply("530 5.7.0 Authentication required");
        return;
    }
    // The FROM: prefix is matched case-insensitively on the argument.
    if (!argument.toUpper().startsWith("FROM:")) {
        reply("501 5.5.4 Syntax: MAIL FROM:<address>");
        return;
    }
    // A new MAIL discards an unfinished letter and its recipients.
    reset();
    m_letter.from = address(argument);
    m_haveFrom = true;
    reply("250 2.1.0 Ok");
}

void SmtpSession::rcpt(const QByteArray &argument)
{
    // RCPT before an accepted MAIL is refused with 503.
    if (!m_haveFrom) {
        reply("503 5.5.1 Need MAIL first");
        return;
    }
    const QString to = address(argument);
    // Only the exact address in rejectRecipient is refused; other recipients of the same letter
    // still count.
    if (!m_options.rejectRecipient.isEmpty() && to == m_options.rejectRecipient) {
        reply("550 5.1.1 <" + to.toUtf8() + ">: Recipient address rejected: no such user");
        return;
    }
    m_letter.to << to;
    reply("250 2.1.5 Ok");
}

// The login is kept; only the letter, the sender flag and the state are cleared.
void SmtpSession::reset()
{
    m_state = State::Command;
    m_haveFrom = false;
    m_letter = TestSmtpServer::Received();
}

QString SmtpSession::address(const QByteArray &argument)
{
    // Takes the text between the first '<' and the next '>'. For "TO:<a@b>", open is 3 and close
    // is 7, giving mid(4, 3) = "a@b"; without brackets the result is empty.
    const qsizetype open = argument.indexOf('<');
    const qsizetype close = argument.indexOf('>', open);
    return open < 0 || close < 0 ? QString() : QString::fromUtf8(argument.mid(open + 1, close - open - 1));
}
} // namespace

void SmtpListener::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket;
    // If the descriptor cannot be adopted, the connection is dropped without a session.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The certificate is set only when start() loaded one, which happens only with offerStartTls.
    if (!m_certificate.isNull()) {
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
    }
    // The listener owns the session as its parent; no pointer is kept here.
    new SmtpSession(this, m_owner, socket);
}

// Nothing listens until start().
TestSmtpServer::TestSmtpServer(const Options &options) : m_options(options) {}

TestSmtpServer::~TestSmtpServer()
{
    // The listener and its connections go with the thread (deleteLater on finished).
    m_thread.quit();
    // Waiting here keeps any session from calling record() or options() on a destroyed owner.
    m_thread.wait();
}

bool TestSmtpServer::start(QString *error)
{
    QSslCertificate certificate;
    QSslKey key;
    // The PEM files are read only when STARTTLS is offered; an unreadable file leaves a null
    // certificate or key and fails start().
    if (m_options.offerStartTls) {
        QFile c(m_options.certificateFile), k(m_options.keyFile);
        if (c.open(QIODevice::ReadOnly))
            certificate = QSslCertificate(c.readAll(), QSsl::Pem);
        if (k.open(QIODevice::ReadOnly))
            key = QSslKey(k.readAll(), QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || key.isNull()) {
            if (error)
                *error = QStringLiteral("no certificate or key for STARTTLS");
            return false;
        }
    }
    // Created in the test's thread, then moved so its slots and sockets run in m_thread.
    m_listener = new SmtpListener(this, certificate, key);
    m_listener->moveToThread(&m_thread);
    // Once the thread's loop ends, the listener is scheduled for deletion, and the sessions go
    // with it as its children.
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start();
    QString failure;
    // The listening socket belongs to the thread that listens.
    QMetaObject::invokeMethod(
        m_listener,
        [this, &failure] {
            if (m_listener->listen(QHostAddress::LocalHost))
                m_port = m_listener->serverPort();
            else
                failure = m_listener->errorString();
        },
        Qt::BlockingQueuedConnection);
    // The error text is empty when listening succeeded.
    if (error)
        *error = failure;
    // Success is judged by a port having been assigned.
    return m_port != 0;
}

QList<TestSmtpServer::Received> TestSmtpServer::received() const
{
    // Returns a copy under the lock, because sessions append from the listener's thread.
    const QMutexLocker lock(&m_mutex);
    return m_received;
}

void TestSmtpServer::record(const Received &letter)
{
    const QMutexLocker lock(&m_mutex);
    m_received << letter;
}
