/*
 * Counts failed logins per login-and-address pair and per address under one mutex, and turns a
 * count into a wait that doubles after the free failures, up to a cap. failed() raises both
 * counters, stamps them with a clock that advances once per failure, then trims each table.
 * succeeded() clears both. delayMs() returns the larger of the pair's delay and the address's
 * delay, which uses a quarter of the address's count.
 */
#include "LoginThrottle.h"

#include <algorithm>

#include <QUrl>

LoginThrottle::LoginThrottle(int freeFailures, int maxDelayMs, int maxEntries)
    : m_free(freeFailures), m_maxDelayMs(maxDelayMs), m_maxEntries(qMax(16, maxEntries))
{
}

QString LoginThrottle::pairKey(const QString &login, const QString &peer)
{
    // Trimming and uppercasing make case and spacing variants of a login share one counter; the
    // newline keeps login and peer apart.
    return login.trimmed().toUpper() + QLatin1Char('\n') + peer;
}

void LoginThrottle::setLimits(int freeFailures, int maxDelayMs)
{
    QMutexLocker lock(&m_mutex);
    m_free = freeFailures;
    m_maxDelayMs = maxDelayMs;
}

int LoginThrottle::delayFor(int failures) const
{
    if (failures < m_free)
        return 0;
    // Example: m_free 3 and failures 5 give 2 doublings, so 1000 ms unless m_maxDelayMs is lower.
    // Capping doublings at 20 keeps the shift inside qint64.
    const int doublings = qMin(failures - m_free, 20);
    return int(qMin<qint64>(qint64(250) << doublings, m_maxDelayMs));
}

int LoginThrottle::delayMs(const QString &login, const QString &peer) const
{
    QMutexLocker lock(&m_mutex);
    // One address guessing many names counts too, with more room, as a desk sees several users.
    return qMax(delayFor(m_byPair.value(pairKey(login, peer)).failures),
                delayFor(m_byPeer.value(peer).failures / 4));
}

void LoginThrottle::failed(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    ++m_clock;
    Count &pair = m_byPair[pairKey(login, peer)];
    const int n = ++pair.failures;
    pair.last = m_clock;
    Count &byPeer = m_byPeer[peer];
    ++byPeer.failures;
    byPeer.last = m_clock;
    // The log keeps no password, only who failed from where.
    qWarning("orvanta-server: failed login for \"%s\" from %s (%d in a row)",
             QUrl::toPercentEncoding(login.left(64), " @.-_").constData(), qPrintable(peer), n);
    forgetLeastFailed(m_byPair);
    forgetLeastFailed(m_byPeer);
}

// Down to three quarters of the bound at once, so the sort runs once per many failures.
void LoginThrottle::forgetLeastFailed(QHash<QString, Count> &counts) const
{
    if (counts.size() <= m_maxEntries)
        return;
    QList<QPair<Count, QString>> all;
    all.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        all.append({it.value(), it.key()});
    // Example: a bound of 100000 and 100001 entries give drop 25001, leaving 75000.
    const qsizetype drop = all.size() - qsizetype(m_maxEntries) * 3 / 4;
    // Afterwards the first drop slots hold the fewest failures, and among equal counts the oldest
    // last failure.
    std::nth_element(all.begin(), all.begin() + drop, all.end(), [](const auto &a, const auto &b) {
        return a.first.failures != b.first.failures ? a.first.failures < b.first.failures
                                                    : a.first.last < b.first.last;
    });
    for (qsizetype i = 0; i < drop; ++i)
        counts.remove(all.at(i).second);
}

void LoginThrottle::succeeded(const QString &login, const QString &peer)
{
    QMutexLocker lock(&m_mutex);
    m_byPair.remove(pairKey(login, peer));
    // A success also clears the address's count.
    m_byPeer.remove(peer);
}
