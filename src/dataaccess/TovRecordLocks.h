#pragma once

#include <QString>

class TovDialogs;
class TovConnection;

// Locks on records being edited, shared by every workstation through EditedRecord: who holds a
// lock is told to the user who is refused.
class TovRecordLocks
{
public:
    TovRecordLocks(const TovConnection &settings, TovDialogs &dialogs);

    bool LockRecord(const QString &TableName, qint64 IdRecord, int IsStatus, bool ShowMessage);
    void UnLockRecord(const QString &TableName, qint64 IdRecord);

private:
    const TovConnection &FSettings;
    TovDialogs &FDialogs;
};
