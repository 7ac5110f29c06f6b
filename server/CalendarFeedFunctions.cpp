/*
 * Serves the session functions that create, list and revoke a user's calendar feeds on top of the
 * token store. call dispatches by name, and any name other than create or list is handled as
 * revoke, with the feed id as its first argument. create checks that feeds are on, checks the
 * kind, and reads the target as the user to prove it exists, then stores a token and returns its
 * https address. list turns the user's feeds into maps for the wire.
 */
#include "CalendarFeedFunctions.h"

#include "FbConnection.h"
#include "FbError.h"
#include "net/WireValue.h"
#include "ServerConfig.h"

#include <QHostAddress>
#include <QSysInfo>
#include <QUrl>
#include <QVariantMap>

namespace
{
const QString kCreate = QStringLiteral("CalendarFeedCreate");
const QString kList = QStringLiteral("CalendarFeedList");
const QString kRevoke = QStringLiteral("CalendarFeedRevoke");
const QString kResource = QStringLiteral("resource");
const QString kGroup = QStringLiteral("group");
} // namespace

bool CalendarFeedFunctions::handles(const QString &function)
{
    return function == kCreate || function == kList || function == kRevoke;
}

QVariant CalendarFeedFunctions::call(const QString &function, const QCborArray &args,
                                     const TokenStore::Session &session, FbConnection &conn)
{
    if (function == kCreate)
        return create(args, session, conn);
    if (function == kList)
        return list(session);
    // revoke is asked with the session's user id; a false result from the store becomes the error
    // below.
    const qint64 id = ovnet::WireValue::integerOf(args.at(0));
    if (!m_tokens.revoke(session.userId, id))
        throw FbError(QStringLiteral("You have no calendar feed %1").arg(id));
    return true;
}

QString CalendarFeedFunctions::address(const QString &token) const
{
    QString host = m_config.icsPublicHost.isEmpty() ? m_config.icsListen : m_config.icsPublicHost;
    const QHostAddress listen(host);
    if (listen == QHostAddress::AnyIPv4 || listen == QHostAddress::AnyIPv6 || listen == QHostAddress::Any)
        host = QSysInfo::machineHostName(); // every address of this machine: its name is one of them
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPort(m_config.icsPort);
    url.setPath(QStringLiteral("/calendar/%1.ics").arg(token));
    return url.toString();
}

QVariant CalendarFeedFunctions::create(const QCborArray &args, const TokenStore::Session &session,
                                       FbConnection &conn)
{
    if (m_config.icsListen.isEmpty())
        throw FbError(QStringLiteral("Calendar feeds are off on this server (ics_listen)"));
    const QString kind = args.at(0).toString();
    // The rejected kind is cut to 20 characters, so the error stays short whatever was sent.
    if (kind != kResource && kind != kGroup)
        throw FbError(QStringLiteral("A calendar feed is of a \"resource\" or a \"group\", not \"%1\"")
                          .arg(kind.left(20)));
    const qint64 id = ovnet::WireValue::integerOf(args.at(1));
    // Read as the user: the engine's grants say whether he may see it at all.
    conn.begin(FbConnection::Access::KeptReadOnly);
    const QVariant found =
        conn.scalar(kind == kResource ? QStringLiteral("SELECT 1 FROM HOTEL_RESOURCES WHERE ID = ?")
                                      : QStringLiteral("SELECT 1 FROM HOTEL_RESOURCEGROUPS WHERE ID = ?"),
                    {{QStringLiteral("ID"), ovnet::FieldType::Integer, id, 0}});
    conn.commit();
    // An invalid result means the select returned no row for this id.
    if (!found.isValid())
        throw FbError(QStringLiteral("No %1 %2").arg(kind).arg(id));
    // The third argument is read as a flag and the fourth as text; the store turns them into the
    // feed and its token.
    const QString token = m_tokens.create(
        session.userId, kind == kResource ? CalendarTokens::Kind::Resource : CalendarTokens::Kind::Group, id,
        args.at(2).toBool(), args.at(3).toString());
    return address(token);
}

QVariant CalendarFeedFunctions::list(const TokenStore::Session &session)
{
    QVariantList out;
    // Each map carries the id, the kind as "resource" or "group", the target with its name, the
    // flag, the label and the creation time.
    for (const CalendarTokens::Feed &f : m_tokens.list(session.userId))
        out << QVariantMap{
            {QStringLiteral("id"), f.id},
            {QStringLiteral("kind"), f.kind == CalendarTokens::Kind::Resource ? kResource : kGroup},
            {QStringLiteral("targetId"), f.targetId},
            {QStringLiteral("targetName"), f.targetName},
            {QStringLiteral("withNames"), f.withNames},
            {QStringLiteral("label"), f.label},
            // The hotel's wall clock as ISO text: CBOR's date tag would need a UTC offset the row has not.
            {QStringLiteral("created"), f.created.toString(Qt::ISODate)}};
    return out;
}
