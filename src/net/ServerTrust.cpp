/*
 * Keeps the pinned certificate fingerprints in one process-wide table behind a mutex, converts
 * fingerprints between bytes and hex text, and decides how a handshake's TLS errors stand against
 * a pin. verify runs the system's certificate check on a chain and caches each answer for ten
 * minutes, keyed by host and chain. judge then sorts those errors into a Verdict, comparing the
 * pinned and offered fingerprints with same.
 */
#include "ServerTrust.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>

namespace ovnet
{

namespace
{
// The SHA-256 digest length; fromText accepts no other size.
constexpr int kFingerprintBytes = 32;

// Clients of several threads (the benchmark's) share the pins.
struct Pins {
    QMutex mutex;
    QHash<QString, QByteArray> byServer;
};

Pins &pins()
{
    // A function-local static, built on first use and shared by every thread.
    static Pins p;
    return p;
}
} // namespace

QString ServerTrust::serverName(const QString &host, quint16 port)
{
    // Example: host "db" and port 5433 give "db:5433", the key of the pin table.
    return host + u':' + QString::number(port);
}

QByteArray ServerTrust::pinned(const QString &server)
{
    const QMutexLocker lock(&pins().mutex);
    return pins().byServer.value(server);
}

void ServerTrust::pin(const QString &server, const QByteArray &fingerprint)
{
    const QMutexLocker lock(&pins().mutex);
    pins().byServer.insert(server, fingerprint);
}

void ServerTrust::forget(const QString &server)
{
    const QMutexLocker lock(&pins().mutex);
    pins().byServer.remove(server);
}

QByteArray ServerTrust::fingerprint(const QSslCertificate &certificate)
{
    return certificate.digest(QCryptographicHash::Sha256);
}

QString ServerTrust::readable(const QByteArray &fingerprint)
{
    const QString hex = toText(fingerprint);
    QStringList lines;
    // The 64 hex digits of a SHA-256 fingerprint make two lines of eight groups of four.
    for (int line = 0; line < hex.size(); line += 32) {
        QStringList groups;
        for (int i = line; i < qMin(line + 32, int(hex.size())); i += 4)
            groups << hex.mid(i, 4);
        lines << groups.join(u' ');
    }
    return lines.join(u'\n');
}

QString ServerTrust::toText(const QByteArray &fingerprint)
{
    return QString::fromLatin1(fingerprint.toHex().toUpper());
}

QByteArray ServerTrust::fromText(const QString &text)
{
    const QByteArray hex = text.trimmed().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Both checks are needed: fromHex skips characters that are not hex, so a byte count alone
    // would pass text with stray characters in it.
    return bytes.size() == kFingerprintBytes && hex.size() == 2 * kFingerprintBytes ? bytes : QByteArray();
}

bool ServerTrust::same(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are OR-ed over every byte with no early exit, so the loop runs the same length
    // whatever the contents.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

namespace
{
// The certificate is sound but no trusted CA vouches for it: a pin may.
bool unknownIssuer(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}
} // namespace

QList<QSslError> ServerTrust::verify(const QList<QSslCertificate> &chain, const QString &host)
{
    if (chain.isEmpty())
        return {QSslError(QSslError::NoPeerCertificate)};
    struct Checked {
        QList<QSslError> errors;
        QDeadlineTimer fresh;
    };
    static QMutex mutex;
    static QHash<QByteArray, Checked> checked;
    // The key covers the host and every certificate's DER bytes, so the same chain reached under
    // another name is checked afresh.
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(host.toUtf8());
    for (const QSslCertificate &c : chain)
        key.addData(c.toDer());
    // Held while checking: the links that wait for the same chain take the answer, not a check each.
    const QMutexLocker lock(&mutex);
    const auto it = checked.constFind(key.result());
    if (it != checked.cend() && !it->fresh.hasExpired())
        return it->errors;
    // Past 64 entries the whole cache is dropped rather than pruned, live entries included.
    if (checked.size() > 64)
        checked.clear(); // a handful of servers in practice
    const QList<QSslError> errors = QSslCertificate::verify(chain, host);
    checked.insert(key.result(), {errors, QDeadlineTimer(10 * 60 * 1000)});
    return errors;
}

ServerTrust::Verdict ServerTrust::judge(const QList<QSslError> &errors, const QByteArray &pinned,
                                        const QByteArray &offered, QString *detail)
{
    // Example: SelfSignedCertificate together with HostNameMismatch sets pinnable and goes on to
    // the pin; HostNameMismatch alone leaves it false and gives WrongHost; any other error returns
    // Refused at once.
    bool pinnable = false;
    for (const QSslError &e : errors) {
        if (unknownIssuer(e.error())) {
            pinnable = true;
        } else if (e.error() != QSslError::HostNameMismatch) {
            *detail = e.errorString();
            return Verdict::Refused;
        }
    }
    // A CA vouches for it, but for another name: no pin overrides that.
    if (!pinnable) {
        *detail = errors.value(0).errorString();
        return Verdict::WrongHost;
    }
    // An empty pin means none is stored, so the offered fingerprint is not compared.
    if (pinned.isEmpty())
        return Verdict::NotPinned;
    return same(pinned, offered) ? Verdict::Matches : Verdict::Changed;
}

} // namespace ovnet
