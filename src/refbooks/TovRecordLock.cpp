/*
 * Keeps one lock row in the EditedRecord table for a table name (upper-cased) and record id. Take
 * asks the settings object to lock the record, Release deletes only the row matching this user id
 * and computer name, and the destructor calls Release. FHeld is the one piece of state that links
 * them: Release does nothing until a Take has succeeded. Holder and HolderText are static: Holder
 * reads whoever has the record locked, and HolderText turns that into a message.
 */
#include "TovRecordLock.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovViewQuery.h"
#include "text/TextLoading.h"

#include <memory>

TovRecordLock::TovRecordLock(TovMainSettings &settings, const QString &tableName, qint64 idRecord)
    : FSettings(settings), FTableName(tableName.toUpper()), FIdRecord(idRecord)
{
}

TovRecordLock::~TovRecordLock()
{
    // A destructor must not let an exception out, so a failing delete is swallowed here.
    try {
        Release();
    } catch (const std::exception &) {
        // the connection may be gone already; the unlock command removes what is left
    }
}

bool TovRecordLock::Take(bool showMessage)
{
    // A second Take while the lock is held returns true without asking the server again.
    if (!FHeld)
        FHeld = FSettings.LockRecord(FTableName, FIdRecord, 0, showMessage);
    return FHeld;
}

void TovRecordLock::Release()
{
    if (!FHeld)
        return;
    // The flag is cleared before the delete runs, so a delete that throws is not retried by a
    // later Release or by the destructor.
    FHeld = false;
    std::unique_ptr<TovViewQuery> q(FSettings.CreateViewQuery(nullptr));
    q->SetSQL({QStringLiteral("DELETE FROM EditedRecord"),
               QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName AND IdUser = :IdUser"
                              " AND IdMachine = :IdMachine")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(FIdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(FTableName);
    q->ParamByName(QStringLiteral("IdUser")).SetAsInteger(FSettings.UserID);
    q->ParamByName(QStringLiteral("IdMachine")).SetAsString(FSettings.ComputerName);
    q->ExecSQL();
}

TovRecordLock::THolder TovRecordLock::Holder(TovMainSettings &settings, const QString &tableName,
                                             qint64 idRecord)
{
    std::unique_ptr<TovViewQuery> q(settings.CreateViewQuery(nullptr));
    q->SetSQL({QStringLiteral("SELECT EditedRecord.IdUser, EditedRecord.IdMachine, EditedRecord.DateLock,"
                              " Users.UserName"),
               QStringLiteral("  FROM EditedRecord LEFT OUTER JOIN Users ON EditedRecord.IdUser = Users.Id"),
               QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(idRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(tableName.toUpper());
    q->Open();
    THolder h;
    // No lock row returns a default THolder, so Locked is false and the other fields are empty.
    if (q->IsEmpty())
        return h;
    // If several rows match, only the first is reported.
    q->First();
    h.Locked = true;
    h.IdUser = q->FieldByName(QStringLiteral("IDUSER")).AsInteger();
    h.UserName = q->FieldByName(QStringLiteral("USERNAME")).AsString().trimmed();
    h.Machine = q->FieldByName(QStringLiteral("IDMACHINE")).AsString().trimmed();
    h.DateLock = q->FieldByName(QStringLiteral("DATELOCK")).AsDateTime();
    return h;
}

QString TovRecordLock::HolderText(const THolder &holder)
{
    // The placeholders are filled in order: user name, machine, then the lock time with seconds.
    return TextByKey(QStringLiteral("sprlockholder"))
        .arg(holder.UserName, holder.Machine,
             holder.DateLock.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}
