#pragma once

#include <memory>
#include <QByteArray>
#include <QList>
#include <QString>

class QSslCertificate;
class QTcpSocket;
class QSslConfiguration;
struct ssl_st;
struct ssl_ctx_st;

namespace ovnet
{

// One side of TLS on one connection, with the records passing through memory: what the socket
// brought is fed in and comes out decrypted, a frame goes in and comes out as records for one
// write. A request then costs one read and one write of the socket on each side, with nothing left
// for the event loop to finish later (the toolkit's TLS socket queued a flush per write).
class TlsChannel
{
public:
    using Context = std::shared_ptr<ssl_ctx_st>;
    // A server's key and certificate chain from its configuration; TLS 1.2 or later.
    static Context serverContext(const QSslConfiguration &identity, QString *error);
    // A client's: the peer's chain is judged after the handshake (peerChain), before any data.
    static Context clientContext();

    // `serverName` (a client's, not an address) goes in the hello for name-based hosting.
    TlsChannel(const Context &context, bool server, const QString &serverName = QString());
    ~TlsChannel();
    TlsChannel(const TlsChannel &) = delete;
    TlsChannel &operator=(const TlsChannel &) = delete;

    enum class Fed {
        Ok,     // handshake going on or done; any application data appended
        Closed, // the peer said it is done (close_notify)
        Failed  // a broken handshake or record: the connection is dropped
    };
    // Bytes read from the socket: the handshake moves on, application data is appended to `plain`.
    // A client calls it once with nothing to make its hello.
    Fed feed(const QByteArray &cipher, QByteArray *plain);
    bool isEncrypted() const;
    // The peer's certificates, its own first.
    QList<QSslCertificate> peerChain() const;
    // A frame made into records; false when the connection can no longer send.
    bool seal(const QByteArray &plain);
    // Says goodbye inside TLS before the socket is closed.
    void close();
    // What is to be written to the socket: handshake messages, records, alerts.
    QByteArray takeOutgoing();

    // The two ends' use of a socket: what it brought is fed in (the handshake's answers going straight
    // back), and a frame goes out sealed and flushed; false when it could not be sealed.
    Fed readFrom(QTcpSocket &socket, QByteArray *plain);
    bool writeTo(QTcpSocket &socket, const QByteArray &frame);

private:
    void drain(); // what the library holds for the socket, moved to m_sealed

    Context m_context;
    ssl_st *m_ssl = nullptr;
    QByteArray m_sealed;
};

} // namespace ovnet
