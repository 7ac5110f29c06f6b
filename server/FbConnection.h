#pragma once

#include <functional>

#include "net/WireDataset.h"

#include <ibase.h>
#include <memory>
#include <QCborStreamWriter>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class FbStatement;

// One attachment to the database, used by one thread at a time.
class FbConnection
{
public:
    FbConnection() = default;
    ~FbConnection();
    FbConnection(const FbConnection &) = delete;
    FbConnection &operator=(const FbConnection &) = delete;

    // Without a gate key the attachment is the server's own and skips the database's connect
    // trigger (the engine allows that to the owner and SYSDBA only); a client session passes the
    // database's gate key, which the trigger checks.
    void attach(const QString &database, const QString &user, const QString &password,
                const QString &role = {}, const QByteArray &gateKey = {});
    // A client's attachment: only queries, data changes and procedure calls may be prepared.
    void setClientOnly(bool on) { m_clientOnly = on; }
    bool clientOnly() const { return m_clientOnly; }
    void setTextFilter(bool on) { m_textFilter = on; }
    bool textFilter() const { return m_textFilter; }
    static void create(const QString &database, const QString &user, const QString &password);
    void detach();
    void dropDatabase(); // the attached database and its file
    bool isAttached() const { return m_db != 0; }

    // Read-only read-committed transactions write nothing at commit, so a plain query pays no
    // disk flush; a statement that turns out to write is refused by the engine and run again.
    // Such a transaction is committed from its start and sees every commit as it happens, so the
    // attachment keeps one for its queries (KeptReadOnly): commit() leaves it running, rollback()
    // ends it, and the next query starts a fresh one.
    enum class Access { ReadWrite, ReadOnly, KeptReadOnly };
    void begin(Access access = Access::ReadWrite);
    void commit();
    void rollback(); // never throws
    bool inTransaction() const { return m_tr != 0; }
    // A transaction its owner keeps between requests (a cursor's snapshot), made the attachment's
    // own for one piece of work; the attachment must be between transactions.
    class Loan
    {
    public:
        Loan(FbConnection &conn, isc_tr_handle &tr);
        ~Loan();
        Loan(const Loan &) = delete;
        Loan &operator=(const Loan &) = delete;

    private:
        FbConnection &m_conn;
        isc_tr_handle &m_lent;
    };

    // Statement with "?" placeholders already substituted; params in placeholder order.
    // Writes {cols, data} of the result into `out` (a CBOR map body being written).
    // More than maxRows rows or maxBytes bytes of rows (when > 0) is an error, so no reply can grow
    // without bound.
    void query(const QString &sql, const QList<ovnet::WireParam> &params, QCborStreamWriter &out,
               int maxRows = 0, qint64 maxBytes = 0);
    // The same result handed out in parts as it is fetched: `part` gets the columns and the rows
    // (each a CBOR array, concatenated) whenever partBytes of them have gathered, then the rest with
    // last = true. An error after a part went out is thrown as usual.
    struct ResultLimits {
        int maxRows = 0;
        qint64 maxBytes = 0;
        qint64 partBytes = 0;
    };
    using PartSink =
        std::function<void(const QList<ovnet::WireColumn> &cols, const QByteArray &rows, bool last)>;
    void query(const QString &sql, const QList<ovnet::WireParam> &params, const ResultLimits &limits,
               const PartSink &part);
    qint64 execute(const QString &sql, const QList<ovnet::WireParam> &params);
    void executeImmediate(const QString &sql);
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QList<ovnet::WireParam> &params = {});
    QList<QVariantList> rows(const QString &sql, const QList<ovnet::WireParam> &params = {});

    // Queries known to write (a selectable procedure that changes data, SELECT ... WITH LOCK).
    bool isWritingQuery(const QString &sql) const { return m_writingQueries.contains(sql); }
    void markWritingQuery(const QString &sql);

    isc_db_handle *db() { return &m_db; }
    isc_tr_handle *tr() { return &m_tr; }

private:
    // Prepared SELECT statements of this attachment, reused by text; the oldest goes first.
    FbStatement &cachedStatement(const QString &sql);
    void forgetStatement(const QString &sql);
    void clearStatements();
    static bool isCacheable(const QString &sql);

    QHash<QString, std::shared_ptr<FbStatement>> m_statements;
    QStringList m_statementOrder;
    QSet<QString> m_writingQueries;
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    isc_tr_handle m_keptTr = 0; // the kept read-only transaction, in m_tr too while a query uses it
    bool m_clientOnly = false;
    bool m_textFilter = true;
};
