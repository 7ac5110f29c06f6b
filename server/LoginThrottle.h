#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Failed logins per login name at one address and per address. After a few free failures
// each further attempt from there waits exponentially longer; a success clears the name's count.
// A user logging in from another desk is not slowed down by failures elsewhere.
class LoginThrottle
{
public:
    // At most maxEntries counters of each kind are kept; past that the least failed and, among
    // equals, the longest quiet are forgotten, so a flood of invented names cannot wipe the counter
    // of a name under attack.
    LoginThrottle(int freeFailures, int maxDelayMs, int maxEntries = 100000);

    int delayMs(const QString &login, const QString &peer) const; // wait before checking the password
    void failed(const QString &login, const QString &peer);
    void succeeded(const QString &login, const QString &peer);
    void setLimits(int freeFailures, int maxDelayMs); // a reload; the counts stay

private:
    struct Count {
        int failures = 0;
        quint64 last = 0; // when the last failure came, in failures counted by this throttle
    };
    static QString pairKey(const QString &login, const QString &peer);
    int delayFor(int failures) const;
    void forgetLeastFailed(QHash<QString, Count> &counts) const;

    int m_free;       // guarded by m_mutex
    int m_maxDelayMs; // guarded by m_mutex
    const int m_maxEntries;
    mutable QMutex m_mutex;
    quint64 m_clock = 0;
    QHash<QString, Count> m_byPair; // "login\npeer"
    QHash<QString, Count> m_byPeer;
};
