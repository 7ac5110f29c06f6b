#pragma once

#include <memory>
#include <QByteArray>
#include <QString>

class QSslConfiguration;
struct ssl_st;
struct ssl_ctx_st;

// The server's side of TLS on one connection, with the records passing through memory: what the
// socket brought is fed in and comes out decrypted, a reply goes in and comes out as records for
// one write. A request then costs one read and a reply one write of the socket, with nothing left
// for the event loop to finish later (a TLS socket of the toolkit queued a flush per reply).
class TlsServerChannel
{
public:
    using Context = std::shared_ptr<ssl_ctx_st>;
    // The server's key and certificate chain from its configuration; TLS 1.2 or later.
    static Context makeContext(const QSslConfiguration &identity, QString *error);

    explicit TlsServerChannel(const Context &context);
    ~TlsServerChannel();
    TlsServerChannel(const TlsServerChannel &) = delete;
    TlsServerChannel &operator=(const TlsServerChannel &) = delete;

    enum class Fed {
        Ok,     // handshake going on or done; any application data appended
        Closed, // the client said it is done (close_notify)
        Failed  // a broken handshake or record: the connection is dropped
    };
    // Bytes read from the socket: the handshake moves on, application data is appended to `plain`.
    Fed feed(const QByteArray &cipher, QByteArray *plain);
    bool isEncrypted() const;
    // A reply made into records; false when the connection can no longer send.
    bool seal(const QByteArray &plain);
    // Says goodbye inside TLS before the socket is closed.
    void close();
    // What is to be written to the socket: handshake messages, records, alerts.
    QByteArray takeOutgoing();

private:
    Context m_context;
    ssl_st *m_ssl = nullptr;
};
