#pragma once

// A record lock this workstation took for one card, removed exactly as it was taken.

#include <QDateTime>
#include <QString>

class TovMainSettings;

class TovRecordLock
{
public:
    // Who holds the lock on a record; Locked is false when nobody does.
    struct THolder {
        bool Locked = false;
        qint64 IdUser = 0;
        QString UserName, Machine;
        QDateTime DateLock;
    };

    TovRecordLock(TovMainSettings &settings, const QString &tableName, qint64 idRecord);
    ~TovRecordLock(); // a lock still held goes with its owner
    TovRecordLock(const TovRecordLock &) = delete;
    TovRecordLock &operator=(const TovRecordLock &) = delete;

    // Takes the lock (the holder is named when another has it); true when this object holds it.
    bool Take(bool showMessage = true);
    // Removes this workstation's own lock row and nobody else's.
    void Release();
    bool Held() const { return FHeld; }
    QString TableName() const { return FTableName; }
    qint64 IdRecord() const { return FIdRecord; }

    static THolder Holder(TovMainSettings &settings, const QString &tableName, qint64 idRecord);
    // "Пользователь '...' на компьютере '...' dd.MM.yyyy hh:mm:ss"
    static QString HolderText(const THolder &holder);

private:
    TovMainSettings &FSettings;
    QString FTableName;
    qint64 FIdRecord = 0;
    bool FHeld = false;
};
