/*
 * Builds a calendar document of one resource's or one group's bookings over a period. It reads the
 * resource names, then the bookings touching the period. Lone bookings are kept as read. Each
 * series with an occurrence there is read whole, as its series row and all its bookings.
 * IcsCalendar writes the result in the hotel's time zone, and Save writes it to a file.
 */
#include "TCalendarExport.h"

#include "calendar/IcsCalendar.h"
#include "net/WireClient.h"
#include "TBookingChange.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

namespace
{
using ovnet::FieldType;
using ovnet::WireParam;

WireParam intParam(const char *name, qint64 v)
{
    return {QLatin1String(name), FieldType::Integer, v, 0};
}
} // namespace

// The lowest-id settings row gives the zone. A missing row or blank value falls back to the
// system's zone id.
QString TCalendarExport::HotelZone()
{
    const ovnet::WireDataset ds =
        FClient.open(QStringLiteral("SELECT FIRST 1 TIMEZONE FROM HOTEL_SETTINGS ORDER BY ID"), {});
    const QString zone = ds.rows.isEmpty() ? QString() : ds.rows.first().value(0).toString().trimmed();
    return zone.isEmpty() ? QString::fromLatin1(QTimeZone::systemTimeZoneId()) : zone;
}

QByteArray TCalendarExport::Document(const Target &target, const QDate &from, const QDate &to, bool withNames,
                                     int *count, QString *error)
{
    // An id missing from this map gives an empty resource name.
    QHash<qint64, QString> resourceNames;
    for (const QVariantList &r :
         FClient.open(QStringLiteral("SELECT ID, NAME FROM HOTEL_RESOURCES"), {}).rows)
        resourceNames.insert(r.value(0).toLongLong(), r.value(1).toString());
    const QString columns = TBookingChange::ItemColumns();
    // RES nonzero selects that resource. RES 0 with GRP below 0 selects every resource, otherwise
    // GRP's group. TTO is midnight after `to`, so the last day counts whole: with from and to the
    // same day, bookings starting before the next midnight and ending after that day's midnight
    // match.
    const ovnet::WireDataset inPeriod = FClient.open(
        QStringLiteral("SELECT ") + columns +
            QStringLiteral(" FROM HOTEL_RESOURCEITEMS I JOIN HOTEL_RESOURCES R ON R.ID = I.IDRESOURCE "
                           "WHERE (R.ID = :RES OR (:RES = 0 AND (:GRP < 0 OR R.IDRESOURCEGROUP = :GRP))) "
                           "AND I.DATESTART < :TTO AND I.DATEEND > :TFROM ORDER BY I.DATESTART, I.ID"),
        {intParam("RES", target.resource),
         intParam("GRP", target.group),
         {QStringLiteral("TTO"), FieldType::Timestamp, QDateTime(to.addDays(1), QTime(0, 0)), 0},
         {QStringLiteral("TFROM"), FieldType::Timestamp, QDateTime(from, QTime(0, 0)), 0}});
    QList<TBookingRow> rows;
    QList<qint64> seriesIds;
    QSet<qint64> seen;
    // A series booking only records its series id, once and in first-seen order. Its rows come
    // later from the full read, so none is added twice.
    for (const QVariantList &r : inPeriod.rows) {
        const TBookingRow row = TBookingChange::ItemFrom(r);
        if (row.series == 0)
            rows << row;
        else if (!seriesIds.contains(row.series))
            seriesIds << row.series;
    }
    QList<IcsSeries> series;
    for (qint64 id : seriesIds) {
        const ovnet::WireDataset s =
            FClient.open(QStringLiteral("SELECT ") + TBookingChange::SeriesColumns() +
                             QStringLiteral(" FROM HOTEL_RESOURCESERIES S WHERE S.ID = :ID"),
                         {intParam("ID", id)});
        // A series whose row is gone is skipped, and its bookings in the period go with it.
        if (s.rows.isEmpty())
            continue;
        const TSeriesRow sr = TBookingChange::SeriesFrom(s.rows.first());
        series << IcsSeries{sr.id,   resourceNames.value(sr.resource), sr.start, sr.finish, sr.rrule, sr.name,
                            sr.phone};
        // The whole series, its occurrences outside the period too: a calendar gets the rule whole.
        const ovnet::WireDataset all =
            FClient.open(QStringLiteral("SELECT ") + columns +
                             QStringLiteral(" FROM HOTEL_RESOURCEITEMS I WHERE I.IDSERIES = :ID"),
                         {intParam("ID", id)});
        for (const QVariantList &r : all.rows)
            rows << TBookingChange::ItemFrom(r);
    }
    QList<IcsBooking> bookings;
    for (const TBookingRow &r : rows)
        bookings << IcsBooking{r.id,    r.series, r.seriesStart, resourceNames.value(r.resource),
                               r.start, r.finish, r.name,        r.phone};
    IcsOptions options;
    options.timeZone = HotelZone();
    options.withNames = withNames;
    options.calendarName = target.name;
    // A series another program wrote with a rule nobody can read still shows its bookings.
    QList<qint64> unreadable;
    const QByteArray document =
        IcsCalendar::writeKeepingBookings(series, bookings, options, &unreadable, error);
    // Counts series occurrences outside the period too.
    if (count)
        *count = int(rows.size());
    return document;
}

bool TCalendarExport::Save(const QByteArray &document, const QString &path, QString *error)
{
    // If open, a short write or commit fails, the message comes from the file and the target is
    // not replaced.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
