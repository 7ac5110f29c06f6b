#include "LiveBench.h"

#include "BenchFixture.h"
#include "BenchStats.h"
#include "LiveEventNames.h"
#include "WireClient.h"
#include "WireError.h"
#include "WireProtocol.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <QHash>
#include <QThread>
#include <vector>

namespace
{
constexpr qint64 kResource = 1;  // a demo resource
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

// The subscribers' side: their clients live in this object's thread and note when each name came.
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
            connect(c.get(), &ovnet::WireClient::notified, this, [this](const QStringList &heard) {
                const qint64 t = nowNs();
                const std::lock_guard lock(m_mutex);
                for (const QString &n : heard)
                    m_arrivals[n] << t;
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

private:
    std::vector<std::unique_ptr<ovnet::WireClient>> m_clients;
    std::mutex m_mutex;
    QHash<QString, QList<qint64>> m_arrivals;
    std::atomic<qint64> m_count{0};
};

// Books one 30-minute slot on each of `count` days from firstDay; the start of each booking by name.
QHash<QString, qint64> book(ovnet::WireClient &desk, const QDate &firstDay, int count)
{
    QHash<QString, qint64> started;
    for (int i = 0; i < count; ++i) {
        const QDate day = firstDay.addDays(i);
        started.insert(bookingName(firstDay, i), nowNs());
        desk.execute(
            QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                           "VALUES (GEN_ID(HOTEL_RESOURCEITEMS, 1), 'bench', %1, '%2 10:00:00', "
                           "'%2 10:30:00')")
                .arg(kResource)
                .arg(day.toString(Qt::ISODate)),
            {});
    }
    return started;
}
} // namespace

LiveBenchResult runLiveBench(BenchFixture &fx, int subscribers, int bookings)
{
    LiveBenchResult r;
    try {
        auto desk = fx.login();
        double before = benchstats::processCpuUs(fx.serverPid());
        book(*desk, kBaselineFirstDay, bookings);
        r.cpuWithoutUs = benchstats::processCpuUs(fx.serverPid()) - before;

        QStringList names;
        for (int i = 0; i < bookings; ++i)
            names << bookingName(kLiveFirstDay, i);
        QThread thread;
        Listeners listeners;
        listeners.moveToThread(&thread);
        thread.start();
        const QString token = desk->token();
        QMetaObject::invokeMethod(
            &listeners, [&] { listeners.open(fx.port(), token, subscribers, names); },
            Qt::BlockingQueuedConnection);
        QThread::msleep(500); // the server's listener has queued the new names
        r.expected = qint64(subscribers) * bookings;
        before = benchstats::processCpuUs(fx.serverPid());
        const QHash<QString, qint64> started = book(*desk, kLiveFirstDay, bookings);
        for (int waited = 0; listeners.count() < r.expected && waited < kSettleMs; waited += 10)
            QThread::msleep(10);
        r.cpuWithUs = benchstats::processCpuUs(fx.serverPid()) - before;
        QMetaObject::invokeMethod(
            &listeners, [&] { listeners.close(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();

        QList<qint64> latencies;
        const auto arrivals = listeners.arrivals();
        for (auto it = arrivals.cbegin(); it != arrivals.cend(); ++it)
            for (qint64 t : it.value())
                latencies << t - started.value(it.key());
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
