/*
 * Runs TLS over OpenSSL with a pair of memory BIOs in place of a socket. feed writes the
 * ciphertext read from the socket into the read BIO, drives the handshake and then drains the
 * decrypted records. seal writes plaintext, and drain moves what the library produced out of the
 * write BIO into m_sealed until takeOutgoing hands it over. readFrom and writeTo join these to a
 * QTcpSocket, so each side sends the library's output right away. The server context carries an
 * identity carried over from Qt's objects as PEM; the client context is shared and does no
 * verification of its own, leaving the chain to the caller through peerChain.
 */
#include "TlsChannel.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QHostAddress>
#include <utility>

namespace ovnet
{

namespace
{
QString lastError()
{
    // Reads the newest queued error, then empties the queue so it cannot reach a later
    // SSL_get_error.
    char text[256] = {};
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
    ERR_clear_error();
    return QString::fromLatin1(text);
}

// PEM text from Qt's objects into OpenSSL's, through a read-only memory BIO.
template <typename T, typename Read> T *fromPem(const QByteArray &pem, Read read)
{
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return nullptr;
    T *object = read(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return object;
}

bool useIdentity(SSL_CTX *ctx, const QSslConfiguration &identity)
{
    const QList<QSslCertificate> chain = identity.localCertificateChain();
    if (chain.isEmpty() || identity.privateKey().isNull())
        return false;
    X509 *leaf = fromPem<X509>(chain.first().toPem(), PEM_read_bio_X509);
    const bool leafUsed = leaf && SSL_CTX_use_certificate(ctx, leaf) == 1;
    // SSL_CTX_use_certificate takes its own reference, so the local one is released either way;
    // X509_free ignores null.
    X509_free(leaf);
    if (!leafUsed)
        return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509 *link = fromPem<X509>(chain.at(i).toPem(), PEM_read_bio_X509);
        if (!link || SSL_CTX_add_extra_chain_cert(ctx, link) != 1) { // owns it once added
            X509_free(link);
            return false;
        }
    }
    EVP_PKEY *key = fromPem<EVP_PKEY>(identity.privateKey().toPem(), PEM_read_bio_PrivateKey);
    const bool keyUsed = key && SSL_CTX_use_PrivateKey(ctx, key) == 1;
    EVP_PKEY_free(key);
    // SSL_CTX_check_private_key confirms that the key matches the leaf certificate.
    return keyUsed && SSL_CTX_check_private_key(ctx) == 1;
}
} // namespace

TlsChannel::Context TlsChannel::serverContext(const QSslConfiguration &identity, QString *error)
{
    // On any failure an empty Context comes back and `error` gets OpenSSL's last queued message.
    Context ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
        !useIdentity(ctx.get(), identity)) {
        *error = QStringLiteral("the TLS identity cannot be used: ") + lastError();
        return {};
    }
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_AUTO_RETRY);
    SSL_CTX_set_num_tickets(ctx.get(), 0); // desks do not resume sessions: no tickets after each hello
    // AES-128 first: as strong as the link needs, and the cheapest on processors with AES instructions.
    SSL_CTX_set_ciphersuites(ctx.get(),
                             "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_256_GCM_SHA384");
    return ctx;
}

TlsChannel::Context TlsChannel::clientContext()
{
    // Built once (the initialisation of a local static is thread-safe) and shared by every client
    // channel.
    static const Context ctx = [] {
        Context made(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        if (made) {
            SSL_CTX_set_min_proto_version(made.get(), TLS1_2_VERSION);
            SSL_CTX_set_verify(made.get(), SSL_VERIFY_NONE, nullptr); // judged whole by the caller
            SSL_CTX_set_mode(made.get(), SSL_MODE_AUTO_RETRY);
        }
        return made;
    }();
    return ctx;
}

TlsChannel::TlsChannel(const Context &context, bool server, const QString &serverName) : m_context(context)
{
    // Each channel holds a copy of the shared_ptr, so the context outlives every connection made
    // from it. Without a context or an SSL object, m_ssl stays null: feed fails and seal refuses.
    m_ssl = m_context ? SSL_new(m_context.get()) : nullptr;
    if (!m_ssl)
        return;
    BIO *in = BIO_new(BIO_s_mem()), *out = BIO_new(BIO_s_mem());
    if (!in || !out) {
        BIO_free(in);
        BIO_free(out);
        SSL_free(m_ssl);
        m_ssl = nullptr;
        return;
    }
    SSL_set_bio(m_ssl, in, out); // owned by the connection from here
    if (server) {
        SSL_set_accept_state(m_ssl);
        return;
    }
    SSL_set_connect_state(m_ssl);
    // The server name goes in the hello only for names: an address literal parses into a non-null
    // QHostAddress and is left out.
    if (!serverName.isEmpty() && QHostAddress(serverName).isNull())
        SSL_set_tlsext_host_name(m_ssl, serverName.toUtf8().constData());
}

TlsChannel::~TlsChannel()
{
    SSL_free(m_ssl);
}

bool TlsChannel::isEncrypted() const
{
    return m_ssl && SSL_is_init_finished(m_ssl);
}

TlsChannel::Fed TlsChannel::feed(const QByteArray &cipher, QByteArray *plain)
{
    if (!m_ssl)
        return Fed::Failed;
    ERR_clear_error(); // SSL_get_error reads the thread's queue
    if (!cipher.isEmpty() && BIO_write(SSL_get_rbio(m_ssl), cipher.constData(), int(cipher.size())) <= 0)
        return Fed::Failed;
    if (!SSL_is_init_finished(m_ssl)) {
        const int done = SSL_do_handshake(m_ssl);
        // WANT_READ means the handshake is waiting for more bytes from the peer; its own messages
        // are already in the write BIO for takeOutgoing.
        if (done <= 0)
            return SSL_get_error(m_ssl, done) == SSL_ERROR_WANT_READ ? Fed::Ok : Fed::Failed;
    }
    // 16 KiB is the largest plaintext a TLS record carries, so one read can take a whole record.
    char buffer[16384];
    for (;;) {
        const int n = SSL_read(m_ssl, buffer, int(sizeof buffer));
        if (n > 0) {
            plain->append(buffer, n);
            // Nothing more buffered on either side of the library: no call to hear that again.
            if (SSL_pending(m_ssl) == 0 && BIO_ctrl_pending(SSL_get_rbio(m_ssl)) == 0)
                return Fed::Ok;
            continue;
        }
        // With n <= 0, WANT_READ means all input is used up and ZERO_RETURN is the peer's
        // close_notify.
        switch (SSL_get_error(m_ssl, n)) {
        case SSL_ERROR_WANT_READ:
            return Fed::Ok;
        case SSL_ERROR_ZERO_RETURN:
            return Fed::Closed;
        default:
            return Fed::Failed;
        }
    }
}

QList<QSslCertificate> TlsChannel::peerChain() const
{
    QList<QSslCertificate> chain;
    STACK_OF(X509) *certs = m_ssl ? SSL_get_peer_cert_chain(m_ssl) : nullptr;
    for (int i = 0; certs && i < sk_X509_num(certs); ++i) {
        unsigned char *der = nullptr;
        const int n = i2d_X509(sk_X509_value(certs, i), &der);
        if (n > 0)
            chain << QSslCertificate(QByteArray(reinterpret_cast<const char *>(der), n), QSsl::Der);
        OPENSSL_free(der);
    }
    return chain;
}

// In slices, each taken out of the library at once: its buffer stays at one slice, however large
// the frame (it keeps the largest size it ever held for as long as the connection lives).
bool TlsChannel::seal(const QByteArray &plain)
{
    if (!isEncrypted())
        return false;
    constexpr qsizetype kSlice = 64 * 1024;
    for (qsizetype at = 0; at < plain.size(); at += kSlice) {
        // Example: a 150 KiB frame goes in slices of 64, 64 and 22 KiB, drained after each.
        const int n = int(qMin(kSlice, plain.size() - at));
        ERR_clear_error();
        // With partial writes not enabled, SSL_write takes the whole slice or nothing, so any
        // other result means the connection cannot send.
        if (SSL_write(m_ssl, plain.constData() + at, n) != n)
            return false;
        drain();
    }
    return true;
}

void TlsChannel::close()
{
    if (isEncrypted()) {
        ERR_clear_error();
        // This only queues close_notify in the write BIO: takeOutgoing must still take it and the
        // socket write it before the socket closes.
        SSL_shutdown(m_ssl);
    }
}

void TlsChannel::drain()
{
    if (!m_ssl)
        return;
    BIO *out = SSL_get_wbio(m_ssl);
    // Appended behind anything not yet taken, so the records of several seal calls go out in one
    // write.
    const int pending = int(BIO_ctrl_pending(out));
    if (pending <= 0)
        return;
    const qsizetype had = m_sealed.size();
    m_sealed.resize(had + pending);
    const int n = BIO_read(out, m_sealed.data() + had, pending);
    // Trimmed to what BIO_read actually gave; nothing is kept from a failed read.
    m_sealed.resize(had + qMax(0, n));
}

QByteArray TlsChannel::takeOutgoing()
{
    drain();
    return std::exchange(m_sealed, QByteArray());
}

TlsChannel::Fed TlsChannel::readFrom(QTcpSocket &socket, QByteArray *plain)
{
    const Fed fed = feed(socket.readAll(), plain);
    const QByteArray answer = takeOutgoing(); // handshake messages, an alert, a key update
    if (!answer.isEmpty()) {
        // Written and flushed at once so the peer's handshake does not wait on the event loop.
        socket.write(answer);
        socket.flush();
    }
    return fed;
}

bool TlsChannel::writeTo(QTcpSocket &socket, const QByteArray &frame)
{
    if (!seal(frame))
        return false;
    socket.write(takeOutgoing());
    socket.flush(); // out now rather than when the event loop next runs
    return true;
}

} // namespace ovnet
