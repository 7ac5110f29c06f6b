#pragma once

#include <atomic>
#include <QtGlobal>

// The bytes all connections may hold at once in requests being read and replies waiting to go out
// (max_memory_mb). A frame is reserved whole when its length arrives and read only once that fits;
// waiting replies are counted as they are; a request that arrives while the budget is spent is
// answered "server busy" instead of being run.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 limitBytes) : m_limit(limitBytes) {}

    bool tryReserve(qint64 bytes);
    void release(qint64 bytes) { m_used.fetch_sub(bytes); }
    void adjust(qint64 delta) { m_used.fetch_add(delta); } // counted whether it fits or not
    // Spent by what others hold: `own` is what the asking connection holds itself.
    bool spentBesides(qint64 own) const { return m_used.load() - own >= m_limit; }
    qint64 used() const { return m_used.load(); }
    qint64 limit() const { return m_limit; }
    void setLimit(qint64 bytes) { m_limit.store(bytes); } // a reload; what is held stays held

    // A quarter of the machine's memory, at least 256 MB and at most 4 GB.
    static int defaultLimitMb();

private:
    std::atomic<qint64> m_limit;
    std::atomic<qint64> m_used{0};
};
