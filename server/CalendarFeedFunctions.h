#pragma once

#include "CalendarTokens.h"
#include "TokenStore.h"

#include <QCborArray>
#include <QVariant>

class FbConnection;
struct ServerConfig;

// The server functions through which a desk user keeps his calendar feeds, his own only:
//   CalendarFeedCreate(kind "resource"|"group", id, withNames, label) -> the feed's address, shown once
//   CalendarFeedList() -> [{id, kind, targetId, targetName, withNames, label, created}], never a token
//   CalendarFeedRevoke(id) -> true
// A feed is made only while the server serves the feed and for a resource or group the user's own
// session can read.
class CalendarFeedFunctions
{
public:
    explicit CalendarFeedFunctions(const ServerConfig &config) : m_config(config), m_tokens(config) {}

    static bool handles(const QString &function);
    // session: the caller; conn: his session's attachment. Throws on a refusal.
    QVariant call(const QString &function, const QCborArray &args, const TokenStore::Session &session,
                  FbConnection &conn);
    // https://<ics_public_host or ics_listen>:<ics_port>/calendar/<token>.ics
    QString address(const QString &token) const;

private:
    QVariant create(const QCborArray &args, const TokenStore::Session &session, FbConnection &conn);
    QVariant list(const TokenStore::Session &session);

    const ServerConfig &m_config;
    CalendarTokens m_tokens;
};
