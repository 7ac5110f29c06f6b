#pragma once

#include "net/WireDataset.h"

#include <ibase.h>
#include <memory>
#include <QByteArray>
#include <QElapsedTimer>

class FbConnection;
class FbStatement;

// A query a client reads in windows as its grid scrolls: the statement stays open on the client's
// attachment in a read-only snapshot of its own, so the count and every window agree. The cursor
// only moves forward; a window before its position runs the statement again.
class ServerCursor
{
public:
    // Throws FbError; kNotWindowable when the statement is no plain query.
    ServerCursor(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params);
    ~ServerCursor();
    ServerCursor(const ServerCursor &) = delete;
    ServerCursor &operator=(const ServerCursor &) = delete;

    qint64 count() const { return m_count; }
    const QList<ovnet::WireColumn> &columns() const { return m_columns; }
    // Rows from `first` on (0-based), each a CBOR array, concatenated, until `max` rows or
    // `maxBytes` bytes; returns how many.
    int rows(qint64 first, int max, qint64 maxBytes, QByteArray &out);
    // The first row at or after `from` whose column equals `value` (or, with `prefix`, whose text
    // starts with it); -1 when none.
    qint64 find(int column, const QVariant &value, bool prefix, bool caseSensitive, qint64 from);
    qint64 idleMs() const { return m_used.elapsed(); }

private:
    void reopen();
    bool moveTo(qint64 position); // false past the end
    bool openAt(qint64 position); // through the OFFSET form; false when there is none
    FbStatement &current() { return m_offsetActive ? *m_offsetStmt : *m_stmt; }
    bool matches(int column, const QVariant &value, bool prefix, Qt::CaseSensitivity cs);

    FbConnection &m_conn;
    isc_tr_handle m_tr = 0;
    std::unique_ptr<FbStatement> m_stmt;
    // The statement with "OFFSET ? ROWS" after its final ORDER BY: the engine skips rows far cheaper
    // than fetching them. Empty when the statement has no such form; made when first needed.
    QString m_offsetSql;
    std::unique_ptr<FbStatement> m_offsetStmt;
    bool m_offsetActive = false;
    bool m_sorts = false; // the plan sorts: running it again costs the sort, so forward rows are fetched
    QList<ovnet::WireParam> m_params;
    QList<ovnet::WireColumn> m_columns;
    qint64 m_count = 0;
    qint64 m_pos = -1; // row in the statement's buffers; -1 before the first
    bool m_atEnd = false;
    bool m_opened = false; // executed
    QElapsedTimer m_used;
};
