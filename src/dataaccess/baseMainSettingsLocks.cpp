// Record locks across workstations, the deletion check and deletion of book records.

#include "baseMainSettings.h"
#include "ovMessages.h"
#include "ovQuery.h"
#include "ovViewQuery.h"

#include <QDateTime>

namespace
{
// Upper-cases only characters below 128 and leaves every other character as it is, so
// "EditedRecord" becomes "EDITEDRECORD". Lock and unlock both store and look up names in this
// form, so the two match.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toUpper();
    return out;
}

// Finds whoever already holds the record: their machine, lock time and user name. With the outer
// join, a lock whose user is missing from Users still counts, and its name reads empty.
const QStringList kLockQuery = {
    QStringLiteral("SELECT EditedRecord.IdMachine, EditedRecord.DateLock, Users.UserName"),
    QStringLiteral("  FROM EditedRecord LEFT OUTER JOIN Users ON EditedRecord.IdUser = Users.Id"),
    QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName")};

// The report shown when a constraint row names a table or field the count query cannot read. Its
// lines are joined with '\n' here and split again by the caller for ShowTextList.
QString integrityError(const QString &t, qint64 parentId, qint64 id, const QString &table,
                       const QString &field, const QString &relation)
{
    const QString dashes(47, QLatin1Char('-'));
    return QStringList({QStringLiteral("Ошибка описания в SprConstrains"), dashes,
                        QStringLiteral("Проверяется таблица : ") + t,
                        QStringLiteral("IdParent : ") + QString::number(parentId),
                        QStringLiteral("Id : ") + QString::number(id), dashes,
                        QStringLiteral("Найдены ограничения для : ") + table,
                        QStringLiteral("Поле : ") + field, QStringLiteral("Тип Связи : ") + relation, dashes,
                        QStringLiteral("Предположительная ошибка : Отсутствует поле ") + field +
                            QStringLiteral(" в таблице : ") + table})
        .join(QLatin1Char('\n'));
}
} // namespace

// Checks first and inserts second. If any lock row exists, it reports who holds it (when
// ShowMessage is set) and returns false without writing. Otherwise it writes a lock row for this
// user and machine. It returns true only when exactly one row went in. An insert the server
// refuses counts as not locked.
bool TovMainSettings::LockRecord(const QString &TableName, qint64 IdRecord, int IsStatus, bool ShowMessage)
{
    const QString table = upperAscii(TableName);
    std::unique_ptr<TovViewQuery> q(CreateViewQuery(nullptr));
    q->SetSQL(kLockQuery);
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    q->First();
    if (!q->IsEmpty()) {
        if (ShowMessage)
            TovMessages::ShowMessage(
                QStringLiteral("Запись заблокирована") + QStringLiteral(" пользователем '") +
                q->FieldByName(QStringLiteral("USERNAME")).AsString() + QStringLiteral("' на компьютере '") +
                q->FieldByName(QStringLiteral("IDMACHINE")).AsString() + QStringLiteral("' ") +
                q->FieldByName(QStringLiteral("DATELOCK"))
                    .AsDateTime()
                    .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        // Early return; the unique_ptr frees the open query.
        return false;
    }
    q->Close();
    q->SetSQL({QStringLiteral(
                   "INSERT INTO EditedRecord (TableName, IdRecord, IdUser, IdMachine, DateLock, IsStatus)"),
               QStringLiteral("VALUES (:TableName, :IdRecord, :IdUser, :IdMachine, :DateLock, :IsStatus)")});
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("IdUser")).SetAsInteger(UserID);
    q->ParamByName(QStringLiteral("IdMachine")).SetAsString(ComputerName);
    q->ParamByName(QStringLiteral("DateLock")).SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("IsStatus")).SetAsInteger(IsStatus);
    bool locked = false;
    try {
        q->ExecSQL();
        // A statement that ran but touched no row, or more than one, is not taken as a lock.
        locked = q->RowsAffected() == 1;
    } catch (const TovDataError &) {
        locked = false; // another workstation got there first, or the table refused the row
    }
    if (!locked && ShowMessage)
        TovMessages::ShowMessage(QStringLiteral("Не удается заблокировать запись"));
    return locked;
}

// Deletes every lock row for the record, whichever user or machine holds it, and ignores a failed
// delete. It then reads the lock rows again and tells the user only if one is still there. There
// is no return value, so the message is the only sign of failure.
void TovMainSettings::UnLockRecord(const QString &TableName, qint64 IdRecord)
{
    const QString table = upperAscii(TableName);
    std::unique_ptr<TovViewQuery> q(CreateViewQuery(nullptr));
    q->SetSQL({QStringLiteral("DELETE FROM EditedRecord "),
               QStringLiteral("WHERE IdRecord = :IdRecord AND TableName = :TableName")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    try {
        q->ExecSQL();
    } catch (const TovDataError &) {
    }
    // A row found here means the delete failed or did not match, because this query uses the same
    // table name and id.
    q->SetSQL(
        {QStringLiteral("SELECT EditedRecord.IdMachine, EditedRecord.DateLock, Users.UserName"),
         QStringLiteral("  FROM EditedRecord LEFT JOIN Users ON EditedRecord.IdUser = Users.Id"),
         QStringLiteral("WHERE EditedRecord.IdRecord = :IdRecord AND EditedRecord.TableName = :TableName")});
    q->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(IdRecord);
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    if (!q->IsEmpty())
        TovMessages::ShowMessage(QStringLiteral("Не удается разблокировать документ"));
}

// For each constraint naming this table, counts the rows that refer to Id. The first constraint
// with a count above 0 fills ErrorMessage and returns false. A constraint whose count query fails
// shows the integrity report and throws. The result is true when there are no constraints or every
// count is 0, and ErrorMessage is then empty because it is cleared first.
bool TovMainSettings::CanDelete(const QString &TableName, qint64 Id, QString &ErrorMessage, qint64 ParentId)
{
    ErrorMessage.clear();
    // SprTableName holds names in capitals; the name-key upper-casing would leave the second half of
    // a lower-case name as it is and miss the constraints, letting referred records be deleted.
    const QString t = TableName.toUpper();
    // These two tables hold records of many books. For them, only constraints for ParentId, or
    // those with SprParentFieldId 0, are read; the 0 ones apply to every parent.
    const bool shared = t == QLatin1String("COMMONSPR") || t == QLatin1String("SPRATTR");
    std::unique_ptr<TovQuery> constraints(CreateQuery(nullptr));
    BindQuery(constraints.get());
    // The two column lists differ only in order, and fields are read by name. GROUP BY folds the
    // duplicate rows the join can produce.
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
    std::unique_ptr<TovQuery> count(CreateQuery(nullptr));
    BindQuery(count.get());
    // One reused query runs the count for each constraint. It is closed after each read so the
    // next SetSQL starts fresh.
    for (constraints->First(); !constraints->Eof(); constraints->Next()) {
        auto s = [&](const char *n) {
            return constraints->FieldByName(QLatin1String(n)).AsString().trimmed();
        };
        const QString table = s("TABLENAME"), field = s("FIELDNAME"), relation = s("RELATIONTYPE");
        const QStringList reason = {QString(), QStringLiteral("Имеются связанные записи"),
                                    QStringLiteral("Таблица : ") + s("RUSTABLENAME") +
                                        QStringLiteral("   (") + table + QLatin1Char(')'),
                                    QStringLiteral("Поле : ") + s("RUSFIELDNAME") + QStringLiteral("   (") +
                                        field + QLatin1Char(')')};
        // For relation "S", the field is compared with LIKE against the text ",<Id>,", so Id 15
        // gives "Like ',15,'". Every other relation compares the field with Id as a number. Table
        // and field names from SprConstraints go into the statement text as they are.
        count->SetSQL({QStringLiteral("Select count(*) as cnt from ") + table,
                       relation == QLatin1String("S")
                           ? QStringLiteral(" where  ") + field + QStringLiteral(" Like ',") +
                                 QString::number(Id) + QStringLiteral(",'")
                           : QStringLiteral(" where ") + field + QStringLiteral("= ") + QString::number(Id)});
        try {
            count->Open();
        } catch (const TovDataError &) {
            TovMessages::ShowTextList(
                QStringLiteral("Контроль целостности данных"),
                integrityError(t, ParentId, Id, table, field, relation).split(QLatin1Char('\n')));
            // The user has already seen the details; the throw stops the check so the record is
            // not treated as deletable.
            throw TovDataError(QStringLiteral("Ошибка описания в SprConstrains"));
        }
        const qint64 cnt = count->FieldByName(QStringLiteral("CNT")).AsInteger();
        count->Close();
        if (cnt > 0) {
            // The message has four lines after a leading empty one: a heading, the referring table
            // in Russian with its name in brackets, and then the field shown the same way. A final
            // newline follows.
            ErrorMessage = reason.join(QLatin1Char('\n')) + QLatin1Char('\n');
            return false;
        }
    }
    return true;
}

// ---- statements run for their effect ------------------------------------------------------------

namespace
{
// Shows the error text in angle brackets after a carriage return, followed by each line of the
// failed statement, under the title "Ошибка!".
void reportFailure(const QString &message, const QStringList &statement)
{
    QStringList lines = {QStringLiteral("Возникла ошибка при выполнении запроса: ") + QLatin1Char('\r') +
                         QLatin1Char('<') + message + QLatin1Char('>')};
    lines += statement;
    TovMessages::ShowTextList(QStringLiteral("Ошибка!"), lines);
}
} // namespace

// Returns the first column of the first row in a normalized form. Numbers come back as double, so
// 7 reads 7.0. Dates come back as QDateTime. Text has trailing whitespace removed. Null numbers
// and dates come back as an invalid QVariant. Empty SQL, no settings instance, a failed open
// (which is reported), no rows or no columns all give an invalid QVariant.
QVariant ExecScalar(const QString &SQL)
{
    TovMainSettings *ms = TovMainSettings::Instance();
    if (SQL.trimmed().isEmpty() || !ms)
        return QVariant();
    std::unique_ptr<TovViewQuery> q(ms->CreateViewQuery(nullptr));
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
        // Only trailing whitespace is cut, so padded text "ABC   " reads "ABC" and leading spaces
        // stay.
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    }
    default:
        return f->Value();
    }
}

// True when the statement ran without a data error. A failure is shown to the user and gives
// false. Empty SQL or no settings instance gives false with no message.
bool ExecCommand(const QString &SQL)
{
    TovMainSettings *ms = TovMainSettings::Instance();
    if (SQL.trimmed().isEmpty() || !ms)
        return false;
    std::unique_ptr<TovQuery> q(CreateQuery(nullptr));
    q->SetSQLText(SQL);
    try {
        q->ExecSQL();
    } catch (const TovDataError &e) {
        reportFailure(e.message(), q->GetSQL());
        return false;
    }
    return true;
}

// Deletes row Id from each distinct, non-empty addition table listed for this table and type,
// other than the table itself. Failures are shown by ExecCommand, but the result is always true.
bool DeleteAddedRows(const QString &TableName, qint64 IdTypeSpr, qint64 Id)
{
    const QString table = TableName.toUpper();
    std::unique_ptr<TovQuery> q(CreateQuery(nullptr));
    q->SetSQL({QStringLiteral("SELECT AdditionTableName FROM DefineSprFields "),
               QStringLiteral("WHERE TableName = :TableName AND IdTypeSpr=") + QString::number(IdTypeSpr),
               QStringLiteral("AND AdditionTableName <> ''"), QStringLiteral("GROUP BY AdditionTableName")});
    q->ParamByName(QStringLiteral("TableName")).SetAsString(table);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const QString added = q->FieldByName(QStringLiteral("ADDITIONTABLENAME")).AsString().trimmed();
        // The named table itself is skipped, so its row is left for the caller to delete.
        if (!added.isEmpty() && added.compare(table, Qt::CaseInsensitive) != 0)
            ExecCommand(QStringLiteral("DELETE FROM ") + added + QStringLiteral("\nWHERE Id=") +
                        QString::number(Id));
    }
    return true;
}

// Id 0 or below is refused with no message. With StatusAsDocument, any Status above 0 is refused
// with a message. A null or unreadable status converts to 0 and passes. Rows in addition tables go
// first, then the record itself.
bool DeleteRecord(const QString &TableName, qint64 IdTypeSpr, qint64 Id, bool StatusAsDocument,
                  QString &ErrorMessage)
{
    ErrorMessage.clear();
    if (Id <= 0)
        return false;
    if (StatusAsDocument) {
        const QVariant status = ExecScalar(QStringLiteral("select Status from ") + TableName +
                                           QStringLiteral(" where id = ") + QString::number(Id));
        if (status.toDouble() > 0) {
            ErrorMessage = QStringLiteral("Нельзя удалять запись:  Удаляются записи только со статусом ") +
                           QStringLiteral("\"Черновик\"");
            return false;
        }
    }
    // Addition tables are looked up under the name "ANYTABLE" and IdTypeSpr, not under TableName.
    // Their rows are removed even if the main delete below then fails.
    DeleteAddedRows(QStringLiteral("ANYTABLE"), IdTypeSpr, Id);
    // A refused delete is reported by ExecCommand and must not count as done.
    return ExecCommand(QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE Id = ") +
                       QString::number(Id));
}
