/*
 * Times the appointment book on a heavily booked day. runSchedulerBench inserts a busy group and a
 * small group, 50 resources in the busy one and 2,000 appointments on 2031-01-15, then opens a
 * TfAppointment on that date. In each repetition it switches from the small group to the busy one,
 * timing the selection plus an offscreen render, then times fetching the busy group's appointments
 * and resources. Afterwards it times scroll-and-render frames and 200 trivial round trips after 20
 * warm-ups. Figures are medians in milliseconds, apart from the worst frame, which is the largest
 * sample.
 */
#include "SchedulerBench.h"

#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TSchedulerModel.h"
#include "scheduling/TSchedulerView.h"
#include "ServerBench.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace
{
constexpr int BusyGroup = 900;
// No resources or items are inserted for this group; it only gives the switch somewhere to come
// from.
constexpr int SmallGroup = 901;
constexpr int Resources = 50;
constexpr int PerResource = 40; // 20-minute slots from 09:00

// Two groups, 50 resources, 40 appointments each on one day; ids far from the demo rows.
void fillDay(ovnet::WireClient &client)
{
    // Both groups get 20-minute time slots with working hours from 08:00 to 23:00.
    client.execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEGROUPS (ID, NAME, TIMESIZE, WORKSTART, WORKFINISH) "
                       "VALUES (%1, 'Bench busy', 20, '08:00', '23:00')")
            .arg(BusyGroup),
        {});
    client.execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEGROUPS (ID, NAME, TIMESIZE, WORKSTART, WORKFINISH) "
                       "VALUES (%1, 'Bench small', 20, '08:00', '23:00')")
            .arg(SmallGroup),
        {});
    // Resources 90000 to 90049, all in the busy group.
    client.execute(QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP)"
                                  " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
                                  " SELECT I + 1 FROM N WHERE I < %1)"
                                  " SELECT 90000 + I, 'Resource ' || I, %2 FROM N")
                       .arg(Resources - 1)
                       .arg(BusyGroup),
                   {});
    // The item ID is 900000 + resource × 100 + slot. Slot B starts at 09:00 + 20 × B minutes and
    // lasts 20 minutes, so slot 39 runs from 22:00 to 22:20. The CTE counts to 49, and the WHERE
    // clause caps resources at 50 and slots at 40.
    client.execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND, PHONE)"
                       " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL"
                       " SELECT I + 1 FROM N WHERE I < %1)"
                       " SELECT 900000 + A.I * 100 + B.I, 'Guest ' || (A.I * 100 + B.I), 90000 + A.I,"
                       " DATEADD(B.I * 20 MINUTE TO TIMESTAMP '2031-01-15 09:00:00'),"
                       " DATEADD(B.I * 20 + 20 MINUTE TO TIMESTAMP '2031-01-15 09:00:00'), '+7 900'"
                       " FROM N A CROSS JOIN N B WHERE A.I < %2 AND B.I < %3")
            .arg(std::max(Resources, PerResource) - 1)
            .arg(Resources)
            .arg(PerResource),
        {});
}

int groupIndex(TfAppointment &book, int id)
{
    // Finds the button whose "groupId" property matches id. If there is none, the WireError it
    // throws is reported as the run's error.
    const QList<QPushButton *> buttons = book.GroupButtons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->property("groupId").toInt() == id)
            return i;
    throw ovnet::WireError(QStringLiteral("group %1 is not in the book").arg(id));
}

// Paging down the day, then across the resources: the time of each synchronous repaint.
QList<qint64> frames(TSchedulerView &view, int count)
{
    QList<qint64> ns;
    QElapsedTimer t;
    // Rendered into an image: the offscreen platform may skip a repaint of a window it never exposed.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bars[] = {view.verticalScrollBar(), view.horizontalScrollBar()};
    for (int i = 0; i < count; ++i) {
        // Alternates between the vertical and horizontal bars, stepping half a page (at least 1)
        // and wrapping to 0 past the maximum. For example, pageStep 300, value 1000 and maximum
        // 1100 give 1150 > 1100, so the value becomes 0.
        QScrollBar *bar = bars[i % 2];
        const int step = std::max(1, bar->pageStep() / 2);
        bar->setValue(bar->value() + step > bar->maximum() ? 0 : bar->value() + step);
        t.start();
        // Only the render is timed; the scroll step before it is not.
        view.viewport()->render(&image);
        ns << t.nsecsElapsed();
    }
    return ns;
}

qint64 fetchOnce(TovMainSettings &settings, int group)
{
    QElapsedTimer t;
    t.start();
    // Both statements run in turn with the same group parameter, and one timer covers both.
    for (const char *sql :
         {"select i.id, i.name, i.DATESTART, i.DATEEND, r.name as RESOURCENAME, i.idresource as IDRESOURCE,"
          " i.PHONE, 0 as EVENTTYPE, 0 as OPTIONS from hotel_resourceitems i, hotel_resources r,"
          " hotel_resourcegroups g where i.idresource = r.id AND r.idresourcegroup = g.id AND g.id = :FGROUP",
          "select r.id, r.name from hotel_resources r, hotel_resourcegroups g where r.idresourcegroup = g.id"
          " AND g.id = :FGROUP"}) {
        TovQuery q;
        settings.BindQuery(&q);
        q.SetSQLText(QString::fromLatin1(sql));
        q.ParamByName(QStringLiteral("FGROUP")).SetAsInteger(group);
        q.Open();
    }
    return t.nsecsElapsed();
}
} // namespace

SchedulerBenchResult runSchedulerBench(ovnet::WireClient &client, int repetitions, int frameCount)
{
    SchedulerBenchResult r;
    try {
        fillDay(client);
        TovLogDialogs benchDialogs;
        TovMainSettings settings(benchDialogs);
        settings.SetClient(&client);
        TovSession session(settings, benchDialogs);
        TfAppointment book(session);
        book.resize(1280, 800);
        book.show();
        book.SchedulerModel()->SetDate(QDate(2031, 1, 15));
        // Button positions are looked up once and reused in every repetition.
        const int busy = groupIndex(book, BusyGroup), small = groupIndex(book, SmallGroup);
        QList<qint64> switches, fetches;
        for (int i = 0; i < repetitions; ++i) {
            // Selecting the small group first means each timed selection of the busy group is a
            // real change of group.
            book.SelectGroup(small);
            QElapsedTimer t;
            t.start();
            book.SelectGroup(busy);
            QImage shown(book.Scheduler()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            // The offscreen render is part of the switch time.
            book.Scheduler()->viewport()->render(&shown);
            switches << t.nsecsElapsed();
            fetches << fetchOnce(settings, BusyGroup);
        }
        // Read after the loop, so it counts the events of the busy group's last load.
        r.events = int(book.SchedulerModel()->Events().size());
        const QList<qint64> painted = frames(*book.Scheduler(), frameCount);
        r.worstFrameMs = *std::max_element(painted.begin(), painted.end()) / 1e6;
        r.medianFrameMs = benchstats::medianNs(painted) / 1e6;
        r.switchMs = benchstats::medianNs(switches) / 1e6;
        r.fetchMs = benchstats::medianNs(fetches) / 1e6;
        // 20 untimed warm-ups, then 200 samples.
        r.roundtripMs = benchstats::medianNs(serverbench::roundtrips(client, 20, 200)) / 1e6;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}
