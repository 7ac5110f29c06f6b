#include "LiveEvents.h"

#include "FbConnection.h"
#include "FbError.h"
#include "ServerConfig.h"

#include <algorithm>
#include <QtEndian>

namespace
{
// A delivery renews its whole request, and the engine looks each name up among all registered ones:
// one name a request renews only what was announced.
constexpr int kNamesPerRequest = 1;
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);
constexpr char kEventBlockVersion = 1; // EPB_version1, which the headers do not define

// Event parameter block: version, then per name its length, the name and a little-endian count.
QByteArray eventBlock(const QStringList &names, const QHash<QString, quint32> &counts)
{
    QByteArray block(1, kEventBlockVersion);
    for (const QString &name : names) {
        const QByteArray bytes = name.toUtf8();
        block.append(char(bytes.size()));
        block.append(bytes);
        char count[4];
        qToLittleEndian(counts.value(name), count);
        block.append(count, 4);
    }
    return block;
}

QHash<QString, quint32> countsOf(const QByteArray &block)
{
    QHash<QString, quint32> out;
    qsizetype at = 1;
    while (at < block.size()) {
        const int len = quint8(block.at(at++));
        if (at + len + 4 > block.size())
            break;
        const QString name = QString::fromUtf8(block.constData() + at, len);
        at += len;
        out.insert(name, qFromLittleEndian<quint32>(block.constData() + at));
        at += 4;
    }
    return out;
}
} // namespace

LiveEvents::LiveEvents(const ServerConfig &config, Fired fired) : m_config(config), m_fired(std::move(fired))
{
}

LiveEvents::~LiveEvents()
{
    stop();
}

void LiveEvents::start()
{
    m_thread = std::thread([this] { run(); });
}

void LiveEvents::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_registeredWake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

quint64 LiveEvents::setNames(const QSet<QString> &names)
{
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        m_wanted = names;
        m_changed = true;
        generation = ++m_generation;
    }
    m_wake.notify_all();
    return generation;
}

quint64 LiveEvents::generation() const
{
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

bool LiveEvents::waitRegistered(quint64 generation, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_registeredWake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_stop || m_registered >= generation; });
}

// In place when every request has had its first answer, which sets the counts later ones are
// compared with.
bool LiveEvents::markRegistered(quint64 generation)
{
    if (!std::all_of(m_requests.cbegin(), m_requests.cend(), [](const auto &r) { return r->primed; }))
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_registered = qMax(m_registered, generation);
    }
    m_registeredWake.notify_all();
    return true;
}

QSet<QString> LiveEvents::tablesWithEvents(FbConnection &conn)
{
    conn.begin(FbConnection::Access::ReadOnly);
    // The trigger is named after what the desks call the table ("OV_LIVE_<name>"): a view's rows
    // post from the table under it.
    const auto rows = conn.rows(QStringLiteral("SELECT DISTINCT TRIM(SUBSTRING(RDB$TRIGGER_NAME FROM 9)) "
                                               "FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH "
                                               "'OV_LIVE_'"));
    conn.commit();
    QSet<QString> out;
    for (const QVariantList &row : rows)
        out.insert(row.value(0).toString());
    return out;
}

// Called by the engine on its own thread: keep the counts and wake the listener.
void LiveEvents::onDelivery(void *request, ISC_USHORT length, const ISC_UCHAR *updated)
{
    auto *r = static_cast<Request *>(request);
    {
        const std::lock_guard lock(r->owner->m_mutex);
        if (updated && length > 0)
            r->result = QByteArray(reinterpret_cast<const char *>(updated), length);
        r->delivered = true;
        r->owner->m_anyDelivered = true;
    }
    r->owner->m_wake.notify_all();
}

void LiveEvents::run()
{
    for (;;) {
        try {
            FbConnection conn;
            conn.attach(m_config.database, m_config.dbUser, m_config.dbPassword);
            serve(conn);
            conn.detach(); // cancels what is still queued before the requests go
            m_requests.clear();
            return;
        } catch (const FbError &e) {
            qCritical("orvanta-server: live updates: %s", qPrintable(e.message()));
            m_requests.clear();
            std::unique_lock lock(m_mutex);
            m_changed = true; // everything is queued afresh on the next attachment
            if (m_wake.wait_for(lock, kRetryAfterFailure, [this] { return m_stop; }))
                return;
        }
    }
}

// A delivered request rests a moment before it is queued again: bookings committed meanwhile come
// as one answer when it is (the engine answers at once for counts past the ones we know) instead of
// a delivery and a new registration each.
void LiveEvents::serve(FbConnection &conn)
{
    using Clock = std::chrono::steady_clock;
    std::list<Request *> resting;
    Clock::time_point wakeUp = Clock::time_point::max();
    quint64 generation = 0; // of the names last queued
    quint64 registered = 0; // the generation known to be in place
    for (;;) {
        QSet<QString> wanted;
        bool changed = false;
        std::list<Request *> delivered;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, wakeUp, [this] { return m_stop || m_changed || m_anyDelivered; });
            if (m_stop)
                return;
            wanted = m_wanted;
            if (m_changed)
                generation = m_generation;
            changed = std::exchange(m_changed, false);
            m_anyDelivered = false;
            for (auto &r : m_requests)
                if (std::exchange(r->delivered, false))
                    delivered.push_back(r.get());
        }
        QStringList fired;
        for (Request *r : delivered)
            collect(*r, wanted, &fired);
        if (!fired.isEmpty())
            m_fired(fired);
        if (resting.empty() && !delivered.empty())
            wakeUp = Clock::now() + std::chrono::milliseconds(m_config.liveRestMs);
        resting.splice(resting.end(), delivered);
        if (Clock::now() >= wakeUp) {
            for (Request *r : resting) {
                // A name no longer registered forgets its count: when it is wanted again, what
                // was committed meanwhile is not news to the new subscriber.
                r->names.removeIf([&](const QString &n) {
                    const bool gone = !wanted.contains(n);
                    if (gone)
                        m_counts.remove(n);
                    return gone;
                });
                if (!r->names.isEmpty())
                    queue(conn, *r);
            }
            resting.clear();
            wakeUp = Clock::time_point::max();
            // Only a rested request can have lost all its names, and it is queued no more.
            m_requests.remove_if([](const auto &r) { return r->names.isEmpty(); });
        }
        if (changed)
            queueNew(conn, wanted);
        if (generation > registered && markRegistered(generation))
            registered = generation;
    }
}

// A delivered request: names whose count grew were posted; the ones no longer wanted are dropped.
// The engine answers a request at once with counts of its own for names it had not counted for this
// attachment: that first answer only sets their counts. A name counted before is compared as ever,
// as the engine does not answer at once when its count is what the request says.
void LiveEvents::collect(Request &request, const QSet<QString> &wanted, QStringList *fired)
{
    const auto counts = countsOf(request.result);
    const bool first = !std::exchange(request.primed, true);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const auto known = m_counts.constFind(it.key());
        const bool baseline = first && known == m_counts.cend();
        const quint32 before = known == m_counts.cend() ? 0 : *known;
        if (!baseline && it.value() > before && wanted.contains(it.key()))
            fired->append(it.key());
        m_counts.insert(it.key(), it.value());
    }
}

void LiveEvents::queue(FbConnection &conn, Request &request)
{
    request.buffer = eventBlock(request.names, m_counts);
    request.result = QByteArray(request.buffer.size(), '\0');
    ISC_STATUS_ARRAY status;
    isc_que_events(status, conn.db(), &request.id, short(request.buffer.size()),
                   reinterpret_cast<const ISC_UCHAR *>(request.buffer.constData()), &LiveEvents::onDelivery,
                   &request);
    FbError::check(status);
}

// Names wanted that no queued request covers get requests of their own.
void LiveEvents::queueNew(FbConnection &conn, const QSet<QString> &wanted)
{
    QSet<QString> covered;
    for (const auto &r : m_requests)
        for (const QString &n : r->names)
            covered.insert(n);
    QStringList fresh;
    for (const QString &n : wanted)
        if (!covered.contains(n))
            fresh << n;
    for (qsizetype i = 0; i < fresh.size(); i += kNamesPerRequest) {
        auto r = std::make_unique<Request>();
        r->owner = this;
        r->names = fresh.mid(i, kNamesPerRequest);
        queue(conn, *r);
        m_requests.push_back(std::move(r));
    }
}
