// WireClient: live updates. Notification frames may come between replies or while the client is
// idle; they are taken out of the stream and delivered from the event loop, outside any request.

#include "WireClient.h"

#include "WireError.h"
#include "WireProtocol.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QTcpSocket>
#include <QTimer>

namespace ovnet
{

namespace
{
constexpr int kRetryDeliveryMs = 20; // a request is in flight: deliver when it is done

// A notification map has one key, `note`; replies never start with it. Read no further than that.
bool isNotification(const QByteArray &plain)
{
    QCborStreamReader r(plain);
    if (!r.isMap() || !r.enterContainer() || !r.isString())
        return false;
    QString first;
    auto chunk = r.readString();
    while (chunk.status == QCborStreamReader::Ok && first.size() <= key::note.size()) {
        first += chunk.data;
        chunk = r.readString();
    }
    return chunk.status == QCborStreamReader::EndOfString && first == key::note;
}
} // namespace

void WireClient::watchSocket()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &WireClient::onIdleReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_inFlight && std::exchange(m_linkSubscribed, false))
            emit subscriptionChanged(false);
    });
}

void WireClient::onIdleReadyRead()
{
    if (m_inFlight) // the request's own wait reads the reply
        return;
    if (!drainIdle())
        dropSocket(); // nothing but notifications comes unasked
}

bool WireClient::drainIdle()
{
    if (!m_socket)
        return false;
    m_reader.append(takeInput());
    if (!m_socket)
        return false;
    while (m_reader.state() == FrameReader::State::Ready) {
        const auto plain = WireFrame::inflate(m_reader.take());
        if (!plain || !takeNotification(*plain))
            return false;
    }
    return m_reader.state() != FrameReader::State::Oversized;
}

bool WireClient::takeNotification(const QByteArray &plain)
{
    if (!isNotification(plain))
        return false;
    const bool first = m_notes.isEmpty();
    for (const QCborValue &v : QCborValue::fromCbor(plain).toMap().value(key::note).toArray())
        m_notes << v.toString();
    if (first && !m_notes.isEmpty())
        QMetaObject::invokeMethod(this, &WireClient::deliverNotes, Qt::QueuedConnection);
    return true;
}

void WireClient::deliverNotes()
{
    if (m_notes.isEmpty())
        return;
    if (m_inFlight) {
        QTimer::singleShot(kRetryDeliveryMs, this, &WireClient::deliverNotes);
        return;
    }
    QStringList notes = std::exchange(m_notes, {});
    notes.removeDuplicates();
    emit notified(notes);
}

QByteArray WireClient::subscribeRequest() const
{
    QCborMap body;
    body.insert(key::op, op::subscribe);
    body.insert(key::service, kQueryService);
    body.insert(key::events, QCborArray::fromStringList(m_liveNames));
    return stamp(body).toCborValue().toCbor();
}

void WireClient::subscribe(const QStringList &names)
{
    const bool wasActive = subscriptionActive();
    m_liveNames = names;
    if (!isConnected()) { // no link to hold it now: the next one gets it first thing
        m_linkSubscribed = false;
        if (wasActive)
            emit subscriptionChanged(false);
        return;
    }
    m_linkSubscribed = true; // this request carries it; a fresh link would send it twice
    try {
        replyMap(requestRaw(subscribeRequest()));
    } catch (const WireError &) {
        m_linkSubscribed = false;
        if (wasActive)
            emit subscriptionChanged(false);
        throw;
    }
    if (subscriptionActive() != wasActive)
        emit subscriptionChanged(subscriptionActive());
}

// A new link knows nothing of what the old one wanted: tell the server before the request.
void WireClient::sendSubscription()
{
    QString error;
    bool nothingReceived = true;
    const auto reply = exchange(WireFrame::pack(subscribeRequest(), m_level), &error, &nothingReceived);
    if (!reply || !QCborValue::fromCbor(*reply).toMap().value(key::ok).toBool())
        return; // the request itself shows what is wrong with the link
    m_linkSubscribed = true;
    QMetaObject::invokeMethod(
        this, [this] { emit subscriptionChanged(subscriptionActive()); }, Qt::QueuedConnection);
}

bool WireClient::renewSubscription()
{
    if (m_inFlight || m_liveNames.isEmpty())
        return false;
    if (subscriptionActive())
        return true;
    try {
        if (!isConnected()) {
            if (!tryConnectOnce())
                return false;
            emit connected();
        }
        subscribe(m_liveNames);
        return true;
    } catch (const WireError &) {
        dropSocket();
        return false;
    }
}

} // namespace ovnet
