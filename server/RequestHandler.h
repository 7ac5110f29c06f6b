#pragma once

#include "CalendarFeedFunctions.h"
#include "CursorRegistry.h"
#include "FbConnection.h"
#include "FileService.h"
#include "net/SqlPlaceholders.h"
#include "TokenStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCborMap>
#include <QHash>

struct ServerConfig;
class LoginThrottle;
class StatementWatchdog;

// Answers the requests of one client connection, in order, on its own database attachment.
class RequestHandler
{
public:
    RequestHandler(const ServerConfig &config, TokenStore &tokens, StatementWatchdog &watchdog,
                   LoginThrottle &throttle);
    ~RequestHandler();

    void setPeer(const QString &address, int socketDescriptor);
    // What a subscribe request asks for goes here (names already checked by `acceptable`);
    // without it subscribing is refused.
    // False: refused, the server's budget of names would be exceeded.
    using Subscribe = std::function<bool(const QStringList &names)>;
    void setSubscriber(std::function<bool(const QString &)> acceptable, Subscribe subscribe);
    // With a sink, a large result goes out in parts of about kReplyPartBytes as it is fetched (each
    // but the last through the sink, which may wait for the client and throws when it is gone), so
    // a reply never sits whole in the server's memory.
    static constexpr qint64 kReplyPartBytes = 256 * 1024;
    void setPartSink(std::function<void(const QByteArray &cbor)> sendPart)
    {
        m_sendPart = std::move(sendPart);
    }
    // Takes one inflated request and returns the CBOR of the reply (not yet zipped).
    QByteArray handle(const QByteArray &cbor);
    static QByteArray errorReply(const QString &message, int engineCode = 0);
    // The reply for any exception of a request: the message (and engine code) of our own errors,
    // "Request failed: ..." for anything else.
    static QByteArray errorReplyFor(const std::exception &error);
    // A request with a valid identity and token (or a successful login) has arrived.
    bool authenticated() const { return m_authenticated; }

private:
    QByteArray dispatch(const QCborMap &request);
    QByteArray callFunction(const QCborMap &request);
    SqlPlaceholders placeholders(const QString &sql);
    QByteArray openStatement(const QCborMap &request);
    QByteArray queryReply(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params,
                          FbConnection::Access access);
    static QByteArray resultPart(const QList<ovnet::WireColumn> *cols, const QByteArray &rows, bool more);
    QByteArray executeStatement(const QCborMap &request);
    QByteArray windowRequest(const QCborMap &request, const QString &operation);
    QByteArray windowRows(ServerCursor &cursor, qint64 first, qint64 count);
    void dropAttachment(); // its cursors first
    QByteArray fileRequest(const QCborMap &request, const QString &op);
    QByteArray subscribe(const QCborMap &request);
    QByteArray watched(const std::function<QByteArray()> &work);
    QByteArray checkedWrite(const std::function<QByteArray()> &work);
    QVariant login(const QString &login, const QString &password);
    QVariant nextGeneratorValue(const QString &name, qint64 step);
    FbConnection &db();
    void checkRightsVersion();
    bool identityValid(const QCborMap &request) const;

    const ServerConfig &m_config;
    TokenStore &m_tokens;
    StatementWatchdog &m_watchdog;
    LoginThrottle &m_throttle;
    FileService m_files;
    CalendarFeedFunctions m_calendarFeeds;
    std::unique_ptr<FbConnection> m_db;
    CursorRegistry m_cursors; // on m_db; declared after it, so closed before it goes
    QString m_dbUser;         // whom m_db is attached as
    QString m_dbRole;
    std::optional<TokenStore::Session> m_session;   // of the current request
    QHash<QString, SqlPlaceholders> m_placeholders; // by statement text, as the desks send it
    TokenStore::Digested m_lastToken;               // the digest of the token this connection showed last
    std::function<bool(const QString &)> m_acceptable;
    Subscribe m_subscribe;
    std::function<void(const QByteArray &)> m_sendPart;
    bool m_partsSent = false; // of the current open request
    QString m_peer;
    int m_fd = -1;
    bool m_authenticated = false;
};
