#pragma once

#include "ServerCursor.h"

#include <atomic>
#include <map>
#include <memory>

// The open cursors of one connection, under a bound of its own and one shared by the whole server:
// a connection's oldest cursor closes for its newest; when the server's are all taken, opening is
// refused and nothing else suffers.
class CursorRegistry
{
public:
    static constexpr int kPerConnection = 4;
    static constexpr qint64 kIdleMs = 10 * 60 * 1000;

    CursorRegistry() = default;
    ~CursorRegistry() { clear(); }
    CursorRegistry(const CursorRegistry &) = delete;
    CursorRegistry &operator=(const CursorRegistry &) = delete;

    // Throws FbError (kTooManyCursors, or the statement's own error).
    qint64 open(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params, int perServer);
    ServerCursor &get(qint64 id); // throws FbError kNoCursor
    void close(qint64 id);
    void closeIdle();
    void clear(); // before the attachment goes
    static int openOnServer() { return s_open.load(); }

private:
    void erase(std::map<qint64, std::unique_ptr<ServerCursor>>::iterator it);

    std::map<qint64, std::unique_ptr<ServerCursor>> m_cursors; // by id, oldest first
    qint64 m_nextId = 1;
    static std::atomic<int> s_open;
};
