#pragma once

#include "GenId.h"
#include "TovConnection.h"
#include "TovDeletionCheck.h"
#include "TovMetadataCache.h"
#include "TovRecordLocks.h"

#include <memory>
#include <QObject>
#include <QVariant>

namespace ovnet
{
class WireClient;
}
class TovCustomQuery;
class TovDialogs;
class TovMemTable;
class TovViewQuery;

// The settings component of one connection: which service and connection queries use, who this
// workstation is, and the parts built on them (new ids, metadata caches, record locks, the
// deletion check). The parts' own classes do the work; the names forms know are kept here.
class TovMainSettings : public QObject, public TovConnection
{
    Q_OBJECT
public:
    explicit TovMainSettings(TovDialogs &dialogs, QObject *parent = nullptr);
    ~TovMainSettings() override;

    void SetClient(ovnet::WireClient *client);
    void SetServiceName(const QString &name);
    TovDialogs &Dialogs() const { return m_dialogs; }

    bool UseRightsOnPrint = false;
    bool UseRightsOnFields = false;
    bool UseGridSetting = false;
    QStringList FS_CanDeleteDontCheck;

    TGenId &GenId() { return m_genId; }
    TovMetadataCache &Metadata() { return *m_metadata; }
    TovRecordLocks &Locks() { return m_locks; }
    TovDeletionCheck &Deletion() { return m_deletion; }

    // The metadata cache's calls under the names the forms use.
    using FieldLists = TovMetadataCache::FieldLists;
    TovMemTable &GetSprDefinition(qint64 AIdTypeSpr) { return m_metadata->GetSprDefinition(AIdTypeSpr); }
    qint64 GetSprIDByName(const QString &sName) { return m_metadata->GetSprIDByName(sName); }
    qint64 GetSprIDByAlias(const QString &sName) { return m_metadata->GetSprIDByAlias(sName); }
    QString GetAliasBySprID(qint64 AIdTypeSpr) { return m_metadata->GetAliasBySprID(AIdTypeSpr); }
    TovMemTable &GetSprFieldsDefinition(qint64 AIdTypeSpr)
    {
        return m_metadata->GetSprFieldsDefinition(AIdTypeSpr);
    }
    TovMemTable &GetAnySprDefinition(qint64 AIdTypeSpr)
    {
        return m_metadata->GetAnySprDefinition(AIdTypeSpr);
    }
    void FillFieldsStrings(const FieldLists &lists, const QString &TableName, qint64 IdTypeSpr,
                           const QString &FilterText, const QString &FieldPrefix, bool DoPrepareFields,
                           bool &IsBooleanExists, bool isForKart)
    {
        m_metadata->FillFieldsStrings(lists, TableName, IdTypeSpr, FilterText, FieldPrefix, DoPrepareFields,
                                      IsBooleanExists, isForKart);
    }

    // Record locks and the deletion check under their usual names.
    bool LockRecord(const QString &TableName, qint64 IdRecord, int IsStatus, bool ShowMessage)
    {
        return m_locks.LockRecord(TableName, IdRecord, IsStatus, ShowMessage);
    }
    void UnLockRecord(const QString &TableName, qint64 IdRecord)
    {
        m_locks.UnLockRecord(TableName, IdRecord);
    }
    bool CanDelete(const QString &TableName, qint64 Id, QString &ErrorMessage, qint64 ParentId)
    {
        return m_deletion.CanDelete(TableName, Id, ErrorMessage, ParentId);
    }

private:
    TovDialogs &m_dialogs;
    TGenId m_genId;
    TovMetadataCache *m_metadata;
    TovRecordLocks m_locks;
    TovDeletionCheck m_deletion;
};
