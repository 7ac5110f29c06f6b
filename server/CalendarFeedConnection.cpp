/*
 * Serves one calendar feed request over TLS on a descriptor handed over by the listener. start
 * wraps the descriptor in a socket, starts the server handshake and a single-shot time-out.
 * onReadyRead gathers at most kMaxBytes + 1 bytes of head, then either answers a bad head itself
 * or emits requestRead for the feed to answer. respond writes the reply with Connection: close and
 * restarts the timer while it goes out. end is reached by a disconnect, an error, the time-out or
 * a descriptor that could not be taken; it aborts the socket once and emits finished.
 */
#include "CalendarFeedConnection.h"

#include <QSslSocket>
#include <QTimer>
#include <unistd.h>

CalendarFeedConnection::CalendarFeedConnection(qintptr descriptor, const QSslConfiguration &tls,
                                               int timeoutMs, QObject *parent)
    : QObject(parent), m_descriptor(descriptor), m_tls(tls), m_timeoutMs(timeoutMs)
{
}

bool CalendarFeedConnection::start()
{
    m_socket = new QSslSocket(this);
    // The socket did not take the descriptor, so it is closed directly; end still emits finished,
    // so the owner drops this object.
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        ::close(int(m_descriptor));
        end();
        return false;
    }
    m_peer = m_socket->peerAddress().toString();
    m_socket->setSslConfiguration(m_tls);
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket, &QSslSocket::readyRead, this, &CalendarFeedConnection::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &CalendarFeedConnection::end);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A remote close is left to the disconnected signal, which ends the connection as well.
        if (e != QAbstractSocket::RemoteHostClosedError)
            end();
    });
    // The whole request within the time-out; a reply a client does not take within it again is dropped.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CalendarFeedConnection::end);
    m_timer->start(m_timeoutMs);
    m_socket->startServerEncryption();
    return true;
}

void CalendarFeedConnection::end()
{
    // The flag makes end run once, so finished is emitted at most once, even when the timer, an
    // error and the disconnect all fire.
    if (m_ended)
        return;
    m_ended = true;
    if (m_socket)
        m_socket->abort();
    emit finished();
}

void CalendarFeedConnection::onReadyRead()
{
    if (m_ended)
        return;
    if (m_read) { // what follows a head is not read, only taken away
        m_socket->readAll();
        return;
    }
    // With N bytes held, at most kMaxBytes + 1 - N more are read, so the buffer never grows past
    // kMaxBytes + 1.
    m_received += m_socket->read(HttpRequestHead::kMaxBytes + 1 - m_received.size());
    switch (m_head.parse(m_received)) {
    case HttpRequestHead::State::NeedMore:
        // A head still incomplete at kMaxBytes + 1 bytes is answered as too large.
        if (m_received.size() <= HttpRequestHead::kMaxBytes)
            return;
        [[fallthrough]];
    case HttpRequestHead::State::TooLarge:
        m_read = true;
        respond(431);
        return;
    case HttpRequestHead::State::Malformed:
        m_read = true;
        respond(400);
        return;
    case HttpRequestHead::State::Ready:
        // Set before the signal, so any data that arrives while the feed works on the reply is
        // only drained.
        m_read = true;
        emit requestRead();
        return;
    }
}

QByteArray CalendarFeedConnection::reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

void CalendarFeedConnection::respond(int status, const Fields &fields, const QByteArray &body)
{
    if (m_ended)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    Fields all = fields;
    // A refusal says what it is in a line of text; a 304 has no body at all.
    const bool plain = body.isEmpty() && status >= 400;
    if (plain)
        all.emplaceBack("Content-Type", "text/plain; charset=utf-8");
    // For a 404, for example, the body is "Not Found\n" and its Content-Length is 10.
    const QByteArray text = plain ? reasonOf(status) + '\n' : body;
    if (status != 304)
        all.emplaceBack("Content-Length", QByteArray::number(text.size()));
    all.emplaceBack("Connection", "close");
    for (const auto &f : std::as_const(all))
        out += f.first + ": " + f.second + "\r\n";
    out += "\r\n";
    // A HEAD gets the same fields as a GET, Content-Length included, but no body.
    if (status != 304 && m_head.method() != "HEAD")
        out += text;
    m_socket->write(out);
    m_socket->disconnectFromHost();
    // Restarted for the reply: a client that does not take it within the time-out is cut off by
    // end.
    m_timer->start(m_timeoutMs);
}
