#include "MemoryBudget.h"

#include <unistd.h>

bool MemoryBudget::tryReserve(qint64 bytes)
{
    qint64 used = m_used.load();
    do {
        // One request alone always fits, so a frame larger than the budget is not refused forever.
        if (used > 0 && used + bytes > m_limit)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

int MemoryBudget::defaultLimitMb()
{
    const qint64 pages = sysconf(_SC_PHYS_PAGES);
    const qint64 pageSize = sysconf(_SC_PAGESIZE);
    const qint64 mb = pages > 0 && pageSize > 0 ? pages * pageSize / (1024 * 1024) : 1024;
    return int(qBound(qint64(256), mb / 4, qint64(4096)));
}
