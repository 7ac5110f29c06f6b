#include "ServerSession.h"

#include "LiveHub.h"
#include "MemoryBudget.h"
#include "net/OvError.h"
#include "net/TlsChannel.h"
#include "net/WireProtocol.h"
#include "ServerConfig.h"

#include <stdexcept>

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

ServerSession::ServerSession(qintptr socketDescriptor, const ServerConfig &config, TokenStore &tokens,
                             StatementWatchdog &watchdog, LoginThrottle &throttle, MemoryBudget &budget,
                             LiveHub *live)
    : m_descriptor(socketDescriptor), m_config(config), m_handler(config, tokens, watchdog, throttle),
      m_live(live), m_budget(budget)
{
    m_handler.setPartSink([this](const QByteArray &cbor) { sendPart(cbor); });
    if (m_live)
        m_handler.setSubscriber([live](const QString &name) { return live->acceptable(name); },
                                [this](const QStringList &names) {
                                    return m_live->subscribe(
                                        this, names, [this](const QByteArray &frame) { notify(frame); });
                                });
}

ServerSession::~ServerSession()
{
    m_budget.release(m_frameReserved + m_outputAccounted);
    if (m_live)
        m_live->unsubscribe(this); // before this object goes, so no notification is queued to it
}

QTimer *ServerSession::timer(int ms, bool (ServerSession::*dropWhen)() const)
{
    auto *t = new QTimer(this);
    t->setSingleShot(true);
    t->setInterval(ms);
    connect(t, &QTimer::timeout, this, [this, dropWhen] {
        if ((this->*dropWhen)())
            drop();
    });
    return t;
}

void ServerSession::start()
{
    m_socket = new QTcpSocket(this);
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        emit finished();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(64 * 1024); // the kernel holds the rest until a frame is taken
    m_handler.setPeer(m_socket->peerAddress().toString(), int(m_socket->socketDescriptor()));
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ServerSession::finished);
    connect(m_socket, &QIODevice::bytesWritten, this, &ServerSession::onBytesWritten);
    m_frameTimer = timer(m_config.frameTimeoutMs, &ServerSession::stalledInFrame);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &ServerSession::onIdleTimeout);
    timer(m_config.authTimeoutMs, &ServerSession::notAuthenticated)->start();
    applyLimits();
}

// The timer runs from the first request on and is not restarted by each (a timer restart costs
// more than a short request): when it fires early, it waits out the rest from the last request.
void ServerSession::onIdleTimeout()
{
    const qint64 left = m_config.idleTimeoutMs - m_lastRequest.elapsed();
    if (left > 0)
        m_idleTimer->start(int(left));
    else if (m_reader.isEmpty()) // one stalled in a frame is the frame timer's
        drop();
}

void ServerSession::applyLimits()
{
    m_reader.setLimit(quint32(*m_authenticated ? m_config.maxFrameBytes : m_config.preAuthFrameBytes));
}

void ServerSession::drop()
{
    m_reader.clear();
    m_socket->abort();
    emit finished();
}

// A frame goes out at once, sealed into TLS records on a TLS port.
void ServerSession::writeOut(const QByteArray &frame)
{
    if (!m_tls) {
        m_socket->write(frame);
        m_socket->flush();
    } else if (!m_tls->writeTo(*m_socket, frame)) {
        m_socket->abort();
        return;
    }
    accountOutput();
}

void ServerSession::send(const QByteArray &cbor)
{
    if (!m_socket->isOpen()) // dropped while its reply was going out
        return;
    writeOut(ovnet::WireFrame::pack(cbor, m_config.compressionLevel));
}

// Closes after what was sent has gone; inside TLS with its goodbye.
void ServerSession::hangUp()
{
    if (m_tls) {
        m_tls->close();
        m_socket->write(m_tls->takeOutgoing());
    }
    m_socket->disconnectFromHost();
}

// A part of a long reply goes out while the request is still running on this thread: it waits here
// until the client has taken enough of the earlier ones, so a client that reads slowly or not at
// all holds the output bound, never the result. One that takes nothing for the idle time is dropped.
void ServerSession::sendPart(const QByteArray &cbor)
{
    send(cbor);
    QElapsedTimer clock;
    clock.start();
    while (outputFull()) {
        const qint64 left = m_config.idleTimeoutMs - clock.elapsed();
        if (m_socket->state() != QAbstractSocket::ConnectedState || left <= 0) {
            m_socket->abort();
            throw ovnet::OvError(QStringLiteral("the client stopped reading the reply"));
        }
        // Bytes that arrive meanwhile stay in the socket: onReadyRead does not run inside a request.
        m_socket->waitForBytesWritten(int(qMin<qint64>(left, 1000)));
        accountOutput();
    }
}

void ServerSession::accountOutput()
{
    const qint64 now = waitingOutput();
    m_budget.adjust(now - m_outputAccounted);
    m_outputAccounted = now;
}

bool ServerSession::reserveFrame()
{
    const qint64 announced = m_reader.announced();
    if (announced < 0 || m_frameReserved > 0)
        return true;
    if (announced > (*m_authenticated ? m_config.maxFrameBytes : m_config.preAuthFrameBytes))
        return true; // refused as oversized, never read
    if (!m_budget.tryReserve(announced)) {
        if (!m_waitingMemory) { // the others' frames and replies go first; try again shortly
            m_waitingMemory = true;
            QTimer::singleShot(50, this, [this] {
                m_waitingMemory = false;
                onReadyRead();
            });
        }
        return false;
    }
    m_frameReserved = qMax<qint64>(announced, 1);
    m_reader.reserve(announced + 4);
    return true;
}

void ServerSession::releaseFrame()
{
    m_budget.release(m_frameReserved);
    m_frameReserved = 0;
}

// Runs between requests (a queued call on this thread), so it never splits or delays a reply.
void ServerSession::notify(const QByteArray &frame)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    writeOut(frame);
}

// A TLS hello opens with a handshake record (0x16); a plain frame with the high byte of its
// length, which no frame this server reads comes near. A plain client gets a reply it can read.
bool ServerSession::startEncryption()
{
    char first = 0;
    if (m_socket->peek(&first, 1) != 1)
        return false;
    if (first == 0x16) {
        m_tls = std::make_unique<ovnet::TlsChannel>(m_config.tlsContext, true);
        return true;
    }
    send(RequestHandler::errorReply(ovnet::kTlsOnly));
    m_socket->disconnectFromHost();
    return false;
}

// What the socket brought, decrypted on a TLS port; the handshake's answers go out on the way.
QByteArray ServerSession::takeInput()
{
    if (!m_tls)
        return m_socket->readAll();
    QByteArray plain;
    const ovnet::TlsChannel::Fed fed = m_tls->readFrom(*m_socket, &plain);
    if (fed == ovnet::TlsChannel::Fed::Failed)
        drop();
    else if (fed == ovnet::TlsChannel::Fed::Closed)
        hangUp();
    return plain;
}

qint64 ServerSession::waitingOutput() const
{
    return m_socket->bytesToWrite();
}

bool ServerSession::outputFull() const
{
    return waitingOutput() > qint64(m_config.maxOutputKb) * 1024;
}

void ServerSession::onBytesWritten()
{
    accountOutput();
    // Read again once half of the bound has gone out; what the kernel held meanwhile is still there.
    if (m_paused && waitingOutput() <= qint64(m_config.maxOutputKb) * 512) {
        m_paused = false;
        onReadyRead();
    }
}

void ServerSession::onReadyRead()
{
    if (m_paused || m_waitingMemory || m_inRequest)
        return;
    if (m_config.tls && !m_tls && !startEncryption())
        return;
    for (;;) {
        if (outputFull()) {
            // Back-pressure: the socket's buffers fill and the client's writes wait, not our memory.
            m_paused = true;
            return;
        }
        if (!reserveFrame())
            return;
        m_reader.append(takeInput());
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (!reserveFrame())
            return;
        switch (m_reader.state()) {
        case ovnet::FrameReader::State::NeedMore:
            // A frame is timed from its first byte; one that came whole needs no timer.
            if (!m_reader.isEmpty() && !m_frameTimer->isActive())
                m_frameTimer->start();
            return;
        case ovnet::FrameReader::State::Oversized:
            // Nothing sane can follow a length like that: drop the connection.
            drop();
            return;
        case ovnet::FrameReader::State::Ready:
            break;
        }
        const auto plain = ovnet::WireFrame::inflate(
            m_reader.take(), *m_authenticated ? m_config.maxPlainBytes : m_config.preAuthPlainBytes);
        if (m_reader.isEmpty())
            m_frameTimer->stop();
        if (!plain) {
            send(RequestHandler::errorReply(QStringLiteral("Malformed request")));
            hangUp();
            return;
        }
        // Over the budget a request is answered, not run: its reply would only add to it.
        if (m_budget.spentBesides(m_frameReserved + m_outputAccounted)) {
            send(RequestHandler::errorReply(ovnet::kServerBusy));
        } else {
            const QScopedValueRollback<bool> inRequest(m_inRequest, true);
            send(m_handler.handle(*plain));
        }
        releaseFrame();
        if (m_handler.authenticated() && !*m_authenticated) {
            *m_authenticated = true;
            applyLimits();
        }
        m_lastRequest.start();
        if (!m_idleTimer->isActive())
            m_idleTimer->start(m_config.idleTimeoutMs);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_reader.isEmpty() && m_socket->bytesAvailable() == 0)
            return;
    }
}
