#pragma once

#include "net/WireDataset.h"

#include <ibase.h>
#include <memory>
#include <QByteArray>
#include <QCborStreamWriter>
#include <QStringList>
#include <vector>

class FbConnection;

// A prepared statement on one attachment and transaction, with typed binding and typed fetching.
class FbStatement
{
public:
    FbStatement(FbConnection &conn, const QString &sql);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    void bind(const QList<ovnet::WireParam> &params); // one per "?", in order
    void execute();                                   // runs; for selects opens the cursor
    void closeCursor();                               // so the prepared statement can run again
    bool fetch();                                     // next row into the output buffers; false at the end
    bool returnsRows() const { return m_out && m_out->da->sqld > 0; }
    int type() const { return m_type; } // isc_info_sql_stmt_*
    QString plan();                     // the engine's plan, empty when it does not say
    qint64 rowsAffected();

    QList<ovnet::WireColumn> columns() const;
    QVariant value(int column);
    void writeValue(int column, QCborStreamWriter &out);

    // Why a client may not run a statement of this type and text; empty when it may.
    // Why a client may not run a statement of this kind (empty: it may); textFilter adds the
    // refusal of EXECUTE BLOCK by its leading words.
    static QString clientRefusal(int type, const QString &sql, bool textFilter = true);
    static QStringList leadingWords(const QString &sql, int count); // upper-case, comments skipped

private:
    struct SqlDa {
        XSQLDA *da = nullptr;
        std::vector<QByteArray> buffers;
        std::vector<short> nulls;
        ~SqlDa() { free(da); }
        XSQLDA *operator->() const { return da; }
    };
    static std::unique_ptr<SqlDa> allocate(int count);
    void describeOutput();
    void describeInput();
    void prepareOutputBuffers();
    void bindOne(XSQLVAR &var, int index, const ovnet::WireParam &p);
    void bindText(XSQLVAR &var, int index, const QByteArray &bytes);
    void bindBlob(XSQLVAR &var, int index, const QByteArray &bytes);
    QByteArray readBlob(ISC_QUAD *id);
    QString columnName(const XSQLVAR &var) const;

    FbConnection &m_conn;
    isc_stmt_handle m_stmt = 0;
    int m_type = 0;
    bool m_cursorOpen = false;
    bool m_singletonDone = false;
    std::unique_ptr<SqlDa> m_in;
    std::unique_ptr<SqlDa> m_out;
    std::vector<XSQLVAR> m_described;
};
