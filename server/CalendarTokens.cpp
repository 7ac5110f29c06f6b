/*
 * Keeps the users' feed tokens in OV_CALENDAR_TOKENS, each method inside a transaction of its own
 * through inOwnTransaction. create draws a random token and stores only its hex SHA-256 digest
 * along with the feed's target. list and revoke work on one user's rows, and find turns a
 * presented token back into a feed by its digest. kFeedColumns fixes the first seven columns of
 * every feed query, so feedOf reads them by position, and any extra column follows at index 7.
 */
#include "CalendarTokens.h"

#include "FbError.h"
#include "net/ServerTrust.h"
#include "OwnTransaction.h"
#include "TokenStore.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using ovnet::FieldType;
using ovnet::WireParam;

namespace
{
WireParam param(FieldType type, const QVariant &value)
{
    // Every parameter is positional with the name P and a zero last field; only its type and value
    // differ.
    return WireParam{QStringLiteral("P"), type, value, 0};
}

// The columns of a feed every query below reads first, from OV_CALENDAR_TOKENS t.
const char kFeedColumns[] =
    "t.ID, t.IDUSER, t.IDRESOURCE, t.IDRESOURCEGROUP, t.WITHNAMES, t.LABEL, t.CREATED";

CalendarTokens::Feed feedOf(const QVariantList &r)
{
    CalendarTokens::Feed f;
    f.id = r.value(0).toLongLong();
    f.userId = r.value(1).toLongLong();
    // A null IDRESOURCE marks a group feed, whose target is then IDRESOURCEGROUP: a row (5, 9,
    // NULL, 3, 1, ...) gives id 5, user 9, kind Group, targetId 3 and withNames true; targetName
    // and administrator keep their defaults.
    f.kind = r.value(2).isNull() ? CalendarTokens::Kind::Group : CalendarTokens::Kind::Resource;
    f.targetId = (f.kind == CalendarTokens::Kind::Resource ? r.value(2) : r.value(3)).toLongLong();
    f.withNames = r.value(4).toInt() != 0;
    f.label = r.value(5).toString();
    f.created = r.value(6).toDateTime();
    return f;
}
} // namespace

QByteArray CalendarTokens::digestOf(const QByteArray &token)
{
    // 64 hex characters, the form stored in DIGEST and searched for by find.
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

QString CalendarTokens::create(qint64 userId, Kind kind, qint64 targetId, bool withNames,
                               const QString &label)
{
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(random.data()),
                                         reinterpret_cast<quint32 *>(random.data() + random.size()));
    // 32 random bytes give a 43-character base64url token without padding.
    const QByteArray token = random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Exactly one of the two target columns gets the id and the other is null, which is how feedOf
    // tells the kind apart.
    const QVariant resource = kind == Kind::Resource ? QVariant(targetId) : QVariant();
    const QVariant group = kind == Kind::Group ? QVariant(targetId) : QVariant();
    inOwnTransaction(m_config, [&](FbConnection &conn) {
        const qint64 held =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM OV_CALENDAR_TOKENS WHERE IDUSER = ?"),
                        {param(FieldType::Integer, userId)})
                .toLongLong();
        // The count and the insert run in one transaction; a user who already holds kMaxPerUser
        // (100) feeds gets an FbError, and nothing is inserted.
        if (held >= kMaxPerUser)
            throw FbError(QStringLiteral("You have %1 calendar feeds already; revoke one first").arg(held));
        return conn.execute(
            QStringLiteral(
                "INSERT INTO OV_CALENDAR_TOKENS (ID, IDUSER, DIGEST, IDRESOURCE, IDRESOURCEGROUP, "
                "WITHNAMES, LABEL, CREATED) VALUES (GEN_ID(OV_CALENDAR_TOKENS, 1), ?, ?, ?, ?, ?, ?, "
                "CURRENT_TIMESTAMP)"),
            {param(FieldType::Integer, userId), param(FieldType::Bytes, digestOf(token)),
             param(FieldType::Integer, resource), param(FieldType::Integer, group),
             param(FieldType::Integer, withNames ? 1 : 0), param(FieldType::Text, label.left(kMaxLabel))});
    });
    // The plain token leaves only here; what the table keeps is its digest.
    return QString::fromLatin1(token);
}

QList<CalendarTokens::Feed> CalendarTokens::list(qint64 userId)
{
    const auto rows = inOwnTransaction(m_config, [&](FbConnection &conn) {
        // COALESCE gives the resource's or the group's name as column 7; a target missing from
        // both joins leaves it null, so targetName comes out empty.
        return conn.rows(QStringLiteral("SELECT %1, COALESCE(r.NAME, g.NAME) FROM OV_CALENDAR_TOKENS t "
                                        "LEFT JOIN HOTEL_RESOURCES r ON r.ID = t.IDRESOURCE "
                                        "LEFT JOIN HOTEL_RESOURCEGROUPS g ON g.ID = t.IDRESOURCEGROUP "
                                        "WHERE t.IDUSER = ? ORDER BY t.ID")
                             .arg(QLatin1String(kFeedColumns)),
                         {param(FieldType::Integer, userId)});
    });
    QList<Feed> out;
    for (const QVariantList &r : rows) {
        out << feedOf(r);
        out.last().targetName = r.value(7).toString();
    }
    return out;
}

bool CalendarTokens::revoke(qint64 userId, qint64 feedId)
{
    return inOwnTransaction(m_config, [&](FbConnection &conn) {
               // Matching IDUSER as well means a user can delete only his own feed; when no row is
               // deleted, the result is false.
               return conn.execute(
                   QStringLiteral("DELETE FROM OV_CALENDAR_TOKENS WHERE ID = ? AND IDUSER = ?"),
                   {param(FieldType::Integer, feedId), param(FieldType::Integer, userId)});
           }) > 0;
}

std::optional<CalendarTokens::Feed> CalendarTokens::find(const QByteArray &token)
{
    // The token is hashed first, so the query searches by digest and the token itself never
    // reaches the database.
    const QByteArray digest = digestOf(token);
    return inOwnTransaction(m_config, [&](FbConnection &conn) {
        const QList<QVariantList> rows =
            conn.rows(QStringLiteral("SELECT %1, t.DIGEST FROM OV_CALENDAR_TOKENS t JOIN OV_USERS u ON "
                                     "u.ID = t.IDUSER AND u.ISACTIVE = 1 WHERE t.DIGEST = ?")
                          .arg(QLatin1String(kFeedColumns)),
                      {param(FieldType::Bytes, digest)});
        // With no row, rows.value(0) is an empty list and stored comes out empty, so a missing or
        // inactive user's token reaches the same comparison as a found one instead of returning
        // early.
        const QByteArray stored = rows.value(0).value(7).toByteArray();
        if (!ovnet::ServerTrust::same(stored, digest))
            return std::optional<Feed>();
        Feed f = feedOf(rows.first());
        TokenStore::Session user;
        user.userId = f.userId;
        // The owner's rights are filled into a Session made just for this, so the feed carries
        // whether he is an administrator.
        TokenStore::fillRights(conn, user);
        f.administrator = user.administrator;
        return std::optional<Feed>(f);
    });
}
