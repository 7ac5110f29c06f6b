#pragma once

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

struct ServerConfig;

// The users' calendar feeds (OV_CALENDAR_TOKENS): made, listed and revoked for their own user, and
// found again by the token of a feed's address. A token is 32 bytes from the system's CSPRNG; only
// its SHA-256 digest is stored, so the address made for it is the one place it is ever seen.
class CalendarTokens
{
public:
    enum class Kind { Resource, Group };
    struct Feed {
        qint64 id = 0;
        qint64 userId = 0;
        Kind kind = Kind::Resource;
        qint64 targetId = 0;
        QString targetName; // filled by list()
        bool withNames = false;
        QString label;
        QDateTime created;
        bool administrator = false; // of the user, filled by find(): the role his readings run with
    };
    static constexpr int kMaxPerUser = 100;
    static constexpr int kMaxLabel = 100;

    explicit CalendarTokens(const ServerConfig &config) : m_config(config) {}

    // A new feed's token (base64url, no padding); refused past kMaxPerUser feeds of the user.
    QString create(qint64 userId, Kind kind, qint64 targetId, bool withNames, const QString &label);
    QList<Feed> list(qint64 userId);
    bool revoke(qint64 userId, qint64 feedId); // false: he has no such feed
    // The feed of a presented token whose user is still active. Whatever the token, one look-up of
    // its digest, and the stored digest compared in constant time.
    std::optional<Feed> find(const QByteArray &token);

    static QByteArray digestOf(const QByteArray &token);

private:
    const ServerConfig &m_config;
};
