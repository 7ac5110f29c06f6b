// Record locks across workstations: a row in EditedRecord per record being edited.

#include "TovRecordLocks.h"

#include "ovDataError.h"
#include "ovViewQuery.h"
#include "text/TextLoading.h"
#include "TovConnection.h"
#include "TovDialogs.h"

#include <QDateTime>

namespace
{

// Uppercases only ASCII letters and leaves every other character as it is, so "orders" and
// "Orders" both become "ORDERS" while "é" stays lowercase; lock rows are written and matched in
// this form.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toUpper();
    return out;
}

// Finds the lock row of one record; the outer join keeps a lock whose user has no Users row, and
// its name then reads as empty.
const QStringList kLockQuery = {
    QStringLiteral("SELECT EditedRecord.IdMachine, EditedRecord.DateLock, Users.UserName"),
    QStringLiteral("  FROM EditedRecord LEFT OUTER JOIN Users ON EditedRecord.IdUser = Users.Id"),
    QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName")};
} // namespace

TovRecordLocks::TovRecordLocks(const TovConnection &settings, TovDialogs &dialogs)
    : FSettings(settings), FDialogs(dialogs)
{
}

// Reads first so a refused user can be told who holds the lock, then inserts; the read alone does
// not decide, since another workstation may insert between the two, and only an insert that adds
// exactly one row counts as a lock. Returns false when locked elsewhere or not inserted.
bool TovRecordLocks::LockRecord(const QString &TableName, qint64 IdRecord, int IsStatus, bool ShowMessage)
{
    const QString table = upperAscii(TableName);
    std::unique_ptr<TovViewQuery> q(FSettings.CreateViewQuery(nullptr));
    q->SetSQL(kLockQuery);
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    q->First();
    // Any existing row refuses the lock, whoever holds it, including one left by this same user
    // and machine.
    if (!q->IsEmpty()) {
        if (ShowMessage)
            FDialogs.Message(TextByKey(QStringLiteral("reclockedby")) +
                             q->FieldByName(QStringLiteral("USERNAME")).AsString() +
                             TextByKey(QStringLiteral("reclockedon")) +
                             q->FieldByName(QStringLiteral("IDMACHINE")).AsString() + QStringLiteral("' ") +
                             q->FieldByName(QStringLiteral("DATELOCK"))
                                 .AsDateTime()
                                 .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        return false;
    }
    // The query object is reused for the insert, so the read is closed before its text changes.
    q->Close();
    q->SetSQL({QStringLiteral(
                   "INSERT INTO EditedRecord (TableName, IdRecord, IdUser, IdMachine, DateLock, IsStatus)"),
               QStringLiteral("VALUES (:TableName, :IdRecord, :IdUser, :IdMachine, :DateLock, :IsStatus)")});
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    // The user and machine written here are what a later refused user is shown.
    q->ParamByName(QStringLiteral("IdUser")).SetAsInteger(FSettings.UserID);
    q->ParamByName(QStringLiteral("IdMachine")).SetAsString(FSettings.ComputerName);
    q->ParamByName(QStringLiteral("DateLock")).SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("IsStatus")).SetAsInteger(IsStatus);
    bool locked = false;
    try {
        q->ExecSQL();
        locked = q->RowsAffected() == 1;
    } catch (const TovDataError &) {
        locked = false; // another workstation got there first, or the table refused the row
    }
    if (!locked && ShowMessage)
        FDialogs.Message(TextByKey(QStringLiteral("reccannotlock")));
    return locked;
}

// Deletes the lock, ignoring a failed delete, then reads the record again: a message is shown only
// when a lock row is still there, and the caller is not told either way.
void TovRecordLocks::UnLockRecord(const QString &TableName, qint64 IdRecord)
{
    const QString table = upperAscii(TableName);
    std::unique_ptr<TovViewQuery> q(FSettings.CreateViewQuery(nullptr));
    q->SetSQL({QStringLiteral("DELETE FROM EditedRecord "),
               QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    try {
        q->ExecSQL();
    } catch (const TovDataError &) {
    }
    q->SetSQL(
        {QStringLiteral("SELECT EditedRecord.IdMachine, EditedRecord.DateLock, Users.UserName"),
         QStringLiteral("  FROM EditedRecord LEFT JOIN Users ON EditedRecord.IdUser = Users.Id"),
         QStringLiteral("WHERE EditedRecord.IdRecord = :IdRecord AND EditedRecord.TableName = :TableName")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    if (!q->IsEmpty())
        FDialogs.Message(TextByKey(QStringLiteral("reccannotunlock")));
}
