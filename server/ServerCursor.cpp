/*
 * Keeps a windowed query open for a client's grid in its own read-only snapshot transaction,
 * counting its rows once and then serving windows and searches from that snapshot. The constructor
 * prepares the statement, counts through a COUNT(*) wrapper with any final ORDER BY stripped, and
 * records an OFFSET variant when the statement allows one. moveTo chooses for each request whether
 * to fetch forward, rerun the plain statement or jump through the OFFSET variant; rows and find
 * both go through it and read from whichever statement is current.
 */
#include "ServerCursor.h"

#include "FbConnection.h"
#include "FbError.h"
#include "FbStatement.h"
#include "net/SqlPlaceholders.h"
#include "net/WireProtocol.h"

#include <QBuffer>
#include <QCborStreamWriter>

namespace
{
void startSnapshot(FbConnection &conn, isc_tr_handle &tr)
{
    // Read with concurrency isolation gives a read-only snapshot, and nowait makes a lock conflict
    // fail at once; on failure the handle is zeroed so nothing rolls back a transaction that never
    // started.
    static const char readOnlySnapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency,
                                            isc_tpb_nowait};
    ISC_STATUS_ARRAY st;
    if (isc_start_transaction(st, &tr, 1, conn.db(), short(sizeof readOnlySnapshot), readOnlySnapshot)) {
        tr = 0;
        throw FbError::fromEngine(st);
    }
}

// Where the statement's final ORDER BY starts, when nothing after it limits the rows or holds a
// parameter and no FIRST or SKIP limits them before it; -1 otherwise.
qsizetype finalOrder(const QString &sql)
{
    struct Word {
        qsizetype at;
        QString text;
    };
    QList<Word> words; // at depth 0, upper case
    // Tracking depth means an ORDER BY, FIRST or ROWS inside parentheses never counts, and the
    // loop below keeps the last top-level ORDER BY.
    int depth = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const qsizetype past = SqlPlaceholders::skipInert(sql, i);
        if (past != i) {
            i = past;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype end = i;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_') ||
                                        sql[end] == QLatin1Char('$')))
                ++end;
            if (depth == 0)
                words.append({i, sql.mid(i, end - i).toUpper()});
            i = end;
            continue;
        }
        ++i;
    }
    qsizetype order = -1;
    for (qsizetype w = 0; w + 1 < words.size(); ++w)
        if (words[w].text == QLatin1String("ORDER") && words[w + 1].text == QLatin1String("BY"))
            order = w;
    if (order < 0)
        return -1;
    for (qsizetype w = order + 2; w < words.size(); ++w)
        if (words[w].text == QLatin1String("ROWS") || words[w].text == QLatin1String("OFFSET") ||
            words[w].text == QLatin1String("FETCH"))
            return -1;
    // words[1] is the word after the leading verb, so "SELECT FIRST 10 ..." returns -1.
    if (words.size() > 1 &&
        (words[1].text == QLatin1String("FIRST") || words[1].text == QLatin1String("SKIP")))
        return -1;
    // A '?' after ORDER BY rules the form out because stripping the ORDER BY for the count would
    // drop a placeholder while the same parameter list is still bound to it.
    const QString tail = sql.mid(words[order].at);
    for (qsizetype i = 0; i < tail.size();) {
        const qsizetype past = SqlPlaceholders::skipInert(tail, i);
        if (past == i && tail[i] == QLatin1Char('?'))
            return -1;
        i = past == i ? i + 1 : past;
    }
    return words[order].at;
}

// The statement without its final ORDER BY, which a count does not need and the engine would still
// follow (an index walk or a sort of every row).
QString withoutFinalOrder(const QString &sql)
{
    const qsizetype order = finalOrder(sql);
    return order < 0 ? sql : sql.left(order);
}

qint64 countRows(FbConnection &conn, const QString &sql, const QList<ovnet::WireParam> &params)
{
    // The line break keeps a trailing comment of the statement from swallowing the parenthesis.
    const QString lean = withoutFinalOrder(sql);
    std::unique_ptr<FbStatement> counter;
    try {
        counter =
            std::make_unique<FbStatement>(conn, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(lean));
    } catch (const FbError &) {
        if (lean == sql)
            throw;
        counter =
            std::make_unique<FbStatement>(conn, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(sql));
    }
    counter->bind(params);
    counter->execute();
    const qint64 n = counter->fetch() ? counter->value(0).toLongLong() : 0;
    counter->closeCursor();
    return n;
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
        m_sorts = m_stmt->plan().contains(QLatin1String("SORT"));
        if (finalOrder(sql) >= 0) // the line break ends a trailing comment
            m_offsetSql = sql + QStringLiteral("\nOFFSET ? ROWS");
        m_count = countRows(conn, sql, params);
        // Run on the first window: a query that turns out small is answered whole without it.
    } catch (...) {
        // The statement is released before its transaction is rolled back, the same order as in
        // the destructor, and the caller gets the error with no cursor built.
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
    m_offsetStmt.reset();
    m_stmt.reset();
    ISC_STATUS_ARRAY st;
    if (m_tr && isc_rollback_transaction(st, &m_tr))
        m_tr = 0;
}

void ServerCursor::reopen()
{
    // Whatever statement was reading is closed and the plain one becomes current again, rerun from
    // the start with the original parameters; m_pos -1 means the next fetch returns row 0.
    current().closeCursor();
    m_offsetActive = false;
    m_stmt->bind(m_params);
    m_stmt->execute();
    m_pos = -1;
    m_atEnd = false;
    m_opened = true;
}

bool ServerCursor::openAt(qint64 position)
{
    if (m_offsetSql.isEmpty())
        return false;
    if (!m_offsetStmt) {
        try {
            m_offsetStmt = std::make_unique<FbStatement>(m_conn, m_offsetSql);
        } catch (const FbError &) { // a form the engine does not take: rows are fetched instead
            // Clearing the text makes every later openAt return false at once instead of trying to
            // prepare it again.
            m_offsetSql.clear();
            return false;
        }
    }
    current().closeCursor();
    QList<ovnet::WireParam> params = m_params;
    // The offset parameter goes last because its '?' is the last one in m_offsetSql, after every
    // placeholder of the statement.
    params << ovnet::WireParam{QStringLiteral("OFFSET"), ovnet::FieldType::Integer, position, 0};
    m_offsetStmt->bind(params);
    m_offsetStmt->execute();
    m_offsetActive = true;
    m_pos = position - 1;
    m_atEnd = false;
    m_opened = true;
    return true;
}

bool ServerCursor::moveTo(qint64 position)
{
    // Rows a fetch can reach cheaply are fetched; further on, or behind, the engine skips to the row.
    constexpr qint64 kNear = 4096;
    if (position < 0 || position >= m_count)
        return false;
    // Moving forward needs an open cursor that has not reached its end and is not already past the
    // target; when m_pos equals position, no fetch happens and the current row is reused.
    const bool ahead = m_opened && !m_atEnd && position >= m_pos;
    const bool far = position - m_pos > kNear;
    // Behind the target, or more than 4096 rows short of it on an unsorted plan, the cursor is
    // repositioned: targets within the first 4096 rows rerun the plain statement, and later ones
    // try OFFSET first. At row 100, a request for row 50 reruns and fetches 51 rows; a request for
    // row 20000 jumps by OFFSET unless the plan sorts, in which case 19900 rows are fetched.
    if (!ahead || (far && !m_sorts)) {
        if (position <= kNear || !openAt(position))
            reopen();
    }
    while (m_pos < position) {
        if (!current().fetch()) {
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
    // Append mode keeps what out already holds, and maxBytes is compared with its whole size,
    // including that earlier content.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QCborStreamWriter w(&buffer);
    int n = 0;
    // The size is checked after moveTo and before each row is written, so the last row written may
    // carry out past maxBytes.
    for (; n < max && moveTo(first + n) && out.size() < maxBytes; ++n) {
        w.startArray(quint64(m_columns.size()));
        for (int i = 0; i < m_columns.size(); ++i)
            current().writeValue(i, w);
        w.endArray();
    }
    return n;
}

bool ServerCursor::matches(int column, const QVariant &value, bool prefix, Qt::CaseSensitivity cs)
{
    // A null matches only a null. A prefix search compares text, and otherwise two values that
    // both convert to numbers compare as doubles, so "5" matches 5.0; anything else compares as
    // text with the given case sensitivity.
    const QVariant v = current().value(column);
    if (v.isNull())
        return value.isNull();
    if (prefix)
        return v.toString().startsWith(value.toString(), cs);
    bool numeric = false, given = false;
    const double a = v.toDouble(&numeric);
    const double b = value.toDouble(&given);
    if (numeric && given)
        return a == b;
    return v.toString().compare(value.toString(), cs) == 0;
}

qint64 ServerCursor::find(int column, const QVariant &value, bool prefix, bool caseSensitive, qint64 from)
{
    if (column < 0 || column >= m_columns.size())
        throw FbError(QStringLiteral("No column %1 in the cursor").arg(column));
    FbConnection::Loan loan(m_conn, m_tr);
    m_used.start();
    // A linear scan, one row at a time through moveTo, ending with -1 once moveTo fails past the
    // last counted row; a negative from starts at row 0.
    for (qint64 p = qMax<qint64>(0, from); moveTo(p); ++p)
        if (matches(column, value, prefix, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
            return p;
    return -1;
}
