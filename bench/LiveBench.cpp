#include "LiveBench.h"

#include "BenchFixture.h"
#include "BenchStats.h"
#include "net/LiveEventNames.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"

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
// The same days of two demo resources: the subscribed clients watch the first one's.
constexpr qint64 kResource = 1;
constexpr qint64 kBaselineResource = 2;
constexpr int kSettleMs = 10000; // the longest wait for the last notifications
const QDate kFirstDay(2040, 1, 1);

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
    void subscribe(const QStringList &names)
    {
        for (auto &c : m_clients)
            c->subscribe(names);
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

// Apart: one 30-minute slot on each day from firstDay + first. Shared day: one-minute slots one after
// another on firstDay from minute `first`.
void book(ovnet::WireClient &desk, qint64 resource, const QDate &firstDay, int first, int count,
          LiveBenchMode mode, Booked *b = nullptr)
{
    const bool apart = mode == LiveBenchMode::Apart;
    for (int i = first; i < first + count; ++i) {
        const QDateTime start = apart ? QDateTime(firstDay.addDays(i), QTime(10, 0))
                                      : QDateTime(firstDay, QTime(0, 0)).addSecs(60LL * i);
        const QDateTime end = start.addSecs(apart ? 30 * 60 : 60);
        const qint64 t = nowNs();
        if (b && apart)
            b->started.insert(bookingName(firstDay, i), t);
        if (b)
            b->starts << t;
        desk.execute(
            QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                           "VALUES (GEN_ID(HOTEL_RESOURCEITEMS, 1), 'bench', %1, '%2', '%3')")
                .arg(resource)
                .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            {});
        if (b)
            b->ends << nowNs();
    }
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

namespace
{
constexpr int kRounds = 10;       // blocks with and without subscribers alternate
constexpr int kSubscribeMs = 100; // the reply comes once the names are registered: a margin only

void subscribeAll(Listeners &listeners, const QStringList &names)
{
    QMetaObject::invokeMethod(
        &listeners, [&] { listeners.subscribe(names); }, Qt::BlockingQueuedConnection);
    QThread::msleep(kSubscribeMs);
}
} // namespace

// Blocks of bookings with the clients subscribed alternate with blocks of as many bookings while
// the same clients want nothing, so the database's growth and the machine's other load fall on both.
LiveBenchResult runLiveBench(BenchFixture &fx, int subscribers, int bookings, LiveBenchMode mode)
{
    LiveBenchResult r;
    const bool apart = mode == LiveBenchMode::Apart;
    try {
        auto desk = fx.login();
        const QDate baselineDay = apart ? kFirstDay : kFirstDay.addYears(10);
        const QDate liveDay = baselineDay;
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
        QThread::msleep(kSubscribeMs);
        double before = benchstats::processCpuUs(fx.serverPid());
        QThread::msleep(1000);
        r.cpuIdleUs = benchstats::processCpuUs(fx.serverPid()) - before;
        r.expected = qint64(subscribers) * bookings; // a client hears of every booking, merged or not

        Booked booked;
        const int perRound = qMax(1, bookings / kRounds);
        for (int done = 0; done < bookings; done += perRound) {
            const int count = qMin(perRound, bookings - done);
            const auto without = [&] {
                subscribeAll(listeners, {});
                const double t0 = benchstats::processCpuUs(fx.serverPid());
                book(*desk, kBaselineResource, baselineDay, done, count, mode);
                r.cpuWithoutUs += benchstats::processCpuUs(fx.serverPid()) - t0;
            };
            const auto with = [&] {
                subscribeAll(listeners, names);
                const double t0 = benchstats::processCpuUs(fx.serverPid());
                book(*desk, kResource, liveDay, done, count, mode, &booked);
                const qint64 expectedSoFar = qint64(subscribers) * (done + count);
                for (int waited = 0; waited < kSettleMs; waited += 5) {
                    if (apart ? listeners.count() >= expectedSoFar
                              : listeners.allHeardAfter(booked.ends.constLast(), subscribers))
                        break;
                    QThread::msleep(5);
                }
                r.cpuWithUs += benchstats::processCpuUs(fx.serverPid()) - t0;
            };
            // Which goes first alternates: whatever the second block of a pair pays, both pay alike.
            if ((done / perRound) % 2 == 0) {
                without();
                with();
            } else {
                with();
                without();
            }
        }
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
        if (latencies.isEmpty() && subscribers > 0)
            throw ovnet::WireError(QStringLiteral("no notification arrived"));
        r.p50Ms = benchstats::percentileNs(latencies, 0.5) / 1e6;
        r.p99Ms = benchstats::percentileNs(latencies, 0.99) / 1e6;
    } catch (const ovnet::WireError &e) {
        r.error = e.message();
    }
    return r;
}
