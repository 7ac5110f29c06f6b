#include "WireClient.h"

#include "TlsChannel.h"
#include "WireError.h"
#include "WireFrame.h"
#include "WireProtocol.h"
#include "WireReplyReader.h"

#include <cerrno>
#include <QCborArray>
#include <QCborStreamWriter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>

namespace ovnet
{

namespace
{
constexpr qint64 kDirectWaitMs = 20; // longer waits go through the event loop, which repaints
} // namespace

WireClient::WireClient(QObject *parent) : QObject(parent), m_password(kDefaultIdentityPassword)
{
    m_user = kClientUser;
}

WireClient::~WireClient() = default;

void WireClient::setIdentity(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

QString WireClient::cannotConnectText() const
{
    return wiretext::cannotConnect + m_host + u':' + QString::number(m_port);
}

QEventLoop::ProcessEventsFlags WireClient::waitFlags() const
{
    return m_userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}

void WireClient::refuse(const QString &serverText, int engineCode)
{
    if (serverText == kNotAuthenticated && !m_token.isEmpty())
        emit authenticationRefused();
    throw WireError(serverText, engineCode);
}

bool WireClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
           (m_plain || (m_tls && m_tls->isEncrypted()));
}

bool WireClient::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto check = [&] {
        if (done())
            loop.quit();
    };
    QList<QMetaObject::Connection> conns;
    if (m_socket) {
        conns << connect(m_socket, &QTcpSocket::readyRead, &loop, check)
              << connect(m_socket, &QTcpSocket::connected, &loop, check)
              << connect(m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit)
              << connect(m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit)
              << connect(m_socket, &QTcpSocket::bytesWritten, &loop, check);
    }
    timer.start(timeoutMs);
    loop.exec(waitFlags());
    for (const auto &c : conns)
        disconnect(c);
    return done();
}

bool WireClient::tryConnectOnce()
{
    dropSocket();
    m_tokenShown = false;
    m_socket = new QTcpSocket(this);
    watchSocket();
    m_socket->connectToHost(m_host, m_port);
    const bool reached =
        waitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, m_connectTimeoutMs);
    if (!reached)
        return false;
    // Only a connected socket has a TCP socket under it to take the option.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return m_plain || connectEncrypted();
}

bool WireClient::ensureConnected()
{
    if (isConnected())
        return true;
    if (!m_countdown) {
        // No session to keep alive: one try, and the caller says the server cannot be reached.
        if (!tryConnectOnce())
            return false;
        emit connected();
        return true;
    }
    // A link that was up and dropped: count the attempts down so a wait box can show them.
    for (int left = m_maxAttempts; left >= 1; --left) {
        emit reconnecting(left);
        if (tryConnectOnce()) {
            emit connected();
            return true;
        }
        if (left > 1 && m_reconnectIntervalMs > 0) {
            QEventLoop pause;
            QTimer::singleShot(m_reconnectIntervalMs, &pause, &QEventLoop::quit);
            pause.exec(waitFlags());
        }
    }
    return false;
}

void WireClient::connectToServer()
{
    if (!ensureConnected())
        throw WireError(cannotConnectText());
}

void WireClient::disconnectFromServer()
{
    dropSocket();
}

// The socket may be the sender of the signal being handled right now: it is cut off from this
// client at once and freed by the event loop.
void WireClient::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_tls.reset();
    m_reader.clear();
    if (std::exchange(m_linkSubscribed, false))
        emit subscriptionChanged(false);
}

QCborMap WireClient::stamp(QCborMap body) const
{
    body.insert(key::user, m_user);
    body.insert(key::pass, m_password);
    body.insert(key::token, m_token);
    return body;
}

std::optional<QByteArray> WireClient::exchange(const QByteArray &frame, QString *error, bool *nothingReceived)
{
    *nothingReceived = true;
    writeFrame(frame);
    return receive(error, nothingReceived);
}

std::optional<QByteArray> WireClient::receive(QString *error, bool *nothingReceived)
{
    FrameReader &reader = m_reader;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (m_socket->bytesAvailable() > 0) {
            const QByteArray plain = takeInput();
            *nothingReceived = *nothingReceived && plain.isEmpty();
            reader.append(plain);
        }
        const FrameReader::State st = reader.state();
        if (st == FrameReader::State::Oversized) {
            *error = wiretext::replyTooLarge;
            disconnectFromServer();
            return std::nullopt;
        }
        if (st == FrameReader::State::Ready) {
            auto plain = WireFrame::inflate(reader.take());
            if (!plain) {
                *error = wiretext::malformedReply;
                disconnectFromServer();
            } else if (takeNotification(*plain)) {
                continue; // the reply is still to come
            }
            return plain;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            *error = wiretext::connectionLost;
            return std::nullopt;
        }
        const int left = m_requestTimeoutMs - int(clock.elapsed());
        if (left <= 0) {
            *error = wiretext::timedOut;
            disconnectFromServer(); // the late reply would be taken for the next one's
            return std::nullopt;
        }
        // Most replies come within a few milliseconds: wait for those on the socket itself, and only
        // then fall back to a local event loop that keeps the windows repainting.
        // One wait for the whole direct stretch: short slices would wake every waiting client
        // hundreds of times a second for nothing.
        const int direct = kDirectWaitMs - int(clock.elapsed());
        if (direct > 0 && (m_socket->waitForReadyRead(qMin(left, direct)) ||
                           m_socket->state() != QAbstractSocket::ConnectedState))
            continue;
        // A hang-up seen inside the direct wait has been signalled already: test the state, not the signal.
        waitFor(
            [this] {
                return m_socket->bytesAvailable() > 0 || m_socket->state() != QAbstractSocket::ConnectedState;
            },
            left);
    }
}

QByteArray WireClient::statementRequest(QLatin1StringView operation, const QString &sql,
                                        const QList<WireParam> &params, int rows, int whole) const
{
    QByteArray out;
    out.reserve(128 + sql.size() + m_token.size());
    QCborStreamWriter w(&out);
    w.startMap(rows >= 0 ? 9 : 7);
    if (rows >= 0) {
        w.append(key::rowCount);
        w.append(rows);
        w.append(key::whole);
        w.append(whole);
    }
    w.append(key::op);
    w.append(operation);
    w.append(key::service);
    w.append(kQueryService);
    w.append(key::sql);
    w.append(sql);
    w.append(key::params);
    if (params.isEmpty()) {
        w.startArray(0);
        w.endArray();
    } else {
        QCborValue(WireDataset::paramsToCbor(params)).toCbor(w);
    }
    w.append(key::user);
    w.append(m_user);
    w.append(key::pass);
    w.append(m_password);
    w.append(key::token);
    w.append(m_token);
    w.endMap();
    return out;
}

QByteArray WireClient::requestRaw(QCborMap body)
{
    return requestRaw(stamp(std::move(body)).toCborValue().toCbor());
}

QByteArray WireClient::requestRaw(const QByteArray &cbor,
                                  const std::function<bool(const QByteArray &)> &takePart)
{
    // One link carries one request at a time: a second one started from inside the first one's wait
    // (a timer, a signal handler) would read the first one's reply.
    Q_ASSERT(!m_inFlight);
    if (m_inFlight)
        throw WireError(wiretext::requestInFlight);
    const QScopedValueRollback<bool> inFlight(m_inFlight, true);
    const QByteArray frame = WireFrame::pack(cbor, m_level);
    // A link the server closed while it stood idle (idle time-out, restart) is replaced before the
    // request goes out. One that breaks after it went out fails the request: the server may have
    // done it, and an insert or a generator step done twice is worse than an error the user sees.
    if (m_socket && !linkStillUp())
        dropSocket();
    if (!ensureConnected())
        throw WireError(cannotConnectText());
    if (frame.size() > qsizetype(kMaxFrameBeforeLogin) + 4 && !m_tokenShown && !m_token.isEmpty())
        showToken();
    if (!m_linkSubscribed && !m_liveNames.isEmpty())
        sendSubscription();
    QString error;
    bool nothingReceived = true;
    auto reply = exchange(frame, &error, &nothingReceived);
    while (reply && takePart && takePart(*reply))
        reply = receive(&error, &nothingReceived);
    if (reply) {
        m_tokenShown = !m_token.isEmpty();
        // A notification read together with the reply, or come since, raises no readyRead again.
        if (!m_reader.isEmpty() || (m_socket && m_socket->bytesAvailable() > 0))
            QMetaObject::invokeMethod(this, &WireClient::onIdleReadyRead, Qt::QueuedConnection);
        return *reply;
    }
    if (error == wiretext::connectionLost)
        dropSocket(); // the next request reconnects, counting its attempts down
    throw WireError(error);
}

bool WireClient::linkStillUp()
{
    if (!isConnected())
        return false;
    // Reads what came while the link was idle: a hang-up changes the state, and stray bytes would be
    // taken for the next reply.
    if (m_socket->bytesAvailable() == 0) {
        // One look at the kernel's queue first: on a quiet link there is nothing to read or see.
        char byte = 0;
        if (::recv(int(m_socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
            (errno == EAGAIN || errno == EWOULDBLOCK) && m_reader.isEmpty())
            return true;
        m_socket->waitForReadyRead(0);
    }
    return drainIdle() && isConnected() && m_reader.isEmpty();
}

// The server reads no frame larger than a login before the connection has shown a valid token:
// a small request goes first on a fresh link. Its failure shows again in the large request.
void WireClient::showToken()
{
    m_tokenShown = true;
    const QCborMap body =
        callBody(kQueryService, kServiceVersion, QStringLiteral("GetUserIDByToken"), {m_token});
    QString error;
    bool nothingReceived = true;
    exchange(WireFrame::pack(stamp(body).toCborValue().toCbor(), m_level), &error, &nothingReceived);
}

QCborMap WireClient::request(QCborMap body)
{
    return replyMap(requestRaw(std::move(body)));
}

QCborMap WireClient::replyMap(const QByteArray &cbor)
{
    // A damaged reply is refused before it is looked into: what the parser built of it up to the
    // fault is not safe to read.
    QCborParserError error;
    const QCborValue v = QCborValue::fromCbor(cbor, &error);
    if (error.error != QCborError::NoError || !v.isMap()) {
        disconnectFromServer();
        throw WireError(wiretext::malformedReply);
    }
    const QCborMap reply = v.toMap();
    if (!reply.value(key::ok).toBool())
        refuse(reply.value(key::error).toString(), int(WireValue::integerOf(reply.value(key::code))));
    return reply;
}

QCborMap WireClient::callBody(const QString &service, const QString &version, const QString &function,
                              const QVariantList &args)
{
    QCborMap body;
    body.insert(key::op, op::call);
    body.insert(key::service, service);
    body.insert(key::version, version);
    body.insert(key::function, function);
    QCborArray a;
    for (const QVariant &v : args)
        a.append(WireValue::encode(v, WireValue::typeOf(v)));
    body.insert(key::args, a);
    return body;
}

QVariant WireClient::callFunction(const QString &service, const QString &version, const QString &function,
                                  const QVariantList &args)
{
    const QCborValue v = request(callBody(service, version, function, args)).value(key::value);
    return v.isNull() || v.isUndefined() ? QVariant() : v.toVariant();
}

WireReplyReader::Reply WireClient::readReply(const QByteArray &request, const QList<WireColumn> &columns)
{
    WireReplyReader::Reply reply;
    reply.dataset.columns = columns;
    bool wellFormed = true;
    // A large result comes in parts; each is read into the same dataset as it arrives.
    requestRaw(request, [&](const QByteArray &part) {
        wellFormed = WireReplyReader::read(part, &reply);
        return wellFormed && reply.ok && reply.more;
    });
    if (!wellFormed) {
        disconnectFromServer();
        throw WireError(wiretext::malformedReply);
    }
    if (!reply.ok)
        refuse(reply.error, reply.engineCode);
    return reply;
}

WireDataset WireClient::open(const QString &sql, const QList<WireParam> &params)
{
    return std::move(readReply(statementRequest(op::open, sql, params)).dataset);
}

WireClient::Window WireClient::openWindow(const QString &sql, const QList<WireParam> &params, int rows,
                                          int whole)
{
    WireReplyReader::Reply reply = readReply(statementRequest(op::windowOpen, sql, params, rows, whole));
    const qint64 count = reply.cursor == 0 ? reply.dataset.rows.size() : qMax<qint64>(0, reply.count);
    return Window{reply.cursor, count, std::move(reply.dataset)};
}

QCborMap WireClient::windowBody(QLatin1StringView operation, qint64 cursor)
{
    QCborMap body;
    body.insert(key::op, operation);
    body.insert(key::service, kQueryService);
    body.insert(key::cursor, cursor);
    return body;
}

QList<QVariantList> WireClient::fetchWindow(qint64 cursor, const QList<WireColumn> &columns, qint64 first,
                                            int rows)
{
    QCborMap body = windowBody(op::windowFetch, cursor);
    body.insert(key::first, first);
    body.insert(key::rowCount, rows);
    return std::move(readReply(stamp(body).toCborValue().toCbor(), columns).dataset.rows);
}

qint64 WireClient::findInWindow(qint64 cursor, int column, const QVariant &value, bool prefix, qint64 from,
                                bool caseSensitive)
{
    QCborMap body = windowBody(op::windowFind, cursor);
    body.insert(key::column, column);
    body.insert(key::value, QCborValue::fromVariant(value));
    body.insert(key::prefix, prefix);
    body.insert(key::caseSensitive, caseSensitive);
    body.insert(key::first, from);
    return WireValue::integerOf(request(body).value(key::first));
}

void WireClient::closeWindow(qint64 cursor)
{
    QCborMap body = windowBody(op::windowClose, cursor);
    request(body);
}

qint64 WireClient::execute(const QString &sql, const QList<WireParam> &params)
{
    return WireValue::integerOf(
        replyMap(requestRaw(statementRequest(op::exec, sql, params))).value(key::rowsAffected));
}

namespace
{
QCborMap deltaToCbor(const ResolveDelta &delta)
{
    QCborMap body;
    body.insert(key::table, delta.table);
    body.insert(key::keys, QCborArray::fromStringList(delta.keyFields));
    body.insert(key::columns, WireDataset::columnsToCbor(delta.columns));
    auto rows = [&](const QList<QVariantList> &list) {
        QCborArray a;
        for (const QVariantList &r : list)
            a.append(WireDataset::rowToCbor(r, delta.columns));
        return a;
    };
    body.insert(key::inserted, rows(delta.inserted));
    QCborArray upd;
    for (int i = 0; i < delta.newRows.size(); ++i) {
        QCborMap m;
        m.insert(key::keyValues, WireDataset::rowToCbor(delta.oldRows.value(i), delta.columns));
        m.insert(key::value, WireDataset::rowToCbor(delta.newRows[i], delta.columns));
        upd.append(m);
    }
    body.insert(key::modified, upd);
    body.insert(key::deleted, rows(delta.deleted));
    return body;
}
} // namespace

void WireClient::resolve(const ResolveDelta &delta)
{
    QCborMap body = deltaToCbor(delta);
    body.insert(key::op, op::resolve);
    body.insert(key::service, kQueryService);
    request(body);
}

void WireClient::resolve(const QList<ResolveDelta> &deltas)
{
    QCborArray all;
    for (const ResolveDelta &d : deltas)
        if (!d.isEmpty())
            all.append(deltaToCbor(d));
    if (all.isEmpty())
        return;
    QCborMap body;
    body.insert(key::op, op::resolve);
    body.insert(key::service, kQueryService);
    body.insert(key::deltas, all);
    request(body);
}

QByteArray WireClient::fileGetBlock(const QString &path, qint64 offset, qint64 *total)
{
    QCborMap body;
    body.insert(key::op, op::fileGet);
    body.insert(key::service, kFileService);
    body.insert(key::path, path);
    body.insert(key::offset, offset);
    const QCborMap reply = request(body);
    if (total)
        *total = WireValue::integerOf(reply.value(key::total));
    return reply.value(key::data).toByteArray();
}

void WireClient::filePutBlock(const QString &path, qint64 offset, const QByteArray &data, bool last)
{
    QCborMap body;
    body.insert(key::op, op::filePut);
    body.insert(key::service, kFileService);
    body.insert(key::path, path);
    body.insert(key::offset, offset);
    body.insert(key::data, data);
    body.insert(key::final_, last);
    request(body);
}

QStringList WireClient::fileList(const QString &mask, QList<QDateTime> *changed)
{
    QCborMap body;
    body.insert(key::op, op::fileList);
    body.insert(key::service, kFileService);
    body.insert(key::mask, mask);
    const QCborMap reply = request(body);
    QStringList out;
    for (const QCborValue &v : reply.value(key::files).toArray())
        out << v.toString();
    if (changed) {
        const QCborArray times = reply.value(key::changed).toArray();
        changed->clear();
        for (qsizetype i = 0; i < out.size(); ++i)
            changed->append(QDateTime::fromString(times.at(i).toString(), Qt::ISODate));
    }
    return out;
}

} // namespace ovnet
