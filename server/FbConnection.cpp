/*
 * Wraps one engine attachment: attaching, creating and dropping databases, transactions, and
 * running SQL through FbStatement objects. begin(), commit() and rollback() manage m_tr, the
 * handle every statement runs in. A kept read-only transaction (m_keptTr) outlives commit() so
 * that consecutive queries share it, and Loan installs an outside transaction as m_tr for a while.
 * Texts starting with SELECT reuse prepared statements from a cache of at most 64, which is
 * emptied by metadata-changing execute() calls and on detach, and loses an entry when a query on
 * it fails. Query results are encoded as CBOR rows, either gathered into one reply or handed to a
 * sink in parts.
 */
#include "FbConnection.h"

#include "FbError.h"
#include "FbStatement.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>

namespace
{
// Builds the database parameter buffer: a version byte, then one tag, length and value triple per
// option. The length goes in a single byte, so each value is limited to 255 bytes.
QByteArray makeDpb(const QString &user, const QString &password, const QString &role,
                   const QByteArray &gateKey)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    // The character set is always UTF8, which matches the UTF-8 text this class sends to the
    // engine.
    add(isc_dpb_lc_ctype, "UTF8");
    if (!user.isEmpty())
        add(isc_dpb_user_name, user.toUtf8());
    if (!password.isEmpty())
        add(isc_dpb_password, password.toUtf8());
    if (!role.isEmpty())
        add(isc_dpb_sql_role_name, role.toUtf8());
    // The attachment gate (073_attach_gate.sql): a client session shows the key, the server's own
    // attachments skip the gate, which the engine grants only to the owner and SYSDBA.
    if (gateKey.isEmpty())
        add(isc_dpb_no_db_triggers, QByteArray(1, '\1'));
    else
        add(isc_dpb_process_name, gateKey);
    // No external tables whatever the site's configuration says (UDFs are off in it already); the
    // embedded engine takes this from the first attachment of the process.
    add(isc_dpb_config, "ExternalFileAccess = None");
    return dpb;
}
} // namespace

// Detaching frees the cached statements, rolls back the current transaction and commits the kept
// one.
FbConnection::~FbConnection()
{
    detach();
}

void FbConnection::attach(const QString &database, const QString &user, const QString &password,
                          const QString &role, const QByteArray &gateKey)
{
    ISC_STATUS_ARRAY st;
    const QByteArray path = database.toUtf8();
    const QByteArray dpb = makeDpb(user, password, role, gateKey);
    // On failure the handle goes back to 0, so isAttached() reports false and detach() leaves it
    // alone.
    if (isc_attach_database(st, short(path.size()), path.constData(), &m_db, short(dpb.size()),
                            dpb.constData())) {
        m_db = 0;
        throw FbError::fromEngine(st);
    }
}

// Builds the CREATE DATABASE text with each literal's single quotes doubled, so a quote cannot end
// the string early; e.g. a'b becomes 'a''b'.
void FbConnection::create(const QString &database, const QString &user, const QString &password)
{
    QString sql = QStringLiteral("CREATE DATABASE '%1'")
                      .arg(QString(database).replace(QLatin1Char('\''), QLatin1String("''")));
    if (!user.isEmpty())
        sql +=
            QStringLiteral(" USER '%1'").arg(QString(user).replace(QLatin1Char('\''), QLatin1String("''")));
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD '%1'")
                   .arg(QString(password).replace(QLatin1Char('\''), QLatin1String("''")));
    sql += QLatin1String(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
    ISC_STATUS_ARRAY st;
    // Through execute_immediate, CREATE DATABASE takes zero database and transaction handles and
    // fills db with the new attachment. That attachment is detached right away, and the status of
    // the detach is not checked.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(st, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
        throw FbError::fromEngine(st);
    isc_detach_database(st, &db);
}

// Never throws. Errors from committing the kept transaction or from detaching are only logged, and
// both handles are zeroed regardless, which is what lets the destructor call it. Statements go
// first because each one holds a statement handle of this attachment.
void FbConnection::detach()
{
    ISC_STATUS_ARRAY st;
    clearStatements();
    // If the current transaction was the kept one, rollback() also zeroes m_keptTr, so the commit
    // below only sees a kept transaction that no query is using.
    rollback();
    if (m_keptTr && isc_commit_transaction(st, &m_keptTr))
        qWarning("detach: %s", qPrintable(FbError::fromStatus(st)));
    m_keptTr = 0;
    if (m_db && isc_detach_database(st, &m_db))
        qWarning("detach: %s", qPrintable(FbError::fromStatus(st)));
    m_db = 0;
}

// Same order as detach(), but engine errors are thrown rather than logged, and the drop deletes
// the database file along with the attachment.
void FbConnection::dropDatabase()
{
    ISC_STATUS_ARRAY st;
    clearStatements();
    rollback();
    if (m_keptTr && isc_commit_transaction(st, &m_keptTr))
        throw FbError::fromEngine(st);
    m_keptTr = 0;
    if (m_db && isc_drop_database(st, &m_db))
        throw FbError::fromEngine(st);
    m_db = 0;
}

void FbConnection::begin(Access access)
{
    // Both are read committed with record versions, so reads take the latest committed version of
    // a row instead of waiting for writers. Read-write transactions wait for locks with a timeout,
    // while read-only ones fail at once rather than wait.
    static const char readWrite[] = {isc_tpb_version3,
                                     isc_tpb_write,
                                     isc_tpb_read_committed,
                                     isc_tpb_rec_version,
                                     isc_tpb_wait,
                                     isc_tpb_lock_timeout,
                                     4,
                                     10,
                                     0,
                                     0,
                                     0};
    static const char readOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                    isc_tpb_rec_version, isc_tpb_nowait};
    // Either reuses the kept transaction or starts a read-only one and remembers it. Both ways
    // leave m_tr equal to m_keptTr, which is how commit() recognises it and leaves it running.
    if (access == Access::KeptReadOnly) {
        if (!m_keptTr)
            begin(Access::ReadOnly);
        else
            m_tr = m_keptTr;
        m_keptTr = m_tr;
        return;
    }
    const bool ro = access == Access::ReadOnly;
    ISC_STATUS_ARRAY st;
    // On failure m_tr is zeroed, so inTransaction() stays false.
    if (isc_start_transaction(st, &m_tr, 1, &m_db, short(ro ? sizeof readOnly : sizeof readWrite),
                              ro ? readOnly : readWrite)) {
        m_tr = 0;
        throw FbError::fromEngine(st);
    }
}

// Refuses when the attachment already has a transaction, so a running one is never replaced by the
// lent handle.
FbConnection::Loan::Loan(FbConnection &conn, isc_tr_handle &tr) : m_conn(conn), m_lent(tr)
{
    if (conn.m_tr)
        throw FbError(QStringLiteral("The attachment is inside another transaction"));
    conn.m_tr = tr;
}

// Hands the handle back to its owner through the stored reference and leaves the attachment with
// no transaction.
FbConnection::Loan::~Loan()
{
    m_lent = m_conn.m_tr; // 0 when the work ended the transaction
    m_conn.m_tr = 0;
}

void FbConnection::markWritingQuery(const QString &sql)
{
    // Bounded like the statement cache: a client sending ever new texts cannot grow it.
    constexpr int kMaxRemembered = 256;
    // Once 256 texts are remembered, the whole set is emptied rather than one entry evicted.
    if (m_writingQueries.size() >= kMaxRemembered)
        m_writingQueries.clear();
    m_writingQueries.insert(sql);
}

void FbConnection::commit()
{
    // The kept read-only transaction is not committed. m_tr is only released, and the next
    // KeptReadOnly begin picks the same transaction up again.
    if (m_tr && m_tr == m_keptTr) {
        m_tr = 0;
        return;
    }
    ISC_STATUS_ARRAY st;
    // The error is built from st before rollback() runs. The transaction is rolled back, so a
    // failed commit still leaves the attachment between transactions.
    if (m_tr && isc_commit_transaction(st, &m_tr)) {
        const FbError error = FbError::fromEngine(st);
        rollback();
        throw error;
    }
    m_tr = 0;
}

void FbConnection::rollback()
{
    // The engine status is not checked, and m_tr ends at 0 on every path.
    ISC_STATUS_ARRAY st;
    if (m_tr && m_tr == m_keptTr)
        m_keptTr = 0;
    if (m_tr && isc_rollback_transaction(st, &m_tr))
        m_tr = 0;
    m_tr = 0;
}

bool FbConnection::isCacheable(const QString &sql)
{
    // Only texts whose first six non-blank characters spell SELECT in any case are cached. For
    // example, "  select 1" qualifies, while a text starting with WITH is prepared afresh each
    // time.
    return QStringView(sql).trimmed().left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
}

FbStatement &FbConnection::cachedStatement(const QString &sql)
{
    // A hit does not move the text in m_statementOrder, so eviction drops the first text inserted
    // even when it was used recently.
    if (const auto it = m_statements.constFind(sql); it != m_statements.cend())
        return **it;
    constexpr int kMaxStatements = 64;
    if (m_statementOrder.size() >= kMaxStatements)
        m_statements.remove(m_statementOrder.takeFirst());
    // The hash owns the statement. The returned reference stays valid until eviction,
    // forgetStatement() or clearStatements() removes the entry.
    auto stmt = std::make_shared<FbStatement>(*this, sql);
    m_statements.insert(sql, stmt);
    m_statementOrder << sql;
    return *stmt;
}

void FbConnection::forgetStatement(const QString &sql)
{
    // Removes the text from both containers so that the hash and the order list stay in step.
    m_statements.remove(sql);
    m_statementOrder.removeOne(sql);
}

void FbConnection::clearStatements()
{
    m_statements.clear();
    m_statementOrder.clear();
}

void FbConnection::query(const QString &sql, const QList<ovnet::WireParam> &params, QCborStreamWriter &out,
                         int maxRows, qint64 maxBytes)
{
    // Rows are fetched before anything is written, so a fetch error becomes a clean error reply.
    QList<ovnet::WireColumn> cols;
    QByteArray rows;
    // partBytes is 0 here, so the sink is called only once, with last set to true and every row.
    query(sql, params, {maxRows, maxBytes, 0},
          [&](const QList<ovnet::WireColumn> &c, const QByteArray &r, bool) {
              cols = c;
              rows = r;
          });
    out.append(QLatin1String("cols"));
    ovnet::WireDataset::writeColumns(cols, out);
    out.append(QLatin1String("data"));
    // With no count, startArray() opens an indefinite-length array. The already encoded rows are
    // then written straight to the device as its elements.
    out.startArray();
    out.device()->write(rows);
    out.endArray();
}

void FbConnection::query(const QString &sql, const QList<ovnet::WireParam> &params,
                         const ResultLimits &limits, const PartSink &part)
{
    std::unique_ptr<FbStatement> once;
    // Texts that are not SELECTs get a one-off statement owned by once, which is freed when the
    // call returns.
    if (!isCacheable(sql))
        once = std::make_unique<FbStatement>(*this, sql);
    FbStatement &stmt = once ? *once : cachedStatement(sql);
    try {
        stmt.bind(params);
        stmt.execute();
        const QList<ovnet::WireColumn> cols = stmt.columns();
        QByteArray rows;
        QBuffer buffer(&rows);
        buffer.open(QIODevice::WriteOnly);
        QCborStreamWriter w(&buffer);
        int count = 0;
        qint64 total = 0; // bytes of rows, parts handed out included
        while (stmt.fetch()) {
            // The count is checked as each row is fetched; with maxRows 100, the error comes on
            // the 101st row, before that row is encoded.
            if (limits.maxRows > 0 && ++count > limits.maxRows)
                throw FbError(
                    QStringLiteral("The result has more than %1 rows; narrow the query").arg(limits.maxRows));
            const qsizetype before = rows.size();
            w.startArray(quint64(cols.size()));
            for (int i = 0; i < cols.size(); ++i)
                stmt.writeValue(i, w);
            w.endArray();
            // total grows across parts, so maxBytes limits the whole result, while rows.size()
            // only measures the current part.
            total += rows.size() - before;
            if (limits.maxBytes > 0 && total > limits.maxBytes)
                throw FbError(QStringLiteral("The result is larger than %1 MB; narrow the query")
                                  .arg(limits.maxBytes / (1024 * 1024)));
            // A part is handed out once it reaches partBytes; with 65536, a part can exceed that
            // by up to one row.
            if (limits.partBytes > 0 && rows.size() >= limits.partBytes) {
                part(cols, rows, false);
                rows.resize(0); // keeps its capacity for the next part
                // The writer keeps writing through the buffer, so seeking back to 0 makes the next
                // row start at the front of the emptied array.
                buffer.seek(0);
            }
        }
        // Called after the loop even when no row was fetched, so the sink gets the columns and a
        // last part.
        part(cols, rows, true);
    } catch (...) {
        // Any failure, including one thrown by the sink, closes the cursor before the error is
        // rethrown.
        stmt.closeCursor();
        if (!once) // it may have been made stale by a change of metadata
            forgetStatement(sql);
        throw;
    }
}

qint64 FbConnection::execute(const QString &sql, const QList<ovnet::WireParam> &params)
{
    // Prepared statements hold the objects they read; changes of metadata must not find them in use.
    static const QStringList kMetadataVerbs = {QStringLiteral("CREATE"), QStringLiteral("ALTER"),
                                               QStringLiteral("DROP"),   QStringLiteral("RECREATE"),
                                               QStringLiteral("SET"),    QStringLiteral("GRANT"),
                                               QStringLiteral("REVOKE"), QStringLiteral("COMMENT")};
    // The verb is the first whitespace-separated word, uppercased; e.g. "  alter table t ..."
    // gives ALTER, which clears the cache before this statement is prepared.
    const QString verb = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    if (kMetadataVerbs.contains(verb))
        clearStatements();
    FbStatement stmt(*this, sql);
    stmt.bind(params);
    stmt.execute();
    // Rows are fetched and discarded, so a procedure or RETURNING row is consumed before the
    // counts are read.
    while (stmt.fetch()) {
    }
    return stmt.rowsAffected();
}

void FbConnection::executeImmediate(const QString &sql)
{
    ISC_STATUS_ARRAY st;
    const QByteArray text = sql.toUtf8();
    // Runs the text unprepared in the current transaction; nothing is cached and no result is
    // read.
    if (isc_dsql_execute_immediate(st, &m_db, &m_tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
        throw FbError::fromEngine(st);
}

QList<QVariantList> FbConnection::rows(const QString &sql, const QList<ovnet::WireParam> &params)
{
    FbStatement stmt(*this, sql);
    stmt.bind(params);
    stmt.execute();
    QList<QVariantList> out;
    // The column count comes from the described output, and each value is decoded through
    // FbStatement::value().
    const int n = int(stmt.columns().size());
    while (stmt.fetch()) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << stmt.value(i);
        out << row;
    }
    return out;
}

QVariant FbConnection::scalar(const QString &sql, const QList<ovnet::WireParam> &params)
{
    const QList<QVariantList> r = rows(sql, params);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}
