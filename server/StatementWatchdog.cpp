/*
 * Keeps a locked map of watched requests, each with its database handle, client socket and
 * deadline. One thread checks the map every 100 ms and cancels entries that are past their
 * deadline or whose socket reports a hang-up. Watch adds an entry when constructed and removes it
 * when destroyed, and reason() tells the request why it was cancelled, if it was.
 */
#include "StatementWatchdog.h"

#include <poll.h>
#include <sys/socket.h>

using Clock = std::chrono::steady_clock;

// m_thread is declared last, so every other member is ready before run() starts.
StatementWatchdog::StatementWatchdog(int timeoutMs) : m_timeoutMs(timeoutMs), m_thread([this] { run(); }) {}

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

StatementWatchdog::Watch::Watch(StatementWatchdog &dog, isc_db_handle *db, int fd)
    : m_dog(dog), m_id(dog.add(db, fd))
{
}

StatementWatchdog::Watch::~Watch()
{
    m_dog.remove(m_id);
}

StatementWatchdog::Reason StatementWatchdog::Watch::reason() const
{
    std::lock_guard lock(m_dog.m_mutex);
    const auto it = m_dog.m_entries.find(m_id);
    return it == m_dog.m_entries.end() ? Reason::None : it->second.reason;
}

int StatementWatchdog::add(isc_db_handle *db, int fd)
{
    std::lock_guard lock(m_mutex);
    const int id = m_nextId++;
    // The deadline is fixed here, so a later setTimeoutMs leaves it as it is; while the timeout is
    // zero, run() checks no deadline at all.
    Entry &e = m_entries[id] = Entry{db, fd, Clock::now() + std::chrono::milliseconds(m_timeoutMs)};
    if (m_stopping)
        e.reason = Reason::Shutdown; // no cancel needed: nothing runs yet, the caller checks reason()
    return id;
}

void StatementWatchdog::remove(int id)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(id);
}

bool StatementWatchdog::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void StatementWatchdog::cancelAll()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (auto &[id, e] : m_entries)
        cancel(e, Reason::Shutdown);
}

void StatementWatchdog::cancel(Entry &e, Reason why)
{
    // Only the first reason is kept, and only one cancel is sent per entry.
    if (e.reason != Reason::None)
        return;
    e.reason = why;
    ISC_STATUS_ARRAY st;
    fb_cancel_operation(st, e.db, fb_cancel_raise);
}

bool StatementWatchdog::peerGone(int fd)
{
    // A zero poll timeout only looks and never waits; POLLRDHUP reports a peer that shut its side.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

void StatementWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        // Only the destructor wakes this early; otherwise a pass runs every 100 ms.
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        const auto now = Clock::now();
        for (auto &[id, e] : m_entries) {
            if (m_timeoutMs > 0 && now > e.deadline)
                cancel(e, Reason::TimedOut);
            else if (e.fd >= 0 && peerGone(e.fd))
                cancel(e, Reason::ClientGone);
        }
    }
}
