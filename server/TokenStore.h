#pragma once

#include <chrono>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

class FbConnection;
struct ServerConfig;

// Login tokens, kept in the database as SHA-256 digests so they survive a restart, with a sliding
// expiry. A small cache spares the database a look-up on every request; it trusts an entry for
// kRecheckSecs, after which the database is asked again (and the last use recorded).
// Also checks passwords: both need the server's own rights, not a client's.
class TokenStore
{
public:
    struct Session {
        qint64 userId = 0;
        QString userName; // FIO
        QString login;
        bool administrator = false; // may administer users (task 777), looked up again now and then
        bool designer = false;      // may write report files (report designer)
    };

    explicit TokenStore(const ServerConfig &config);
    ~TokenStore();

    // The user whose active login and password digest match, if any.
    std::optional<Session> checkPassword(const QString &login, const QString &digest);
    // A new random token (128 bits as hex); the login goes into the audit trail with the peer.
    QString issue(const Session &session, const QString &peer = {});
    // An entry of the audit trail for what the server did on the session's behalf (report files).
    void audit(const Session &session, const QString &action, const QString &object, const QString &after);
    std::optional<Session> find(const QString &token);
    // The same, for a connection that shows one token request after request: its digest is
    // worked out once, when the token changes.
    struct Digested {
        QString token;
        QByteArray digest;
    };
    std::optional<Session> find(const QString &token, Digested &last);
    void revoke(const QString &token);
    // The value of OV_RIGHTS_VERSION after a write: when it moved, every remembered session is
    // looked up again at its next request, so no session keeps a withdrawn right or a blocked user.
    void noteRightsVersion(qint64 version);
    // The rights the server itself acts on, looked up for session.userId within conn's transaction.
    static void fillRights(FbConnection &conn, Session &session);

    static constexpr int kRecheckSecs = 60;

private:
    // A monotonic clock: the wall clock in local time costs a time-zone look-up under a process-wide
    // lock on every request, and may jump.
    using Clock = std::chrono::steady_clock;
    struct Cached {
        Session session;
        Clock::time_point checked;
    };
    static QByteArray digestOf(const QString &token);
    std::optional<Session> lookUp(const QByteArray &digest);

    const ServerConfig &m_config;
    QMutex m_mutex; // guards the cache
    QHash<QByteArray, Cached> m_cache;
    qint64 m_rightsVersion = -1;
};
