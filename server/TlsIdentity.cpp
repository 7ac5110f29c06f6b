/*
 * Loads the server's TLS certificate and key, first making them when needed. When the config names
 * no certificate and the default file is missing, load generates an EC P-256 key, builds a
 * self-signed certificate for the host with OpenSSL and writes both as PEM. It then reads the
 * files back through Qt, trying the key as EC and then as RSA, and returns a configuration for TLS
 * 1.2 or later. OpenSSL objects are held in unique_ptrs with their free functions, so every early
 * return frees them.
 */
#include "TlsIdentity.h"

#include "ServerConfig.h"

#include <fcntl.h>
#include <memory>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSysInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Twenty 366-day years: 20 × 366 × 86400 = 632,448,000 seconds, which still fits a 32-bit long.
constexpr long kValidSecs = 20L * 366 * 24 * 3600;

// Lets unique_ptr call an OpenSSL free function as its deleter without storing a pointer per
// object.
template <typename T, void (*Free)(T *)> struct Freer {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

QString openSslError(const char *what)
{
    char buf[256] = {};
    // Reports the oldest error on this thread's OpenSSL error queue.
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(buf));
}

bool addExtension(X509 *cert, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject, so extensions that refer to the issuer resolve
    // against itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

CertPtr selfSigned(EVP_PKEY *key, const QByteArray &hostName)
{
    CertPtr cert(X509_new());
    unsigned char serial[16];
    if (!cert || RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clearing the top bit keeps the 128-bit value from reading as negative when encoded.
    serial[0] &= 0x7F; // a positive serial number
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_NAME *name = X509_get_subject_name(cert.get());
    // Version value 2 means an X.509 v3 certificate, which extensions need. notBefore is set an
    // hour back, so a peer whose clock lags by up to an hour still finds it valid. The issuer name
    // is copied from the subject, which makes the certificate self-signed.
    if (!ok || X509_set_version(cert.get(), 2) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSecs) ||
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>("orvanta-server"), -1, -1,
                                   0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(hostName.constData()), -1, -1,
                                   0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key) != 1 ||
        !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(cert.get(), NID_subject_alt_name,
                      "DNS:" + hostName + ",DNS:localhost,IP:127.0.0.1,IP:::1") ||
        X509_sign(cert.get(), key, EVP_sha256()) == 0)
        return nullptr;
    // Every failed step above returned null, and the CertPtr freed the partial certificate.
    return cert;
}

// The key file is made with owner-only rights before a byte of the key is in it.
bool writeKey(const QString &path, EVP_PKEY *key)
{
    // The mode given to open applies only when the file is created, and the umask reduces it; the
    // fchmod below also sets 0600 on a key file that was already there.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    FILE *f = ::fdopen(fd, "w");
    // If fdopen fails, the descriptor is still open and must be closed here; once fdopen succeeds,
    // fclose closes it.
    if (!f) {
        ::close(fd);
        return false;
    }
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose flushes the buffered PEM, so a failed flush also counts as a failed write.
    return (::fclose(f) == 0) && ok;
}

bool writeCertificate(const QString &path, X509 *cert)
{
    FILE *f = ::fopen(QFile::encodeName(path).constData(), "w");
    if (!f)
        return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    return (::fclose(f) == 0) && ok;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, which load then reports as an unreadable certificate
    // or key.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

bool TlsIdentity::makeSelfSigned(const QString &certPath, const QString &keyPath, const QString &hostName,
                                 QString *error)
{
    const KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) {
        *error = openSslError("cannot make a key");
        return false;
    }
    const CertPtr cert = selfSigned(key.get(), hostName.toUtf8());
    if (!cert) {
        *error = openSslError("cannot make a certificate");
        return false;
    }
    // The key is written first; if it or the certificate cannot be written, the key file is
    // removed.
    if (!writeKey(keyPath, key.get()) || !writeCertificate(certPath, cert.get())) {
        *error = QStringLiteral("cannot write %1 or %2").arg(keyPath, certPath);
        QFile::remove(keyPath);
        return false;
    }
    return true;
}

std::optional<QSslConfiguration> TlsIdentity::load(const ServerConfig &config, QString *error)
{
    const QString certPath = config.tlsCertificatePath();
    const QString keyPath = config.tlsKeyPath();
    // Only the server's own files are made; files the config names must be there.
    if (config.tlsCertificate.isEmpty() && !QFile::exists(certPath)) {
        // The machine's host name becomes the CN and the first DNS name.
        if (!makeSelfSigned(certPath, keyPath, QSysInfo::machineHostName(), error))
            return std::nullopt;
        qInfo("orvanta-server: made a key and a self-signed certificate in %s", qPrintable(config.dataDir));
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readAll(certPath), QSsl::Pem);
    const QByteArray keyBytes = readAll(keyPath);
    // Tried as EC first, which is what makeSelfSigned writes, then as RSA for a key the config
    // names.
    QSslKey key(keyBytes, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Rsa);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("cannot read the TLS certificate %1 or its key %2").arg(certPath, keyPath);
        return std::nullopt;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificateChain(chain);
    conf.setPrivateKey(key);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    return conf;
}
