#include "LoginThrottle.h"

#include <QUrl>

LoginThrottle::LoginThrottle(int freeFailures, int maxDelayMs)
    : m_free(freeFailures), m_maxDelayMs(maxDelayMs)
{
}

QString LoginThrottle::pairKey(const QString &login, const QString &peer)
{
    return login.trimmed().toUpper() + QLatin1Char('\n') + peer;
}

int LoginThrottle::delayFor(int failures) const
{
    if (failures < m_free)
        return 0;
    const int doublings = qMin(failures - m_free, 20);
    return int(qMin<qint64>(qint64(250) << doublings, m_maxDelayMs));
}

int LoginThrottle::delayMs(const QString &login, const QString &peer) const
{
    QMutexLocker lock(&m_mutex);
    // One address guessing many names counts too, with more room, as a desk sees several users.
    return qMax(delayFor(m_byPair.value(pairKey(login, peer))), delayFor(m_byPeer.value(peer) / 4));
}

void LoginThrottle::failed(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    const int n = ++m_byPair[pairKey(login, peer)];
    ++m_byPeer[peer];
    // The log keeps no password, only who failed from where.
    qWarning("orvanta-server: failed login for \"%s\" from %s (%d in a row)",
             QUrl::toPercentEncoding(login.left(64), " @.-_").constData(), qPrintable(peer), n);
    if (m_byPair.size() > 100000 || m_byPeer.size() > 100000) { // bounded memory against invented names
        m_byPair.clear();
        m_byPeer.clear();
    }
}

void LoginThrottle::succeeded(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    m_byPair.remove(pairKey(login, peer));
    m_byPeer.remove(peer);
}
