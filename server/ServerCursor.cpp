#include "ServerCursor.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbStatement.h"
#include "net/WireProtocol.h"

#include <QBuffer>
#include <QCborStreamWriter>

namespace
{
void startSnapshot(FbConnection &conn, isc_tr_handle &tr)
{
    static const char readOnlySnapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency,
                                            isc_tpb_nowait};
    ISC_STATUS_ARRAY st;
    if (isc_start_transaction(st, &tr, 1, conn.db(), short(sizeof readOnlySnapshot), readOnlySnapshot)) {
        tr = 0;
        throw FbError::fromEngine(st);
    }
}
} // namespace

ServerCursor::ServerCursor(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params)
    : m_conn(conn), m_params(params)
{
    startSnapshot(conn, m_tr);
    try {
        FbConnection::Loan loan(conn, m_tr);
        m_stmt = std::make_unique<FbStatement>(conn, sql);
        if (m_stmt->type() != isc_info_sql_stmt_select || !m_stmt->returnsRows())
            throw FbError(ovnet::kNotWindowable);
        m_columns = m_stmt->columns();
        // The line break keeps a trailing comment of the statement from swallowing the parenthesis.
        FbStatement counter(conn, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(sql));
        counter.bind(params);
        counter.execute();
        if (counter.fetch())
            m_count = counter.value(0).toLongLong();
        counter.closeCursor();
        m_stmt->bind(params);
        m_stmt->execute();
    } catch (...) {
        m_stmt.reset();
        ISC_STATUS_ARRAY st;
        if (m_tr)
            isc_rollback_transaction(st, &m_tr);
        throw;
    }
    m_used.start();
}

ServerCursor::~ServerCursor()
{
    m_stmt.reset();
    ISC_STATUS_ARRAY st;
    if (m_tr && isc_rollback_transaction(st, &m_tr))
        m_tr = 0;
}

void ServerCursor::reopen()
{
    m_stmt->closeCursor();
    m_stmt->bind(m_params);
    m_stmt->execute();
    m_pos = -1;
    m_atEnd = false;
}

bool ServerCursor::moveTo(qint64 position)
{
    if (position < 0 || position >= m_count)
        return false;
    if (position < m_pos || m_atEnd)
        reopen();
    while (m_pos < position) {
        if (!m_stmt->fetch()) {
            m_atEnd = true;
            return false;
        }
        ++m_pos;
    }
    return true;
}

int ServerCursor::rows(qint64 first, int max, qint64 maxBytes, QByteArray &out)
{
    FbConnection::Loan loan(m_conn, m_tr);
    m_used.start();
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QCborStreamWriter w(&buffer);
    int n = 0;
    for (; n < max && moveTo(first + n) && out.size() < maxBytes; ++n) {
        w.startArray(quint64(m_columns.size()));
        for (int i = 0; i < m_columns.size(); ++i)
            m_stmt->writeValue(i, w);
        w.endArray();
    }
    return n;
}

bool ServerCursor::matches(int column, const QVariant &value, bool prefix)
{
    const QVariant v = m_stmt->value(column);
    if (v.isNull())
        return value.isNull();
    if (prefix)
        return v.toString().startsWith(value.toString(), Qt::CaseInsensitive);
    bool numeric = false, given = false;
    const double a = v.toDouble(&numeric);
    const double b = value.toDouble(&given);
    if (numeric && given)
        return a == b;
    return v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
}

qint64 ServerCursor::find(int column, const QVariant &value, bool prefix, qint64 from)
{
    if (column < 0 || column >= m_columns.size())
        throw FbError(QStringLiteral("No column %1 in the cursor").arg(column));
    FbConnection::Loan loan(m_conn, m_tr);
    m_used.start();
    for (qint64 p = qMax<qint64>(0, from); moveTo(p); ++p)
        if (matches(column, value, prefix))
            return p;
    return -1;
}
