/*
 * Declares TovMetadataCache, which keeps one lazily loaded TovMemTable per metadata table behind a
 * unique_ptr, plus two lazily created view queries for lookups. Callers get references into the
 * shared tables, positioned by range or filter. FillFieldsStrings walks a book's field definitions
 * to fill the FieldLists the caller passes in.
 */
#pragma once

#include "ovStringList.h"

#include <memory>
#include <QObject>
#include <QVariant>

class TovDialogs;
class TovConnection;
class TovMemTable;
class TovViewQuery;

// The server's book metadata (books, their fields, payment types, account states), each table
// loaded once on first use, and the field lists a book's forms build statements and editors from.
class TovMetadataCache : public QObject
{
    Q_OBJECT
public:
    // The connection and the dialogs are held by reference, so both must outlive the cache.
    TovMetadataCache(const TovConnection &connection, TovDialogs &dialogs, QObject *parent = nullptr);
    ~TovMetadataCache() override;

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
        // Each list is filled with name=value lines. FillFieldsStrings returns at once when
        // S_Fields is null; any other member may be null and is then simply not filled.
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

private:
    TovMemTable &loadCache(std::unique_ptr<TovMemTable> &cache, const QString &tableName,
                           const QStringList &sql);
    // The table, key column and display column a reference field points to; all three are empty
    // when the reference cannot be resolved.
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
    // Reports a FieldSpr that cannot be parsed, naming the field, without stopping the caller.
    void parseFieldSpr(const QString &spr, const QString &fieldName, int &kind, int &id);

    const TovConnection &FConnection;
    TovDialogs &FDialogs;
    // Each pointer is null until first use and then holds one server table for the cache's
    // lifetime.
    std::unique_ptr<TovMemTable> tSprDefinition, tAccountStates, tAnySprDefinition, tSprFieldsDefinition,
        tOtherSprFieldsDefinition, tPAYMENTTYPES;
    // Created on the first tdSprLookupGetValue and reopened only when its statement or its
    // parameter changes.
    TovViewQuery *FqSprLookup = nullptr;
    // Created on the first addLookupColumn and kept open between lookups into the same book.
    TovViewQuery *m_lookupPassQuery = nullptr;
    // Counts load attempts, including those whose Open failed.
    int m_cacheLoads = 0;
};
