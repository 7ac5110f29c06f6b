#pragma once

#include "net/WireFrame.h"
#include "RequestHandler.h"

#include <atomic>
#include <memory>
#include <QElapsedTimer>
#include <QObject>

class LiveHub;
class MemoryBudget;
class QTcpSocket;
namespace ovnet
{
class TlsChannel;
}
class QTimer;

// One client connection, living in its own thread: reads frames, answers them in order, inside
// TLS unless the server is set to plain TCP.
// Until a request carries a valid identity and token only small frames are read, and a
// connection that stalls in a frame, never authenticates or idles too long is dropped.
class ServerSession : public QObject
{
    Q_OBJECT
public:
    ServerSession(qintptr socketDescriptor, const ServerConfig &config, TokenStore &tokens,
                  StatementWatchdog &watchdog, LoginThrottle &throttle, MemoryBudget &budget,
                  LiveHub *live = nullptr);
    ~ServerSession() override;

    // Shared with the listener, which drops the oldest unauthenticated connection when full.
    std::shared_ptr<std::atomic_bool> authenticatedFlag() const { return m_authenticated; }

public slots:
    void start();

signals:
    void finished();

private:
    void onReadyRead();
    bool startEncryption();
    QByteArray takeInput();
    void writeOut(const QByteArray &frame);
    void hangUp();
    void send(const QByteArray &cbor);
    void sendPart(const QByteArray &cbor);
    void notify(const QByteArray &frame);
    void drop();
    void applyLimits();
    QTimer *timer(int ms, bool (ServerSession::*dropWhen)() const);
    bool stalledInFrame() const { return !m_reader.isEmpty(); }
    bool notAuthenticated() const { return !*m_authenticated; }
    void onIdleTimeout();
    // Replies the client has not taken yet: past the bound its requests are not read until they drain.
    bool outputFull() const;
    qint64 waitingOutput() const;
    void accountOutput(); // the budget follows what waits to go out
    bool reserveFrame();  // false: the next frame waits for room in the budget
    void releaseFrame();
    void onBytesWritten();

    qintptr m_descriptor;
    const ServerConfig &m_config;
    RequestHandler m_handler;
    LiveHub *m_live;
    QTcpSocket *m_socket = nullptr;
    std::unique_ptr<ovnet::TlsChannel> m_tls; // from the client's hello on, when the port is TLS
    ovnet::FrameReader m_reader;
    std::shared_ptr<std::atomic_bool> m_authenticated = std::make_shared<std::atomic_bool>(false);
    QTimer *m_frameTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    QElapsedTimer m_lastRequest;
    bool m_paused = false; // not reading: the client is not reading its replies
    MemoryBudget &m_budget;
    qint64 m_frameReserved = 0;   // the frame being read, counted in the budget
    qint64 m_outputAccounted = 0; // the waiting replies, counted in the budget
    bool m_waitingMemory = false;
    bool m_inRequest = false; // a reply's parts are going out: no reading meanwhile
};
