#pragma once

#include <optional>
#include <QHash>
#include <QMutex>
#include <QString>

// Login tokens of all connections of this process.
class TokenStore
{
public:
    struct Session {
        qint64 userId = 0;
        QString userName; // FIO
        QString login;
    };

    QString issue(const Session &session); // new random token, 128 bits as hex
    std::optional<Session> find(const QString &token) const;

private:
    mutable QMutex m_mutex;
    QHash<QString, Session> m_sessions;
};
