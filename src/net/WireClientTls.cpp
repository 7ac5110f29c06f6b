// WireClient's TLS handshake and the trust decision on the server's certificate.
#include "ServerTrust.h"
#include "TlsChannel.h"
#include "WireClient.h"
#include "WireError.h"

#include <QSslCertificate>
#include <QSslError>
#include <QTcpSocket>

namespace ovnet
{

// On a connected socket: the handshake, then the server's chain is judged before anything is sent
// inside the link.
bool WireClient::connectEncrypted()
{
    m_trust = PeerTrust::Unchecked;
    m_offered.clear();
    m_tls = std::make_unique<TlsChannel>(TlsChannel::clientContext(), false, m_host);
    const bool finished = waitFor(
        [this] {
            m_reader.append(takeInput()); // the first call sends the hello
            return m_tls->isEncrypted() || m_socket->state() != QAbstractSocket::ConnectedState;
        },
        m_connectTimeoutMs);
    if (isConnected()) {
        checkCertificate(m_tls->peerChain());
        if (m_trust == PeerTrust::Unchecked || m_trust == PeerTrust::Pinned)
            return true;
        m_socket->abort();
    }
    if (m_trust == PeerTrust::FirstContact) {
        const QString server = ServerTrust::serverName(m_host, m_port);
        if (!m_firstContact || !m_firstContact(server, m_offered))
            refuseCertificate();
        ServerTrust::pin(server, m_offered);
        return tryConnectOnce();
    }
    if (m_trust != PeerTrust::Unchecked)
        refuseCertificate();
    // The peer hung up on the hello: most likely a server set to plain TCP.
    if (finished)
        throw WireError(wiretext::notEncrypted + ServerTrust::serverName(m_host, m_port));
    return false;
}

QByteArray WireClient::takeInput()
{
    if (!m_tls)
        return m_socket->readAll();
    QByteArray plain;
    if (m_tls->readFrom(*m_socket, &plain) != TlsChannel::Fed::Ok)
        m_socket->abort(); // read as a lost link
    return plain;
}

void WireClient::writeFrame(const QByteArray &frame)
{
    if (!m_tls) {
        m_socket->write(frame);
        m_socket->flush(); // send now rather than when the event loop next runs
    } else if (!m_tls->writeTo(*m_socket, frame)) {
        m_socket->abort();
    }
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

void WireClient::checkCertificate(const QList<QSslCertificate> &chain)
{
    m_offered = ServerTrust::fingerprint(chain.value(0));
    const QList<QSslError> errors = ServerTrust::verify(chain, m_host);
    if (errors.isEmpty()) {
        m_trust = PeerTrust::Unchecked; // a CA vouches for it, for this name
        return;
    }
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
        break;
    }
}

} // namespace ovnet
