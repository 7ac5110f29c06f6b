// WireClient's TLS handshake and the trust decision on the server's certificate.
#include "ServerTrust.h"
#include "WireClient.h"
#include "WireError.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace ovnet
{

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
    const QByteArray pinned = ServerTrust::pinned(ServerTrust::serverName(m_host, m_port));
    switch (ServerTrust::judge(errors, pinned, m_offered, &m_trustDetail)) {
    case ServerTrust::Verdict::Refused:
        m_trust = PeerTrust::Refused;
        break;
    case ServerTrust::Verdict::WrongHost:
        m_trust = PeerTrust::WrongHost;
        break;
    case ServerTrust::Verdict::NotPinned:
        m_trust = PeerTrust::FirstContact;
        break;
    case ServerTrust::Verdict::Changed:
        m_trust = PeerTrust::Changed;
        break;
    case ServerTrust::Verdict::Matches:
        m_trust = PeerTrust::Pinned;
        m_socket->ignoreSslErrors(errors);
        break;
    }
}

} // namespace ovnet
