/*
 * Runs the server side of TLS over two memory BIOs instead of a socket. feed pushes received
 * cipher bytes in, drives the handshake and drains whatever plaintext is ready. seal encrypts a
 * reply, close queues a close_notify, and takeOutgoing empties everything OpenSSL has written,
 * handshake replies included, for the caller to send. makeContext builds the SSL_CTX once from the
 * Qt identity, handing each certificate and the key across as PEM.
 */
#include "TlsServerChannel.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace
{
QString lastError()
{
    char text[256] = {};
    // Takes the newest queued error, then empties the queue so a later check does not see it
    // again.
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
    ERR_clear_error();
    return QString::fromLatin1(text);
}

// PEM text from Qt's objects into OpenSSL's, through a read-only memory BIO.
template <typename T, typename Read> T *fromPem(const QByteArray &pem, Read read)
{
    // The BIO reads pem's bytes in place, so pem must stay alive until read returns.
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
    // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the local
    // ones are freed either way; extra chain certificates pass to the context instead.
    const bool leafUsed = leaf && SSL_CTX_use_certificate(ctx, leaf) == 1;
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
    // Fails when the key does not belong to the leaf certificate.
    return keyUsed && SSL_CTX_check_private_key(ctx) == 1;
}
} // namespace

TlsServerChannel::Context TlsServerChannel::makeContext(const QSslConfiguration &identity, QString *error)
{
    Context ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
        !useIdentity(ctx.get(), identity)) {
        *error = QStringLiteral("the TLS identity cannot be used: ") + lastError();
        return {};
    }
    // Records are written whole into memory; a reply is never left half-sealed.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_AUTO_RETRY);
    return ctx;
}

TlsServerChannel::TlsServerChannel(const Context &context) : m_context(context)
{
    // On any failure here m_ssl stays null; feed and seal then report failure, and takeOutgoing
    // returns nothing.
    m_ssl = SSL_new(m_context.get());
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
    // Accept state makes the first SSL_do_handshake wait for the client's hello.
    SSL_set_accept_state(m_ssl);
}

TlsServerChannel::~TlsServerChannel()
{
    SSL_free(m_ssl);
}

bool TlsServerChannel::isEncrypted() const
{
    return m_ssl && SSL_is_init_finished(m_ssl);
}

TlsServerChannel::Fed TlsServerChannel::feed(const QByteArray &cipher, QByteArray *plain)
{
    if (!m_ssl)
        return Fed::Failed;
    ERR_clear_error(); // SSL_get_error reads the thread's queue
    if (!cipher.isEmpty() && BIO_write(SSL_get_rbio(m_ssl), cipher.constData(), int(cipher.size())) <= 0)
        return Fed::Failed;
    if (!SSL_is_init_finished(m_ssl)) {
        const int done = SSL_do_handshake(m_ssl);
        if (done <= 0)
            return SSL_get_error(m_ssl, done) == SSL_ERROR_WANT_READ ? Fed::Ok : Fed::Failed;
    }
    // 16 KiB is the most plaintext one TLS record carries; the loop drains every record already
    // fed, not just one.
    char buffer[16384];
    for (;;) {
        const int n = SSL_read(m_ssl, buffer, int(sizeof buffer));
        if (n > 0) {
            plain->append(buffer, n);
            continue;
        }
        switch (SSL_get_error(m_ssl, n)) {
        case SSL_ERROR_WANT_READ:
            return Fed::Ok;
        // The client sent close_notify.
        case SSL_ERROR_ZERO_RETURN:
            return Fed::Closed;
        default:
            return Fed::Failed;
        }
    }
}

bool TlsServerChannel::seal(const QByteArray &plain)
{
    if (!isEncrypted())
        return false;
    ERR_clear_error();
    // A memory BIO grows as needed, so a successful write takes the whole reply at once; anything
    // shorter counts as failure.
    return plain.isEmpty() || SSL_write(m_ssl, plain.constData(), int(plain.size())) == int(plain.size());
}

void TlsServerChannel::close()
{
    if (isEncrypted()) {
        ERR_clear_error();
        // Writes only this side's close_notify into the out BIO; it goes nowhere until
        // takeOutgoing is called.
        SSL_shutdown(m_ssl);
    }
}

QByteArray TlsServerChannel::takeOutgoing()
{
    if (!m_ssl)
        return {};
    BIO *out = SSL_get_wbio(m_ssl);
    // Reading exactly the pending count empties the BIO.
    const int pending = int(BIO_ctrl_pending(out));
    if (pending <= 0)
        return {};
    QByteArray bytes(pending, Qt::Uninitialized);
    const int n = BIO_read(out, bytes.data(), pending);
    bytes.resize(qMax(0, n));
    return bytes;
}
