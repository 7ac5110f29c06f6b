/*
 * Counts one connection's cursors in m_cursors and the whole server's in the shared atomic s_open.
 * Each cursor added raises s_open, and each removal goes through erase, which lowers it, so the
 * two counts stay in step.
 */
#include "CursorRegistry.h"

#include "FbError.h"
#include "net/WireProtocol.h"

std::atomic<int> CursorRegistry::s_open{0};

qint64 CursorRegistry::open(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params,
                            int perServer)
{
    closeIdle();
    // At kPerConnection (4) cursors, the lowest id, the oldest, is closed to make room.
    if (int(m_cursors.size()) >= kPerConnection)
        erase(m_cursors.begin());
    // Taken before the work, so concurrent connections never pass the bound together.
    if (s_open.fetch_add(1) >= perServer) {
        s_open.fetch_sub(1);
        throw FbError(ovnet::kTooManyCursors);
    }
    try {
        auto cursor = std::make_unique<ServerCursor>(conn, sql, params);
        const qint64 id = m_nextId++;
        m_cursors.emplace(id, std::move(cursor));
        return id;
    } catch (...) {
        s_open.fetch_sub(1);
        throw;
    }
}

ServerCursor &CursorRegistry::get(qint64 id)
{
    const auto it = m_cursors.find(id);
    if (it == m_cursors.end())
        throw FbError(ovnet::kNoCursor);
    return *it->second;
}

void CursorRegistry::erase(std::map<qint64, std::unique_ptr<ServerCursor>>::iterator it)
{
    m_cursors.erase(it);
    s_open.fetch_sub(1);
}

void CursorRegistry::close(qint64 id)
{
    const auto it = m_cursors.find(id);
    if (it != m_cursors.end())
        erase(it);
}

// An idle cursor's snapshot holds back the engine's garbage collection.
void CursorRegistry::closeIdle()
{
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        // next is taken before erase, since erasing invalidates it.
        auto next = std::next(it);
        if (it->second->idleMs() > kIdleMs)
            erase(it);
        it = next;
    }
}

void CursorRegistry::clear()
{
    while (!m_cursors.empty())
        erase(m_cursors.begin());
}
