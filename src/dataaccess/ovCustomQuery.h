#pragma once

#include "net/WireClient.h"
#include "ovDataSet.h"
#include "ovParams.h"

#include <QStringList>

// A dataset filled by an SQL statement that the application server runs; posted rows travel back
// to one table by key fields when asked (Resolve) or at once (AutoApplyUpdatesOnPost).
class TovCustomQuery : public TovDataSet
{
    Q_OBJECT
public:
    explicit TovCustomQuery(QObject *parent = nullptr);

    // Published switches; only the first and AutoEnableControls have behaviour of their own.
    bool AutoApplyUpdatesOnPost = false;
    bool CachedUpdates = false;
    bool AutoCommitUpdatesOnPost = false;
    bool AutoEnableControls = false;
    bool IsRestrictAutoTransaction = false;
    bool IsEmpted = false; // set by the incremental search when it cleared the filter

    // Binding to the server
    void SetClient(ovnet::WireClient *client) { m_client = client; }
    ovnet::WireClient *Client() const { return m_client; }
    void SetServiceName(const QString &name) { m_serviceName = name; }
    QString ServiceName() const { return m_serviceName; }
    void SetTableName(const QString &name) { m_tableName = name; }
    QString TableName() const { return m_tableName; }
    void SetKeyFields(const QString &fields) { m_keyFields = fields; }
    QString KeyFields() const { return m_keyFields; }

    // Statement, as lines
    void SQLClear();
    void SQLAdd(const QString &line);
    void SetSQLText(const QString &text);
    void SetSQL(const QStringList &lines);
    QStringList GetSQL() const { return m_sql; }
    QString SQLText() const { return m_sql.join(QLatin1Char('\n')); }

    TovParams &Params() { return m_params; }
    TovParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    void Open();
    // In grid mode a query of more than wholeRows rows is read in windows as it is shown (see
    // TovDataSet::Windowed); a smaller one, or one the server cannot keep open, comes whole.
    static constexpr int kWholeRows = 100000;
    static constexpr int kFirstRows = 1000; // come with the count
    void SetWindowing(bool on, int wholeRows = kWholeRows)
    {
        m_windowing = on;
        m_wholeRows = wholeRows;
    }
    bool Windowing() const { return m_windowing; }
    int WholeRows() const { return m_wholeRows; }
    void SetActive(bool active);
    void ExecSQL();
    qint64 RowsAffected() const { return m_rowsAffected; }
    void Post() override;
    void Resolve(); // throws TovDataError with the server's message; rows stay as they are then
    // The rows to write, for a caller that writes several datasets in one request; after that
    // request succeeded, ChangesResolved() makes them the dataset's read state.
    ovnet::ResolveDelta PendingDelta() const { return buildDelta(); }
    void ChangesResolved() { acceptChanges(); }
    void ovClose();
    void RefreshData();
    void RefreshKeepPosition();

protected:
    ovnet::ResolveDelta buildDelta() const;
    ovnet::WireClient &client() const;

private:
    void statementChanged();
    bool openWindowed(); // false: the rows came whole

    ovnet::WireClient *m_client = nullptr;
    QString m_serviceName;
    QString m_tableName;
    QString m_keyFields = QStringLiteral("ID");
    QStringList m_sql;
    TovParams m_params;
    qint64 m_rowsAffected = 0;
    bool m_windowing = false;
    int m_wholeRows = kWholeRows;
};
