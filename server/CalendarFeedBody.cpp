/*
 * Builds one feed's iCalendar document from the database. make attaches as the feed's user with
 * that user's role and keeps the statement watch for its whole run. In a read-only transaction it
 * reads the hotel's time zone and the calendar's name, works out the period around today in that
 * zone, reads the series and then, with their ids, the bookings, and passes both to write. The SQL
 * helpers build a condition that picks either one resource or every resource of a group, each with
 * one parameter, so both kinds of feed bind the same parameter list. Each read fetches one row
 * past its limit, so a feed that is too large can be told apart from one that is exactly full.
 */
#include "CalendarFeedBody.h"

#include "calendar/IcsCalendar.h"
#include "EngineAccounts.h"
#include "FbConnection.h"
#include "FbError.h"
#include "Privileges.h"
#include "ServerConfig.h"
#include "StatementWatchdog.h"

#include <QSet>
#include <QTimeZone>

using ovnet::FieldType;
using ovnet::WireParam;

namespace
{
// Every parameter has the same name, so the lists below must give them in the order of the
// statement's ? marks.
WireParam param(FieldType type, const QVariant &value)
{
    return WireParam{QStringLiteral("P"), type, value, 0};
}

// Which resources a feed holds, as a condition on the column named %1 with one parameter, its target.
QString targetOf(CalendarTokens::Kind kind, const char *column)
{
    // A Resource feed's target is the resource id itself. A group feed's target is the group id,
    // and the column must then name one of that group's resources. For example, targetOf(Group,
    // "s.IDRESOURCE") gives "s.IDRESOURCE IN (SELECT ID FROM HOTEL_RESOURCES WHERE IDRESOURCEGROUP
    // = ?)".
    const QString condition =
        kind == CalendarTokens::Kind::Resource
            ? QStringLiteral("%1 = ?")
            : QStringLiteral("%1 IN (SELECT ID FROM HOTEL_RESOURCES WHERE IDRESOURCEGROUP = ?)");
    return condition.arg(QLatin1String(column));
}

// A series of the feed's resources with a booking of them in the period; parameters: target, target,
// from, to.
QString seriesInFeed(CalendarTokens::Kind kind)
{
    // The series must be of a feed resource, and one of its items, also of a feed resource, must
    // overlap the half-open period: it ends on or after from and starts before to.
    return QStringLiteral("%1 AND EXISTS (SELECT 1 FROM HOTEL_RESOURCEITEMS j WHERE j.IDSERIES = s.ID AND %2 "
                          "AND j.DATEEND >= ? AND j.DATESTART < ?)")
        .arg(targetOf(kind, "s.IDRESOURCE"), targetOf(kind, "j.IDRESOURCE"));
}

struct Period {
    QDateTime from, to; // the hotel's wall clock
};

QList<IcsSeries> readSeries(FbConnection &conn, const CalendarTokens::Feed &feed, const Period &p)
{
    const QVariant target = feed.targetId;
    // With FIRST kMaxSeries + 1, 2001 rows prove that more than 2000 exist, so the feed is refused
    // instead of being cut short.
    const QList<QVariantList> rows = conn.rows(
        QStringLiteral("SELECT FIRST %1 s.ID, r.NAME, s.DATESTART, s.DATEEND, s.RRULE, s.NAME, s.PHONE "
                       "FROM HOTEL_RESOURCESERIES s JOIN HOTEL_RESOURCES r ON r.ID = s.IDRESOURCE WHERE %2 "
                       "ORDER BY s.ID")
            .arg(CalendarFeedBody::kMaxSeries + 1)
            .arg(seriesInFeed(feed.kind)),
        {param(FieldType::Integer, target), param(FieldType::Integer, target),
         param(FieldType::Timestamp, p.from), param(FieldType::Timestamp, p.to)});
    if (rows.size() > CalendarFeedBody::kMaxSeries)
        throw FbError(QStringLiteral("more than %1 booking series").arg(CalendarFeedBody::kMaxSeries));
    QList<IcsSeries> out;
    // The columns follow the select list: series id, resource name, start, end, rule, name, phone.
    for (const QVariantList &r : rows)
        out << IcsSeries{r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toDateTime(),
                         r.value(3).toDateTime(), r.value(4).toString(), r.value(5).toString(),
                         r.value(6).toString()};
    return out;
}

// The feed's bookings in the period and every booking of its series. A row of a series the feed
// does not write (another resource's) stands as a booking of its own.
QList<IcsBooking> readBookings(FbConnection &conn, const CalendarTokens::Feed &feed, const Period &p,
                               const QSet<qint64> &series)
{
    const QVariant target = feed.targetId;
    // The parameters follow the marks: the target for the item's own resource, from and to for the
    // overlap, then target, target, from and to for seriesInFeed inside the subquery.
    const QList<QVariantList> rows = conn.rows(
        QStringLiteral(
            "SELECT FIRST %1 i.ID, i.IDSERIES, i.SERIESSTART, r.NAME, i.DATESTART, i.DATEEND, "
            "i.NAME, i.PHONE FROM HOTEL_RESOURCEITEMS i JOIN HOTEL_RESOURCES r ON r.ID = i.IDRESOURCE "
            "WHERE %2 AND ((i.DATEEND >= ? AND i.DATESTART < ?) OR i.IDSERIES IN "
            "(SELECT s.ID FROM HOTEL_RESOURCESERIES s WHERE %3)) ORDER BY i.DATESTART, i.ID")
            .arg(CalendarFeedBody::kMaxRows + 1)
            .arg(targetOf(feed.kind, "i.IDRESOURCE"), seriesInFeed(feed.kind)),
        {param(FieldType::Integer, target), param(FieldType::Timestamp, p.from),
         param(FieldType::Timestamp, p.to), param(FieldType::Integer, target),
         param(FieldType::Integer, target), param(FieldType::Timestamp, p.from),
         param(FieldType::Timestamp, p.to)});
    if (rows.size() > CalendarFeedBody::kMaxRows)
        throw FbError(QStringLiteral("more than %1 bookings").arg(CalendarFeedBody::kMaxRows));
    QList<IcsBooking> out;
    for (const QVariantList &r : rows) {
        const qint64 inSeries = r.value(1).toLongLong();
        // An item keeps its series id only if readSeries returned that series. Any other id,
        // including one of another resource's series, becomes 0, and the booking is written on its
        // own.
        out << IcsBooking{r.value(0).toLongLong(), series.contains(inSeries) ? inSeries : 0,
                          r.value(2).toDateTime(), r.value(3).toString(),
                          r.value(4).toDateTime(), r.value(5).toDateTime(),
                          r.value(6).toString(),   r.value(7).toString()};
    }
    return out;
}

QString hotelZone(FbConnection &conn)
{
    const QString zone =
        conn.scalar(QStringLiteral("SELECT FIRST 1 TIMEZONE FROM HOTEL_SETTINGS")).toString().trimmed();
    // An empty or missing setting falls back to Europe/Moscow.
    return zone.isEmpty() ? QStringLiteral("Europe/Moscow") : zone;
}

QString targetName(FbConnection &conn, const CalendarTokens::Feed &feed)
{
    // Only asked for when the feed has no label of its own; the kind decides which table holds the
    // name.
    return conn
        .scalar(feed.kind == CalendarTokens::Kind::Resource
                    ? QStringLiteral("SELECT NAME FROM HOTEL_RESOURCES WHERE ID = ?")
                    : QStringLiteral("SELECT NAME FROM HOTEL_RESOURCEGROUPS WHERE ID = ?"),
                {param(FieldType::Integer, feed.targetId)})
        .toString();
}
} // namespace

QByteArray CalendarFeedBody::make(const ServerConfig &config, StatementWatchdog &watchdog,
                                  const CalendarTokens::Feed &feed)
{
    // The role depends on whether the feed's user is an administrator, so the engine applies that
    // role's grants to every read below.
    const auto conn = EngineAccounts::attachSession(
        config, feed.userId, feed.administrator ? Privileges::kAdminRole : Privileges::kDeskRole);
    // The watch lives until make returns, so it covers every statement below, the commit included.
    const StatementWatchdog::Watch watch(watchdog, conn->db(), -1);
    // Both reads run in one read-only transaction, which is committed before the document is
    // written from memory.
    conn->begin(FbConnection::Access::ReadOnly);
    IcsOptions options;
    options.timeZone = hotelZone(*conn);
    options.withNames = feed.withNames;
    options.calendarName = feed.label.isEmpty() ? targetName(*conn, feed) : feed.label;
    // A fixed stamp for the day keeps the document, and so its ETag, the same while nothing changes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    options.stamp = QDateTime(now.date(), QTime(0, 0), Qt::UTC);
    const QTimeZone zone(options.timeZone.toLatin1());
    // The day is taken in the hotel's zone, because near midnight it can differ from the UTC date;
    // an unreadable zone name falls back to the UTC date.
    const QDate today = zone.isValid() ? now.toTimeZone(zone).date() : now.date();
    // From is midnight kPastDays (31) days before today and to is midnight kFutureDays (366) days
    // after it. Neither has a zone, so both are compared as wall-clock times with the stored ones.
    const Period period{QDateTime(today.addDays(-kPastDays), QTime(0, 0)),
                        QDateTime(today.addDays(kFutureDays), QTime(0, 0))};
    const QList<IcsSeries> series = readSeries(*conn, feed, period);
    // These ids let readBookings tell the rows of series it writes from rows of other series.
    QSet<qint64> ids;
    for (const IcsSeries &s : series)
        ids.insert(s.id);
    const QList<IcsBooking> bookings = readBookings(*conn, feed, period, ids);
    conn->commit();
    return write(series, bookings, options, feed);
}

QByteArray CalendarFeedBody::write(const QList<IcsSeries> &series, const QList<IcsBooking> &bookings,
                                   const IcsOptions &options, const CalendarTokens::Feed &feed)
{
    QString error;
    QList<qint64> unreadable;
    // Series whose rule cannot be read come back in unreadable and are written as single bookings.
    // An empty body means the writing failed, and error then says why.
    const QByteArray body = IcsCalendar::writeKeepingBookings(series, bookings, options, &unreadable, &error);
    for (qint64 id : std::as_const(unreadable))
        qWarning("orvanta-server: calendar feed %lld: series %lld written as single bookings (its rule "
                 "cannot be read)",
                 feed.id, id);
    if (body.isEmpty())
        throw FbError(error);
    return body;
}
