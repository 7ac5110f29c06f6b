/*
 * Token-bucket accounting per client key: take refills the key's bucket for the time since its
 * last request, then spends one token or returns the wait. Before a new key is added, makeRoom
 * keeps the table within its limit.
 */
#include "FeedRateLimit.h"

#include <cmath>
#include <QHostAddress>

FeedRateLimit::FeedRateLimit(double perSecond, int burst, int maxAddresses)
    : m_perSecond(qMax(0.001, perSecond)), m_burst(qMax(1, burst)), m_maxAddresses(qMax(1, maxAddresses))
{
}

QString FeedRateLimit::keyOf(const QString &peerAddress)
{
    const QHostAddress a(peerAddress);
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).toString();
    if (a.protocol() != QAbstractSocket::IPv6Protocol)
        return peerAddress;
    Q_IPV6ADDR ip6 = a.toIPv6Address();
    // Bytes 8 to 15 are the interface part; zeroing them leaves the /64 prefix as the key.
    for (int i = 8; i < 16; ++i)
        ip6[i] = 0;
    return QHostAddress(ip6).toString() + QStringLiteral("/64");
}

double FeedRateLimit::refilled(const Bucket &b, Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - b.last).count();
    return qMin(double(m_burst), b.tokens + seconds * m_perSecond);
}

void FeedRateLimit::makeRoom(Clock::time_point now)
{
    // A bucket that has refilled to burst is just what a new one would be, so such buckets are
    // dropped first.
    m_buckets.removeIf([&](const auto &it) { return refilled(it.value(), now) >= m_burst; });
    if (m_buckets.size() < m_maxAddresses)
        return;
    auto oldest = m_buckets.begin();
    for (auto it = m_buckets.begin(); it != m_buckets.end(); ++it)
        if (it->last < oldest->last)
            oldest = it;
    m_buckets.erase(oldest);
}

int FeedRateLimit::take(const QString &address, Clock::time_point now)
{
    auto it = m_buckets.find(address);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_maxAddresses)
            makeRoom(now);
        it = m_buckets.insert(address, Bucket{double(m_burst), now});
    }
    it->tokens = refilled(*it, now);
    it->last = now;
    if (it->tokens >= 1) {
        it->tokens -= 1;
        return 0;
    }
    // Rounded up, at least 1: 0.2 tokens at 0.5 per second give ceil(0.8 / 0.5) = 2.
    return qMax(1, int(std::ceil((1 - it->tokens) / m_perSecond)));
}
