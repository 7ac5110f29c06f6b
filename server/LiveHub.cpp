#include "LiveHub.h"

#include "LiveEventNames.h"

#include <QRegularExpression>
#include <QTimer>

LiveHub::LiveHub(const ServerConfig &config, QObject *parent) : QObject(parent), m_config(config)
{
    m_clock.start();
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &QTimer::timeout, this, &LiveHub::flush);
}

LiveHub::~LiveHub()
{
    stop();
}

void LiveHub::start(FbConnection &catalogue)
{
    m_tables = LiveEvents::tablesWithEvents(catalogue);
    m_events = std::make_unique<LiveEvents>(m_config, [this](const QStringList &names) {
        QMetaObject::invokeMethod(
            this, [this, names] { onFired(names); }, Qt::QueuedConnection);
    });
    m_events->start();
}

void LiveHub::stop()
{
    if (m_events)
        m_events->stop();
    m_events.reset();
}

bool LiveHub::acceptable(const QString &name) const
{
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9_]+(:[0-9]{1,19}){0,2}$"));
    return name.size() <= ovnet::live::kMaxNameBytes && shape.match(name).hasMatch() &&
           m_tables.contains(ovnet::live::tableOf(name));
}

void LiveHub::subscribe(QObject *receiver, const QStringList &names, Deliver deliver)
{
    const std::lock_guard lock(m_mutex);
    if (names.isEmpty())
        m_subscribers.remove(receiver);
    else
        m_subscribers.insert(receiver,
                             Subscriber{QSet<QString>(names.cbegin(), names.cend()), std::move(deliver)});
    publishNames();
}

void LiveHub::unsubscribe(QObject *receiver)
{
    const std::lock_guard lock(m_mutex);
    if (m_subscribers.remove(receiver))
        publishNames();
}

void LiveHub::publishNames()
{
    QSet<QString> all;
    for (const Subscriber &s : std::as_const(m_subscribers))
        all.unite(s.names);
    if (m_events)
        m_events->setNames(all);
}

void LiveHub::onFired(const QStringList &names)
{
    for (const QString &n : names)
        m_pending.insert(n);
    if (m_flushTimer->isActive())
        return;
    const qint64 wait = m_lastFlush + kBatchMs - m_clock.elapsed();
    if (wait > 0)
        m_flushTimer->start(int(wait));
    else
        flush();
}

// What has been quiet for an interval goes out now; the rest when its interval ends.
void LiveHub::flush()
{
    const qint64 now = m_clock.elapsed();
    m_lastFlush = now;
    QSet<QString> ready;
    qint64 nextDue = -1;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const auto last = m_lastSent.constFind(*it);
        const qint64 due = last == m_lastSent.cend() ? now : *last + kCoalesceMs;
        if (due <= now) {
            ready.insert(*it);
            m_lastSent.insert(*it, now);
            it = m_pending.erase(it);
        } else {
            nextDue = nextDue < 0 ? due : qMin(nextDue, due);
            ++it;
        }
    }
    // Names quiet for long are forgotten, so the table stays as small as the busy set.
    m_lastSent.removeIf([now](const auto &it) { return now - it.value() > 10 * kCoalesceMs; });
    if (nextDue >= 0)
        m_flushTimer->start(int(qMax<qint64>(nextDue - now, kBatchMs)));
    if (ready.isEmpty())
        return;
    const std::lock_guard lock(m_mutex);
    for (auto it = m_subscribers.cbegin(); it != m_subscribers.cend(); ++it) {
        QStringList mine;
        for (const QString &n : std::as_const(ready))
            if (it->names.contains(n))
                mine << n;
        if (mine.isEmpty())
            continue;
        mine.sort();
        // Queued to the receiver's thread; a receiver that goes away unsubscribes first, and its
        // pending calls go with it.
        QMetaObject::invokeMethod(
            it.key(), [deliver = it->deliver, mine] { deliver(mine); }, Qt::QueuedConnection);
    }
}
