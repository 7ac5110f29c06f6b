#pragma once

#include "GenId.h"
#include "ovStringList.h"

#include <memory>
#include <QObject>
#include <QVariant>

namespace ovnet
{
class WireClient;
}
class TovCustomQuery;
class TovMemTable;
class TovViewQuery;

// The program-wide settings component: which service and connection queries use, and new ids.
class TovMainSettings : public QObject
{
    Q_OBJECT
public:
    explicit TovMainSettings(QObject *parent = nullptr);
    ~TovMainSettings() override;

    static TovMainSettings *Instance();
    static void SetInstance(TovMainSettings *settings);

    ovnet::WireClient *Client() const { return m_client; }
    void SetClient(ovnet::WireClient *client);
    QString ServiceName() const { return m_serviceName; }
    void SetServiceName(const QString &name);
    TGenId &GenId() { return m_genId; }

    void BindQuery(TovCustomQuery *query) const; // service, client, key field "ID"
    TovViewQuery *CreateViewQuery(QObject *owner) const;

    // Who this workstation is, for record locks (filled at login).
    qint64 UserID = 0;
    QString ComputerName;
    bool UseRightsOnPrint = false;
    bool UseRightsOnFields = false;
    bool UseGridSetting = false;
    QStringList FS_CanDeleteDontCheck;

    // Metadata caches, loaded once on first use.
    void InitSprDefinitions();
    void InitAnySprDefinitions();
    TovMemTable &GetSprDefinition(qint64 AIdTypeSpr);
    qint64 GetSprIDByName(const QString &sName);
    qint64 GetSprIDByAlias(const QString &sName);
    QString GetAliasBySprID(qint64 AIdTypeSpr);
    TovMemTable &GetSprFieldsDefinition(qint64 AIdTypeSpr);
    TovMemTable &GetOtherSprFieldsDefinition(const QString &ATablename, qint64 AIdTypeSpr);
    TovMemTable &GetAnySprDefinition(qint64 AIdTypeSpr);
    TovMemTable &GetPaymentTypeByID(qint64 Id);
    qint64 GetIDFromAccountStateConst(const QString &AState);
    bool IsStringField(const QString &FieldName, int &FieldLength);
    bool IsStringFieldByTable(const QString &TableName, const QString &Status, int &FieldLength);
    // How many statements the caches have sent (lets callers see that a cache was reused).
    int CacheLoads() const { return m_cacheLoads; }

    // The lists a book's forms build their statements and editors from; null lists are skipped.
    struct FieldLists {
        TovStringList *S_Fields = nullptr, *S_PIFields = nullptr, *S_LookupFields = nullptr,
                      *S_Mask = nullptr, *S_Boolean = nullptr, *S_FieldsListIndex = nullptr,
                      *S_ValuesListIndex = nullptr, *S_FieldsFromSpr = nullptr, *S_CreateTable = nullptr,
                      *S_TableList = nullptr;
    };
    void FillFieldsStrings(const FieldLists &lists, const QString &TableName, qint64 IdTypeSpr,
                           const QString &FilterText, const QString &FieldPrefix, bool DoPrepareFields,
                           bool &IsBooleanExists, bool isForKart);
    QVariant tdSprLookupGetValue(const TovStringList &S_FieldsFromSpr, const QVariant &IdRecord,
                                 const QString &LookupSprText);
    void CloseqSprLookup();

    // Record locks and the deletion check.
    bool LockRecord(const QString &TableName, qint64 IdRecord, int IsStatus, bool ShowMessage);
    void UnLockRecord(const QString &TableName, qint64 IdRecord);
    bool CanDelete(const QString &TableName, qint64 Id, QString &ErrorMessage, qint64 ParentId);

private:
    TovMemTable &loadCache(std::unique_ptr<TovMemTable> &cache, const QString &tableName,
                           const QStringList &sql);
    struct TargetColumns {
        QString table, key, name;
    };
    TargetColumns referenceTarget(int kind, int id, const QString &fn, const QString &tableName,
                                  qint64 idTypeSpr);
    void addFieldLists(TovMemTable &f, const FieldLists &l, const QString &tableName, qint64 idTypeSpr,
                       const QString &fieldPrefix, bool doPrepare, bool isForKart, TovStringList &parents);
    void addLookupLists(TovMemTable &f, const FieldLists &l, const TovStringList &parents);
    void addLookupColumn(const FieldLists &l, const QString &fieldName, const QString &parentSpr,
                         const QString &relation);

    std::unique_ptr<TovMemTable> tSprDefinition, tAccountStates, tAnySprDefinition, tSprFieldsDefinition,
        tOtherSprFieldsDefinition, tPAYMENTTYPES;
    TovViewQuery *FqSprLookup = nullptr;
    TovViewQuery *m_lookupPassQuery = nullptr;
    int m_cacheLoads = 0;

private:
    ovnet::WireClient *m_client = nullptr;
    QString m_serviceName = QStringLiteral("HOTEL_SERVICE");
    TGenId m_genId;
};

// First column of the first row, or an invalid QVariant (errors are shown, not raised).
QVariant ExecScalar(const QString &SQL);
// True when the statement ran; errors are shown, not raised.
bool ExecCommand(const QString &SQL);
bool DeleteRecord(const QString &TableName, qint64 IdTypeSpr, qint64 Id, bool StatusAsDocument,
                  QString &ErrorMessage);
bool DeleteAddedRows(const QString &TableName, qint64 IdTypeSpr, qint64 Id);
