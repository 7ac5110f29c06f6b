#pragma once

#include <QStringList>
#include <QVariant>

class TovDialogs;
class TovConnection;

// Whether a book record may go (no other table refers to it, by SprConstraints), its deletion
// with the rows of its addition tables, and statements run for their effect with failures shown.
class TovDeletionCheck
{
public:
    TovDeletionCheck(const TovConnection &settings, TovDialogs &dialogs);

    bool CanDelete(const QString &TableName, qint64 Id, QString &ErrorMessage, qint64 ParentId);
    bool DeleteRecord(const QString &TableName, qint64 IdTypeSpr, qint64 Id, bool StatusAsDocument,
                      QString &ErrorMessage);
    bool DeleteAddedRows(const QString &TableName, qint64 IdTypeSpr, qint64 Id);
    // First column of the first row, or an invalid QVariant (errors are shown, not raised).
    QVariant ExecScalar(const QString &SQL);
    // True when the statement ran; errors are shown, not raised.
    bool ExecCommand(const QString &SQL);

private:
    void reportFailure(const QString &message, const QStringList &statement);

    const TovConnection &FSettings;
    TovDialogs &FDialogs;
};
