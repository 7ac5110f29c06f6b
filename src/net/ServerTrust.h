#pragma once

// What the client trusts of a server's TLS certificate: a certificate a trusted CA signed for the
// host it is reached by, or one whose fingerprint is pinned for that server (host:port). Who decides
// on first contact is the connection's own (WireClient::setFirstContact).

#include <functional>
#include <QByteArray>
#include <QList>
#include <QString>

class QSslCertificate;
class QSslError;

namespace ovnet
{

class ServerTrust
{
public:
    static QString serverName(const QString &host, quint16 port);
    // SHA-256 of the certificate's DER bytes, empty when none is pinned.
    static QByteArray pinned(const QString &server);
    static void pin(const QString &server, const QByteArray &fingerprint);
    static void forget(const QString &server);

    static QByteArray fingerprint(const QSslCertificate &certificate);
    // Upper-case hex in groups of four digits, eight groups a line, for reading aloud.
    static QString readable(const QByteArray &fingerprint);
    // Hex as settings keep it; fromText gives empty for anything but 32 bytes of hex.
    static QString toText(const QByteArray &fingerprint);
    static QByteArray fromText(const QString &text);
    // Equal fingerprints, compared in a time that does not depend on where they differ.
    static bool same(const QByteArray &a, const QByteArray &b);

    // The chain's errors against the CAs of the default TLS configuration and the host name, as a TLS
    // socket would list them. Remembered for ten minutes per chain and host: a check reads every
    // CA of the system (over 100 ms), and a hundred desks' links made at once would queue behind it.
    static QList<QSslError> verify(const QList<QSslCertificate> &chain, const QString &host);

    // How a handshake's TLS errors stand against a pinned fingerprint (empty: none). Only a certificate
    // no trusted CA vouches for may be pinned (a wrong host name beside that is the pin's to allow);
    // any other fault refuses it, `detail` saying which.
    enum class Verdict { Refused, WrongHost, NotPinned, Changed, Matches };
    static Verdict judge(const QList<QSslError> &errors, const QByteArray &pinned, const QByteArray &offered,
                         QString *detail);
};

} // namespace ovnet
