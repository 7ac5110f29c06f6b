#include "LiveBench.h"

#include "BenchFixture.h"
#include "BenchStats.h"
#include "LiveEventNames.h"
#include "WireClient.h"
#include "WireError.h"
#include "WireProtocol.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <QDateTime>
#include <QHash>
#include <QThread>
#include <vector>

namespace
{
constexpr qint64 kResource = 1; // a demo resource, booked with subscribers
// Booked before anyone subscribes. A resource of its own: the overlap check reads the resource's
// earlier rows, so both runs must start from as few.
constexpr qint64 kBaselineResource = 2;
constexpr int kSettleMs = 10000; // the longest wait for the last notifications
const QDate kBaselineFirstDay(2040, 1, 1);
const QDate kLiveFirstDay(2045, 1, 1);

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString bookingName(const QDate &firstDay, int i)
{
    return ovnet::live::bookingEvent(kResource, firstDay.addDays(i));
}

// The subscribers' side: their clients live in this object's thread and note when each heard what.
class Listeners : public QObject
{
public:
    void open(quint16 port, const QString &token, int count, const QStringList &names)
    {
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<ovnet::WireClient>();
            c->setPort(port);
            c->setToken(token);
            c->connectToServer(); // a client without a link keeps the names for the next one
            c->subscribe(names);
            connect(c.get(), &ovnet::WireClient::notified, this, [this, i](const QStringList &heard) {
                const qint64 t = nowNs();
                const std::lock_guard lock(m_mutex);
                for (const QString &n : heard)
                    m_arrivals[n] << t;
                m_byClient[i] << t;
                m_count += heard.size();
            });
            m_clients.push_back(std::move(c));
        }
    }
    void close() { m_clients.clear(); }
    qint64 count() const { return m_count; }
    QHash<QString, QList<qint64>> arrivals()
    {
        const std::lock_guard lock(m_mutex);
        return m_arrivals;
    }
    QHash<int, QList<qint64>> byClient()
    {
        const std::lock_guard lock(m_mutex);
        return m_byClient;
    }
    // Every client heard something after t.
    bool allHeardAfter(qint64 t, int clients)
    {
        const std::lock_guard lock(m_mutex);
        for (int i = 0; i < clients; ++i)
            if (m_byClient.value(i).isEmpty() || m_byClient.value(i).constLast() < t)
                return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<ovnet::WireClient>> m_clients;
    std::mutex m_mutex;
    QHash<QString, QList<qint64>> m_arrivals;
    QHash<int, QList<qint64>> m_byClient;
    std::atomic<qint64> m_count{0};
};

struct Booked {
    QHash<QString, qint64> started; // apart: the start of each booking by its name
    QList<qint64> starts, ends;     // every booking's request, in order
};

// Apart: one 30-minute slot on each of `count` days from firstDay. Shared day: `count` one-minute
// slots one after another on firstDay.
Booked book(ovnet::WireClient &desk, qint64 resource, const QDate &firstDay, int count, LiveBenchMode mode)
{
    Booked b;
    for (int i = 0; i < count; ++i) {
        const bool apart = mode == LiveBenchMode::Apart;
        const QDateTime start = apart ? QDateTime(firstDay.addDays(i), QTime(10, 0))
                                      : QDateTime(firstDay, QTime(0, 0)).addSecs(60LL * i);
        const QDateTime end = start.addSecs(apart ? 30 * 60 : 60);
        const qint64 t = nowNs();
        if (apart)
            b.started.insert(bookingName(firstDay, i), t);
        b.starts << t;
        desk.execute(
            QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                           "VALUES (GEN_ID(HOTEL_RESOURCEITEMS, 1), 'bench', %1, '%2', '%3')")
                .arg(resource)
                .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            {});
        b.ends << nowNs();
    }
    return b;
}

// Shared day: a booking is heard by a client with the first notification after it was written.
QList<qint64> sharedDayLatencies(const Booked &b, const QHash<int, QList<qint64>> &byClient)
{
    QList<qint64> latencies;
    for (const QList<qint64> &heard : byClient)
        for (int i = 0; i < b.ends.size(); ++i) {
            const auto after = std::lower_bound(heard.begin(), heard.end(), b.ends.at(i));
            if (after != heard.end())
                latencies << *after - b.starts.at(i);
        }
    return latencies;
}
} // namespace

LiveBenchResult runLiveBench(BenchFixture &fx, int subscribers, int bookings, LiveBenchMode mode)
{
    LiveBenchResult r;
    const bool apart = mode == LiveBenchMode::Apart;
    try {
        auto desk = fx.login();
        double before = benchstats::processCpuUs(fx.serverPid());
        book(*desk, kBaselineResource, apart ? kBaselineFirstDay : kBaselineFirstDay.addYears(10), bookings,
             mode);
        r.cpuWithoutUs = benchstats::processCpuUs(fx.serverPid()) - before;

        const QDate liveDay = apart ? kLiveFirstDay : kLiveFirstDay.addYears(10);
        QStringList names;
        for (int i = 0; i < (apart ? bookings : 1); ++i)
            names << bookingName(liveDay, i);
        QThread thread;
        Listeners listeners;
        listeners.moveToThread(&thread);
        thread.start();
        const QString token = desk->token();
        QMetaObject::invokeMethod(
            &listeners, [&] { listeners.open(fx.port(), token, subscribers, names); },
            Qt::BlockingQueuedConnection);
        QThread::msleep(500); // the server's listener has queued the new names
        before = benchstats::processCpuUs(fx.serverPid());
        QThread::msleep(1000);
        r.cpuIdleUs = benchstats::processCpuUs(fx.serverPid()) - before;
        r.expected = qint64(subscribers) * bookings; // a client hears of every booking, merged or not
        before = benchstats::processCpuUs(fx.serverPid());
        const Booked booked = book(*desk, kResource, liveDay, bookings, mode);
        for (int waited = 0; waited < kSettleMs; waited += 10) {
            if (apart ? listeners.count() >= r.expected
                      : listeners.allHeardAfter(booked.ends.constLast(), subscribers))
                break;
            QThread::msleep(10);
        }
        r.cpuWithUs = benchstats::processCpuUs(fx.serverPid()) - before;
        QMetaObject::invokeMethod(
            &listeners, [&] { listeners.close(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();

        QList<qint64> latencies;
        if (apart) {
            const auto arrivals = listeners.arrivals();
            for (auto it = arrivals.cbegin(); it != arrivals.cend(); ++it)
                for (qint64 t : it.value())
                    latencies << t - booked.started.value(it.key());
        } else {
            latencies = sharedDayLatencies(booked, listeners.byClient());
        }
        r.heard = latencies.size();
        if (latencies.isEmpty())
            throw ovnet::WireError(QStringLiteral("no notification arrived"));
        r.p50Ms = benchstats::percentileNs(latencies, 0.5) / 1e6;
        r.p99Ms = benchstats::percentileNs(latencies, 0.99) / 1e6;
    } catch (const ovnet::WireError &e) {
        r.error = e.message();
    }
    return r;
}
