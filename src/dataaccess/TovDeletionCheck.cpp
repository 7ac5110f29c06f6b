// The deletion check against SprConstraints, deletion of book records, and statements run for
// their effect with failures shown.

#include "TovDeletionCheck.h"

#include "ovDataError.h"
#include "ovQuery.h"
#include "ovViewQuery.h"
#include "text/TextLoading.h"
#include "TovConnection.h"
#include "TovDialogs.h"

namespace
{
// Builds a multi-line report of a failed constraint count, with parts separated by lines of 47
// dashes; the caller splits it on "\n" again for the dialog.
QString integrityError(const QString &t, qint64 parentId, qint64 id, const QString &table,
                       const QString &field, const QString &relation)
{
    const QString dashes(47, QLatin1Char('-'));
    return QStringList({TextByKey(QStringLiteral("delerrdescription")), dashes,
                        TextByKey(QStringLiteral("delchecking")) + t,
                        QStringLiteral("IdParent : ") + QString::number(parentId),
                        QStringLiteral("Id : ") + QString::number(id), dashes,
                        TextByKey(QStringLiteral("delconstraintsfor")) + table,
                        TextByKey(QStringLiteral("delfield")) + field,
                        TextByKey(QStringLiteral("delrelation")) + relation, dashes,
                        TextByKey(QStringLiteral("delprobable")) + field +
                            TextByKey(QStringLiteral("delintable")) + table})
        .join(QLatin1Char('\n'));
}
} // namespace

TovDeletionCheck::TovDeletionCheck(const TovConnection &settings, TovDialogs &dialogs)
    : FSettings(settings), FDialogs(dialogs)
{
}

bool TovDeletionCheck::CanDelete(const QString &TableName, qint64 Id, QString &ErrorMessage, qint64 ParentId)
{
    // The message is cleared up front, so it stays empty when the record can be deleted.
    ErrorMessage.clear();
    // SprTableName holds names in capitals; the name-key upper-casing would leave the second half of
    // a lower-case name as it is and miss the constraints, letting referred records be deleted.
    const QString t = TableName.toUpper();
    // For these two tables a constraint applies only to the given parent id or to all parents
    // (SprParentFieldId 0). The two statements list their columns in different orders, but fields
    // are read by name.
    const bool shared = t == QLatin1String("COMMONSPR") || t == QLatin1String("SPRATTR");
    std::unique_ptr<TovQuery> constraints(CreateQuery(FSettings, nullptr));
    constraints->SetSQL(
        {shared
             ? QStringLiteral(
                   "SELECT SprConstraints.TableName, SprConstraints.FieldName, SprConstraints.RusFieldName, "
                   "SprConstraints.RelationType, TableDescription.RusTableName ")
             : QStringLiteral(
                   "SELECT SprConstraints.TableName, SprConstraints.FieldName, SprConstraints.RelationType, "
                   "SprConstraints.RusFieldName, TableDescription.RusTableName "),
         QStringLiteral("FROM SprConstraints "),
         QStringLiteral(
             "\tLEFT OUTER JOIN TableDescription ON TableDescription.TableName = SprConstraints.TableName"),
         shared ? QStringLiteral("WHERE SprConstraints.SprTableName = :SprTableName and ( "
                                 "SprConstraints.SprParentFieldId = :SprParentFieldId or  "
                                 "SprConstraints.SprParentFieldId = 0) ")
                : QStringLiteral("WHERE SprConstraints.SprTableName = :SprTableName"),
         QStringLiteral(
             "GROUP BY SprConstraints.TableName, SprConstraints.FieldName, SprConstraints.RelationType, "
             "SprConstraints.RusFieldName, TableDescription.RusTableName")});
    constraints->ParamByName(QStringLiteral("SprTableName")).SetAsString(t);
    if (shared)
        constraints->ParamByName(QStringLiteral("SprParentFieldId")).SetAsInteger(ParentId);
    constraints->Open();
    std::unique_ptr<TovQuery> count(CreateQuery(FSettings, nullptr));
    // Each constraint names a referring table and field. The first one that finds any referring
    // row stops the check with a message.
    for (constraints->First(); !constraints->Eof(); constraints->Next()) {
        auto s = [&](const char *n) {
            return constraints->FieldByName(QLatin1String(n)).AsString().trimmed();
        };
        const QString table = s("TABLENAME"), field = s("FIELDNAME"), relation = s("RELATIONTYPE");
        const QStringList reason = {QString(), TextByKey(QStringLiteral("dellinked")),
                                    TextByKey(QStringLiteral("deltable")) + s("RUSTABLENAME") +
                                        QStringLiteral("   (") + table + QLatin1Char(')'),
                                    TextByKey(QStringLiteral("delfield")) + s("RUSFIELDNAME") +
                                        QStringLiteral("   (") + field + QLatin1Char(')')};
        // Relation "S" compares the field with LIKE against ",<Id>,", for example ",12," for Id
        // 12; any other relation tests plain equality with the id.
        count->SetSQL({QStringLiteral("Select count(*) as cnt from ") + table,
                       relation == QLatin1String("S")
                           ? QStringLiteral(" where  ") + field + QStringLiteral(" Like ',") +
                                 QString::number(Id) + QStringLiteral(",'")
                           : QStringLiteral(" where ") + field + QStringLiteral("= ") + QString::number(Id)});
        // A failing count is shown as an integrity report and then raised as an error, rather than
        // treated as zero.
        try {
            count->Open();
        } catch (const TovDataError &) {
            FDialogs.TextList(
                TextByKey(QStringLiteral("delintegrity")),
                integrityError(t, ParentId, Id, table, field, relation).split(QLatin1Char('\n')));
            throw TovDataError(TextByKey(QStringLiteral("delerrdescription")));
        }
        const qint64 cnt = count->FieldByName(QStringLiteral("CNT")).AsInteger();
        count->Close();
        if (cnt > 0) {
            // The message lines are a blank line, the linked caption, the referring table and the
            // field, each with its described and raw name, ending with a newline.
            ErrorMessage = reason.join(QLatin1Char('\n')) + QLatin1Char('\n');
            return false;
        }
    }
    return true;
}

// ---- statements run for their effect ------------------------------------------------------------

void TovDeletionCheck::reportFailure(const QString &message, const QStringList &statement)
{
    // The error text sits in angle brackets after a carriage return, followed by the statement's
    // lines.
    QStringList lines = {TextByKey(QStringLiteral("delqueryfailed")) + QLatin1Char('\r') + QLatin1Char('<') +
                         message + QLatin1Char('>')};
    lines += statement;
    FDialogs.TextList(TextByKey(QStringLiteral("delerror")), lines);
}

QVariant TovDeletionCheck::ExecScalar(const QString &SQL)
{
    // A blank statement, a failure (after its dialog), an empty result and a null field all give
    // an invalid QVariant.
    if (SQL.trimmed().isEmpty())
        return QVariant();
    std::unique_ptr<TovViewQuery> q(FSettings.CreateViewQuery(nullptr));
    q->SetTableName(QStringLiteral("DefineSprFields"));
    q->SetSQLText(SQL);
    try {
        q->Open();
    } catch (const TovDataError &e) {
        reportFailure(e.message(), q->GetSQL());
        return QVariant();
    }
    if (q->IsEmpty() || q->FieldCount() == 0)
        return QVariant();
    // Only the first column of the first row counts. Numbers come back as double, dates as
    // date-time, text with trailing blanks removed ("ABC   " gives "ABC"), and other types as
    // stored.
    const TovField *f = q->Fields(0);
    switch (f->DataType()) {
    case ovnet::FieldType::Integer:
    case ovnet::FieldType::Double:
    case ovnet::FieldType::Decimal:
        return f->IsNull() ? QVariant() : QVariant(f->AsFloat());
    case ovnet::FieldType::Date:
    case ovnet::FieldType::Timestamp:
        return f->IsNull() ? QVariant() : QVariant(f->AsDateTime());
    case ovnet::FieldType::Text:
    case ovnet::FieldType::Memo: {
        QString s = f->AsString();
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    }
    default:
        return f->Value();
    }
}

bool TovDeletionCheck::ExecCommand(const QString &SQL)
{
    // Returns false for a blank statement or a failure; a failure is shown before returning.
    if (SQL.trimmed().isEmpty())
        return false;
    std::unique_ptr<TovQuery> q(CreateQuery(FSettings, nullptr));
    q->SetSQLText(SQL);
    try {
        q->ExecSQL();
    } catch (const TovDataError &e) {
        reportFailure(e.message(), q->GetSQL());
        return false;
    }
    return true;
}

// Deletes the row with the same Id from each addition table registered for the table name and
// IdTypeSpr.
bool TovDeletionCheck::DeleteAddedRows(const QString &TableName, qint64 IdTypeSpr, qint64 Id)
{
    const QString table = TableName.toUpper();
    std::unique_ptr<TovQuery> q(CreateQuery(FSettings, nullptr));
    q->SetSQL({QStringLiteral("SELECT AdditionTableName FROM DefineSprFields "),
               QStringLiteral("WHERE TableName = :TableName AND IdTypeSpr=") + QString::number(IdTypeSpr),
               QStringLiteral("AND AdditionTableName <> ''"), QStringLiteral("GROUP BY AdditionTableName")});
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString added = q->FieldByName(QStringLiteral("ADDITIONTABLENAME")).AsString().trimmed();
        // Blank names and the table itself are skipped. Each delete reports its own failure, but
        // the result is true regardless.
        if (!added.isEmpty() && added.compare(table, Qt::CaseInsensitive) != 0)
            ExecCommand(QStringLiteral("DELETE FROM ") + added + QStringLiteral("\nWHERE Id=") +
                        QString::number(Id));
    }
    return true;
}

bool TovDeletionCheck::DeleteRecord(const QString &TableName, qint64 IdTypeSpr, qint64 Id,
                                    bool StatusAsDocument, QString &ErrorMessage)
{
    ErrorMessage.clear();
    // A non-positive id is refused with an empty message.
    if (Id <= 0)
        return false;
    if (StatusAsDocument) {
        const QVariant status = ExecScalar(QStringLiteral("select Status from ") + TableName +
                                           QStringLiteral(" where id = ") + QString::number(Id));
        // Status is read through ExecScalar, so a missing row or a null status reads as 0 and the
        // delete goes ahead; a positive status refuses it.
        if (status.toDouble() > 0) {
            ErrorMessage = TextByKey(QStringLiteral("deldraftonly"));
            return false;
        }
    }
    // Addition rows are looked up under the name ANYTABLE and deleted before the main row, whether
    // or not the main delete then succeeds.
    DeleteAddedRows(QStringLiteral("ANYTABLE"), IdTypeSpr, Id);
    // A refused delete is reported by ExecCommand and must not count as done.
    return ExecCommand(QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE Id = ") +
                       QString::number(Id));
}
