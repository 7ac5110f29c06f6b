// WireClient's TLS handshake and the trust decision on the server's certificate.
#include "ServerTrust.h"
#include "WireClient.h"
#include "WireError.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace ovnet
{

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

bool WireClient::connectEncrypted()
{
    m_trust = PeerTrust::Unchecked;
    m_offered.clear();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(conf);
    connect(m_socket, &QSslSocket::sslErrors, this, &WireClient::checkCertificate);
    bool reached = false; // TCP got through: a failure after that is the handshake's
    const auto tcp = connect(m_socket, &QSslSocket::connected, this, [&reached] { reached = true; });
    m_socket->connectToHostEncrypted(m_host, m_port);
    const bool finished =
        waitFor([this] { return isConnected() || m_socket->state() == QAbstractSocket::UnconnectedState; },
                m_connectTimeoutMs);
    disconnect(tcp);
    if (isConnected())
        return true;
    if (m_trust == PeerTrust::FirstContact) {
        const QString server = ServerTrust::serverName(m_host, m_port);
        if (!m_firstContact || !m_firstContact(server, m_offered))
            refuseCertificate();
        ServerTrust::pin(server, m_offered);
        return tryConnectOnce();
    }
    if (m_trust != PeerTrust::Unchecked && m_trust != PeerTrust::Pinned)
        refuseCertificate();
    // The peer hung up on the hello: most likely a server set to plain TCP.
    if (reached && finished)
        throw WireError(wiretext::notEncrypted + ServerTrust::serverName(m_host, m_port));
    return false;
}

void WireClient::refuseCertificate()
{
    const QString server = ServerTrust::serverName(m_host, m_port);
    const PeerTrust trust = m_trust;
    dropSocket();
    switch (trust) {
    case PeerTrust::Changed:
        throw WireError(wiretext::certificateChanged + server);
    case PeerTrust::WrongHost:
        throw WireError(wiretext::certificateWrongHost + m_host);
    case PeerTrust::Refused:
        throw WireError(wiretext::certificateRefused + m_trustDetail);
    default:
        throw WireError(wiretext::certificateNotTrusted + server);
    }
}

// Runs inside the handshake: only decides. Asking a person waits until the handshake has ended.
void WireClient::checkCertificate(const QList<QSslError> &errors)
{
    m_offered = ServerTrust::fingerprint(m_socket->peerCertificate());
    bool pinnable = false;
    for (const QSslError &e : errors) {
        if (unknownIssuer(e.error())) {
            pinnable = true;
        } else if (e.error() != QSslError::HostNameMismatch) {
            m_trust = PeerTrust::Refused;
            m_trustDetail = e.errorString();
            return;
        }
    }
    // A CA vouches for it, but for another name: no pin overrides that.
    if (!pinnable) {
        m_trust = PeerTrust::WrongHost;
        return;
    }
    const QByteArray pinned = ServerTrust::pinned(ServerTrust::serverName(m_host, m_port));
    if (pinned.isEmpty()) {
        m_trust = PeerTrust::FirstContact;
    } else if (!ServerTrust::same(pinned, m_offered)) {
        m_trust = PeerTrust::Changed;
    } else {
        m_trust = PeerTrust::Pinned;
        m_socket->ignoreSslErrors(errors);
    }
}

} // namespace ovnet
