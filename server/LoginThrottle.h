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
    LoginThrottle(int freeFailures, int maxDelayMs);

    int delayMs(const QString &login, const QString &peer) const; // wait before checking the password
    void failed(const QString &login, const QString &peer);
    void succeeded(const QString &login, const QString &peer);

private:
    static QString pairKey(const QString &login, const QString &peer);
    int delayFor(int failures) const;

    const int m_free;
    const int m_maxDelayMs;
    mutable QMutex m_mutex;
    QHash<QString, int> m_byPair; // "login\npeer"
    QHash<QString, int> m_byPeer;
};
