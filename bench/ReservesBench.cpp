/*
 * Times the reservations free-time search against a plain fetch of the same period's rows.
 * runReservesBench first inserts 50 resources and 5,000 items through the client, then builds a
 * session and a TReservesData. In each iteration it times FindFree over the 30 days and all 50
 * resources with a 60-minute minimum, followed by fetchOnce. The stretch and row counts come from
 * the last iteration, and the timings are medians in milliseconds. Any exception, including one
 * from the inserts, becomes the error.
 */
#include "ReservesBench.h"

#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/WireClient.h"
#include "scheduling/TReservesData.h"

#include <QElapsedTimer>

namespace
{
constexpr int Resources = 50;
constexpr int Days = 30;
constexpr int PerResource = 100; // 5,000 rows
// Resource IDs run from here to FirstResource + 49.
constexpr int FirstResource = 95000;
// The shortest free stretch, in minutes, that is passed to FindFree.
constexpr int MinMinutes = 60;
const QDate FirstDay(2031, 3, 1);

// Row k of a resource lies on day k mod 30, in the (k div 30)-th three-hour block from 07:00, one to
// two hours long: several rows a day, none overlapping.
void fillPeriod(ovnet::WireClient &client)
{
    client.execute(QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP)"
                                  " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
                                  " SELECT I + 1 FROM N WHERE I < %1)"
                                  " SELECT %2 + I, 'Room ' || I, 3 FROM N")
                       .arg(Resources - 1)
                       .arg(FirstResource),
                   {});
    // The item ID is 950000 + resource × 1000 + k. The start is day k mod 30 at 07:00 plus (k div
    // 30) × 180 minutes, and the end adds 60 minutes, or 120 for odd k. For example, k = 31 starts
    // on day 1 at 10:00 (2040 minutes) and ends at 12:00 (2160 minutes). The CTE counts to max(50,
    // 100) − 1, and the WHERE clause limits each side.
    client.execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND)"
                       " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
                       " SELECT I + 1 FROM N WHERE I < %1)"
                       " SELECT 950000 + A.I * 1000 + B.I, 'Guest', %2 + A.I,"
                       " DATEADD((MOD(B.I, %3) * 1440 + 420 + (B.I / %3) * 180) MINUTE TO TIMESTAMP '%4'),"
                       " DATEADD((MOD(B.I, %3) * 1440 + 480 + (B.I / %3) * 180 + MOD(B.I, 2) * 60) MINUTE"
                       " TO TIMESTAMP '%4')"
                       " FROM N A CROSS JOIN N B WHERE A.I < %5 AND B.I < %6")
            .arg(std::max(Resources, PerResource) - 1)
            .arg(FirstResource)
            .arg(Days)
            .arg(FirstDay.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(Resources)
            .arg(PerResource),
        {});
}

qint64 fetchOnce(TovMainSettings &settings, int *rows)
{
    // The timer starts before the query is built, so setup is part of the sample.
    QElapsedTimer t;
    t.start();
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(QStringLiteral("select i.IDRESOURCE, i.DATESTART, i.DATEEND from hotel_resourceitems i"
                                " where i.DATEEND > :PERIODSTART AND i.DATESTART < :PERIODEND"));
    // An overlap test on a half-open period: rows that end after FirstDay 00:00 and start before
    // FirstDay + 30 at 00:00.
    q.ParamByName(QStringLiteral("PERIODSTART")).SetAsDateTime(QDateTime(FirstDay, QTime(0, 0)));
    q.ParamByName(QStringLiteral("PERIODEND")).SetAsDateTime(QDateTime(FirstDay.addDays(Days), QTime(0, 0)));
    q.Open();
    *rows = q.RecordCount();
    return t.nsecsElapsed();
}
} // namespace

ReservesBenchResult runReservesBench(ovnet::WireClient &client, int repetitions)
{
    ReservesBenchResult r;
    try {
        fillPeriod(client);
        TovLogDialogs benchDialogs;
        TovMainSettings settings(benchDialogs);
        settings.SetClient(&client);
        TovSession session(settings, benchDialogs);
        TReservesData data(session);
        QList<qint64> resources;
        for (int i = 0; i < Resources; ++i)
            resources << FirstResource + i;
        QList<qint64> searches, fetches;
        // Runs at least three iterations, whatever repetitions is.
        for (int i = 0; i < std::max(3, repetitions); ++i) {
            QElapsedTimer t;
            t.start();
            r.stretches =
                int(data.FindFree(FirstDay, FirstDay.addDays(Days - 1), resources, MinMinutes).size());
            searches << t.nsecsElapsed();
            fetches << fetchOnce(settings, &r.rows);
        }
        // Nanoseconds divided by 1e6 give milliseconds.
        r.findFreeMs = benchstats::medianNs(searches) / 1e6;
        r.fetchMs = benchstats::medianNs(fetches) / 1e6;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}
