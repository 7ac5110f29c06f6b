/*
 * Keeps the server's login sessions. checkPassword matches a login against its stored password
 * digest. issue makes a random token and stores only its SHA-256 digest in OV_TOKENS. find turns a
 * token back into a session: it answers from an in-memory cache guarded by m_mutex while the entry
 * is younger than the trust window, and otherwise calls lookUp, which slides the token's LAST_USED
 * in the database and reloads the user's rights. revoke and noteRightsVersion drop cache entries
 * so that the next find asks the database. Each database step runs in a transaction of its own
 * through inOwnTransaction.
 */
#include "TokenStore.h"

#include "FbConnection.h"
#include "FbError.h"
#include "OwnTransaction.h"
#include "ServerConfig.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using ovnet::FieldType;
using ovnet::WireParam;

namespace
{
// Each of the four helpers gives its parameter the same name P; the statements here mark their
// parameters with ?, so the order of the list is what lines them up.
WireParam text(const QString &v)
{
    return WireParam{QStringLiteral("P"), FieldType::Text, v, 0};
}

WireParam bytes(const QByteArray &v)
{
    return WireParam{QStringLiteral("P"), FieldType::Bytes, v, 0};
}

WireParam integer(qint64 v)
{
    return WireParam{QStringLiteral("P"), FieldType::Integer, v, 0};
}

WireParam stamp(const QDateTime &v)
{
    return WireParam{QStringLiteral("P"), FieldType::Timestamp, v, 0};
}

// The server's own entries of the audit trail name the user themselves.
void writeAudit(FbConnection &conn, const TokenStore::Session &session, const QString &action,
                const QString &object, const QString &after)
{
    // The ID comes from the OV_AUDIT generator. OBJECT is cut to 255 characters and AFTER_TEXT to
    // 1000.
    conn.execute(QStringLiteral("INSERT INTO OV_AUDIT (ID, USERID, USERLOGIN, ACTION, OBJECT, AFTER_TEXT) "
                                "VALUES (GEN_ID(OV_AUDIT, 1), ?, ?, ?, ?, ?)"),
                 {integer(session.userId), text(session.login), text(action), text(object.left(255)),
                  text(after.left(1000))});
}
} // namespace

// User administration is task 777 of module 1, the report designer function 2 of task 17, given
// to a role the user belongs to.
void TokenStore::fillRights(FbConnection &conn, Session &session)
{
    // One row of two MAX flags over every role function the user holds in module 1. With no
    // matching rows, MAX gives NULL, which toInt turns into 0, so both rights come out false.
    const QVariantList r =
        conn.rows(QStringLiteral("SELECT MAX(CASE WHEN t.CODE = 777 THEN 1 ELSE 0 END), "
                                 "MAX(CASE WHEN t.CODE = 17 AND f.CODE = 2 THEN 1 ELSE 0 END) "
                                 "FROM HOTEL_USERBYGROUPS g "
                                 "JOIN HOTEL_USERALLOWTASKS a ON a.IDUSERGROUP = g.IDGROUP "
                                 "JOIN HOTEL_USERTASKFUNCTIONS f ON f.ID = a.IDFUNCTION "
                                 "JOIN HOTEL_USERTASKS t ON t.ID = f.IDTASK "
                                 "WHERE g.IDUSER = ? AND t.IDMODULE = 1"),
                  {integer(session.userId)})
            .value(0);
    session.administrator = r.value(0).toInt() > 0;
    session.designer = r.value(1).toInt() > 0;
}

TokenStore::TokenStore(const ServerConfig &config) : m_config(config) {}

void TokenStore::audit(const Session &session, const QString &action, const QString &object,
                       const QString &after)
{
    inOwnTransaction(m_config, [&](FbConnection &conn) {
        writeAudit(conn, session, action, object, after);
        return 0;
    });
}

TokenStore::~TokenStore() = default;

QByteArray TokenStore::digestOf(const QString &token)
{
    // Issued tokens are hex, so Latin-1 keeps every character; the result is 64 uppercase hex
    // characters.
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper();
}

std::optional<TokenStore::Session> TokenStore::checkPassword(const QString &login, const QString &digest)
{
    const auto rows = inOwnTransaction(m_config, [&](FbConnection &conn) {
        // The login is matched without regard to case and only for active users, so several rows
        // may come back; the first whose digest matches wins.
        return conn.rows(QStringLiteral("SELECT ID, FIO, USERPASSWORD FROM OV_USERS "
                                        "WHERE UPPER(USERLOGIN) = UPPER(?) AND ISACTIVE = 1"),
                         {text(login)});
    });
    for (const QVariantList &r : rows) {
        // Only the stored side is trimmed and uppercased. The given digest is compared as sent, so
        // it matches only in uppercase hex.
        const QByteArray stored = r.value(2).toString().trimmed().toUpper().toLatin1();
        const QByteArray given = digest.toLatin1();
        // Compared in constant time, so the answer's timing tells nothing about the digest.
        if (stored.size() == given.size() && !stored.isEmpty()) {
            char diff = 0;
            for (qsizetype i = 0; i < stored.size(); ++i)
                diff |= char(stored[i] ^ given[i]);
            if (diff == 0) {
                // The session keeps the login as the caller typed it, not as stored.
                Session session{r.value(0).toLongLong(), r.value(1).toString(), login};
                // The rights are read in a second transaction, after the password transaction has
                // ended.
                inOwnTransaction(m_config, [&](FbConnection &conn) {
                    fillRights(conn, session);
                    return true;
                });
                return session;
            }
        }
    }
    return std::nullopt;
}

QString TokenStore::issue(const Session &session, const QString &peer)
{
    // 4 random words of 32 bits make 16 bytes, which come out as 32 uppercase hex characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toUpper());
    const QDateTime now = QDateTime::currentDateTime();
    // Only the digest is stored; the token itself goes back to the caller alone.
    inOwnTransaction(m_config, [&](FbConnection &conn) {
        // Expired tokens go whenever a new one is issued, so the table stays small.
        conn.execute(QStringLiteral("DELETE FROM OV_TOKENS WHERE LAST_USED < ?"),
                     {stamp(now.addSecs(-qint64(m_config.tokenIdleSecs)))});
        conn.execute(QStringLiteral("INSERT INTO OV_TOKENS (TOKEN_DIGEST, USERID, USERLOGIN, FIO, "
                                    "CREATED, LAST_USED) VALUES (?, ?, ?, ?, ?, ?)"),
                     {bytes(digestOf(token)), integer(session.userId), text(session.login),
                      text(session.userName), stamp(now), stamp(now)});
        writeAudit(conn, session, QStringLiteral("login"), QStringLiteral("session"), peer);
        return 0;
    });
    QMutexLocker lock(&m_mutex);
    // The cache entry is made only after the transaction has returned, so the first find needs no
    // database trip.
    m_cache.insert(digestOf(token), Cached{session, Clock::now()});
    return token;
}

std::optional<TokenStore::Session> TokenStore::lookUp(const QByteArray &digest)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto rows = inOwnTransaction(m_config, [&](FbConnection &conn) {
        // Touching the row first both checks the expiry and slides it; a blocked user's tokens stop.
        const qint64 n = conn.execute(
            QStringLiteral(
                "UPDATE OV_TOKENS t SET LAST_USED = ? WHERE TOKEN_DIGEST = ? AND LAST_USED >= ? AND "
                "EXISTS (SELECT 1 FROM OV_USERS u WHERE u.ID = t.USERID AND u.ISACTIVE = 1)"),
            {stamp(now), bytes(digest), stamp(now.addSecs(-qint64(m_config.tokenIdleSecs)))});
        // n is 0 when the digest is unknown, the token idled past tokenIdleSecs, or the user is no
        // longer active.
        if (n == 0)
            return std::optional<Session>();
        const auto r = conn.rows(QStringLiteral("SELECT USERID, FIO, USERLOGIN FROM OV_TOKENS "
                                                "WHERE TOKEN_DIGEST = ?"),
                                 {bytes(digest)})
                           .value(0);
        Session session{r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString()};
        // Rights are read again on every database check, so a changed role shows within one trust
        // window.
        fillRights(conn, session);
        return std::optional<Session>(session);
    });
    return rows;
}

std::optional<TokenStore::Session> TokenStore::find(const QString &token)
{
    // A throwaway Digested, so this overload hashes the token on every call.
    Digested once;
    return find(token, once);
}

std::optional<TokenStore::Session> TokenStore::find(const QString &token, Digested &last)
{
    // Empty or overlong tokens are refused before any hashing or database work.
    if (token.isEmpty() || token.size() > 128)
        return std::nullopt;
    if (last.digest.isEmpty() || last.token != token)
        last = {token, digestOf(token)};
    const QByteArray &digest = last.digest;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(digest);
        // The trust window is capped at half the idle time. With tokenIdleSecs 1800 it is
        // min(60000, 900000) = 60000 ms; with 60 it is min(60000, 30000) = 30000 ms. A token in
        // steady use is therefore touched in the database well before it would idle out there.
        const qint64 trustMs = qMin<qint64>(kRecheckSecs * 1000LL, m_config.tokenIdleSecs * 500LL);
        if (it != m_cache.cend() && Clock::now() - it->checked < std::chrono::milliseconds(trustMs))
            return it->session;
    }
    // The mutex is not held during the database call. Two threads may look the same digest up at
    // once, and the later insert wins.
    const auto found = lookUp(digest);
    QMutexLocker lock(&m_mutex);
    if (found)
        m_cache.insert(digest, Cached{*found, Clock::now()});
    else
        m_cache.remove(digest);
    return found;
}

void TokenStore::revoke(const QString &token)
{
    const QByteArray digest = digestOf(token);
    {
        QMutexLocker lock(&m_mutex);
        // The cache entry goes first, so no find can serve the session from memory once the row is
        // gone.
        m_cache.remove(digest);
    }
    inOwnTransaction(m_config, [&](FbConnection &conn) {
        return conn.execute(QStringLiteral("DELETE FROM OV_TOKENS WHERE TOKEN_DIGEST = ?"), {bytes(digest)});
    });
}

void TokenStore::noteRightsVersion(qint64 version)
{
    QMutexLocker lock(&m_mutex);
    // m_rightsVersion starts at -1, so the first reported version empties the cache.
    if (version == m_rightsVersion)
        return;
    m_rightsVersion = version;
    m_cache.clear();
}
