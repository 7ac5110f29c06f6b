#include "LiveHub.h"

#include "net/LiveEventNames.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "ServerConfig.h"

#include <QCborArray>
#include <QCborMap>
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

bool LiveHub::subscribe(QObject *receiver, const QStringList &names, Deliver deliver)
{
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (!withinBudget(receiver, names))
            return false;
        generation = replaceNames(receiver, names, std::move(deliver));
    }
    if (generation > 0)
        m_events->waitRegistered(generation, kRegisterWaitMs);
    return true;
}

// Every distinct name is one registration with the engine, which compares each name it announces with
// all of them: their number across connections is bounded, names shared by desks counted once.
bool LiveHub::withinBudget(QObject *receiver, const QStringList &names) const
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    qsizetype total = m_subscribersOf.size();
    for (const QString &n : wanted)
        if (!m_subscribersOf.contains(n))
            ++total;
    // What this receiver alone holds now goes when its set is replaced.
    const auto own = m_subscribers.constFind(receiver);
    if (own != m_subscribers.cend())
        for (const QString &n : own->names)
            if (!wanted.contains(n) && m_subscribersOf.value(n).size() == 1)
                --total;
    return total <= m_config.liveMaxNames;
}

// The listener's generation the subscriber waits for (0: nothing to wait for).
quint64 LiveHub::replaceNames(QObject *receiver, const QStringList &names, Deliver deliver)
{
    QSet<QString> wanted(names.cbegin(), names.cend());
    auto it = m_subscribers.find(receiver);
    if (it == m_subscribers.end()) {
        if (wanted.isEmpty())
            return 0;
        it = m_subscribers.insert(receiver, Subscriber{{}, std::move(deliver)});
    }
    // Only the difference is counted: a window's new day changes two names, not the whole set.
    const QSet<QString> gone = QSet<QString>(it->names).subtract(wanted);
    const QSet<QString> added = QSet<QString>(wanted).subtract(it->names);
    it->names = std::move(wanted);
    if (it->names.isEmpty())
        m_subscribers.erase(it);
    const bool dropped = countNames(receiver, gone, -1);
    const bool changed = countNames(receiver, added, +1) || dropped;
    if (!m_events || (!changed && added.isEmpty()))
        return 0;
    if (!changed) // wanted by others already, perhaps still being registered
        return m_events->generation();
    return publishNames();
}

void LiveHub::unsubscribe(QObject *receiver)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_subscribers.constFind(receiver);
    if (it == m_subscribers.cend())
        return;
    const QSet<QString> names = it->names;
    m_subscribers.erase(it);
    if (countNames(receiver, names, -1) && m_events)
        publishNames();
}

quint64 LiveHub::publishNames()
{
    return m_events->setNames(QSet<QString>(m_subscribersOf.keyBegin(), m_subscribersOf.keyEnd()));
}

// True when a name came into the set wanted from the database or left it.
bool LiveHub::countNames(QObject *receiver, const QSet<QString> &names, int step)
{
    bool changed = false;
    for (const QString &n : names) {
        QList<QObject *> &who = m_subscribersOf[n];
        if (step > 0) {
            changed |= who.isEmpty();
            who.append(receiver);
        } else {
            who.removeOne(receiver);
            if (who.isEmpty()) {
                m_subscribersOf.remove(n);
                changed = true;
            }
        }
    }
    return changed;
}

QByteArray LiveHub::noteFrame(const QStringList &names, int compressionLevel)
{
    QCborMap note;
    note.insert(ovnet::key::note, QCborArray::fromStringList(names));
    return ovnet::WireFrame::pack(note.toCborValue().toCbor(), compressionLevel);
}

void LiveHub::onFired(const QStringList &names)
{
    for (const QString &n : names)
        m_pending.insert(n);
    if (m_flushTimer->isActive())
        return;
    const qint64 wait = m_lastFlush + kBatchMs - m_clock.elapsed();
    m_flushTimer->start(int(qMax<qint64>(wait, kGatherMs)));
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
    QHash<QObject *, QStringList> heard;
    for (const QString &n : std::as_const(ready))
        for (QObject *receiver : m_subscribersOf.value(n))
            heard[receiver] << n;
    // Desks showing the same days hear the same names: one frame serves them all.
    QHash<QStringList, QByteArray> frames;
    for (auto it = heard.begin(); it != heard.end(); ++it) {
        it->sort();
        auto frame = frames.constFind(*it);
        if (frame == frames.cend())
            frame = frames.insert(*it, noteFrame(*it, m_config.compressionLevel));
        // Queued to the receiver's thread; a receiver that goes away unsubscribes first, and its
        // pending calls go with it.
        QMetaObject::invokeMethod(
            it.key(), [deliver = m_subscribers.value(it.key()).deliver, bytes = *frame] { deliver(bytes); },
            Qt::QueuedConnection);
    }
}
