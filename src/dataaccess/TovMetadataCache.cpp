/*
 * Loads each metadata table from the server once into an in-memory TovMemTable and answers lookups
 * by moving that table's index, range or filter. loadCache is the single loading path. It returns
 * the existing table when the unique_ptr is set; otherwise it opens a view query, copies the rows
 * and counts the load. The getters return a reference to the shared cached table, positioned for
 * the request. As a result, the next getter on the same table changes what an earlier caller is
 * looking at.
 */
#include "TovMetadataCache.h"

#include "ovMemTable.h"
#include "ovViewQuery.h"
#include "TovConnection.h"

#include <QRegularExpression>

TovMetadataCache::TovMetadataCache(const TovConnection &connection, TovDialogs &dialogs, QObject *parent)
    : QObject(parent), FConnection(connection), FDialogs(dialogs)
{
}

TovMetadataCache::~TovMetadataCache()
{
    CloseqSprLookup();
}

TovMemTable &TovMetadataCache::loadCache(std::unique_ptr<TovMemTable> &cache, const QString &tableName,
                                         const QStringList &sql)
{
    if (cache)
        return *cache;
    // A fresh query per load, freed on return whether or not Open succeeds.
    std::unique_ptr<TovViewQuery> q(FConnection.CreateViewQuery(nullptr));
    q->SetTableName(tableName);
    q->SetSQL(sql);
    // Counted before Open, so a load that fails is still counted.
    ++m_cacheLoads;
    q->Open(); // a failure leaves the cache unloaded, to be tried again on next use
    auto table = std::make_unique<TovMemTable>(this);
    table->setObjectName(tableName);
    table->LoadFromDataSet(*q);
    q->Close();
    // The pointer is set only after the rows are copied, so a throw before this point leaves cache
    // null and the next call loads again.
    cache = std::move(table);
    return *cache;
}

void TovMetadataCache::InitSprDefinitions()
{
    // Already loaded: the indexes below exist too and must not be added twice.
    if (tSprDefinition)
        return;
    // The two sub-selects fetch, for each book, the lengths of its name field and code field from
    // DefineSprFields.
    TovMemTable &t = loadCache(
        tSprDefinition, QStringLiteral("DefineSprInAnytable"),
        {QStringLiteral("SELECT DefineSprInAnyTable.*, "),
         QStringLiteral(
             "(select DefineSprFields.FieldLength from DefineSprFields where TableName = 'ANYTABLE' AND "),
         QStringLiteral(
             "  IdTypeSpr = DefineSprInAnyTable.Id AND FieldName = DefineSprInAnyTable.FieldName) as "
             "NameLength,"),
         QStringLiteral(
             "(select DefineSprFields.FieldLength from DefineSprFields where TableName = 'ANYTABLE' AND "),
         QStringLiteral(
             "  IdTypeSpr = DefineSprInAnyTable.Id AND FieldName = DefineSprInAnyTable.FieldCode) as "
             "CodeLength"),
         QStringLiteral("FROM DefineSprInAnyTable order by id")});
    t.AddIndex(QStringLiteral("ID"), QStringLiteral("ID"));
    // idByIndex searches these two indexes with the upper-cased name.
    t.AddIndex(QStringLiteral("TABLENAME"), QStringLiteral("TABLENAME"), true);
    t.AddIndex(QStringLiteral("ALIASNAME"), QStringLiteral("ALIASNAME"), true);
}

void TovMetadataCache::InitAnySprDefinitions()
{
    // The select list ends at the star: a comma before FROM would not parse.
    loadCache(tAnySprDefinition, QStringLiteral("DefineAnySpr"),
              {QStringLiteral("SELECT DefineAnySpr.* "), QStringLiteral("FROM DefineAnySpr order by id")});
}

TovMemTable &TovMetadataCache::GetSprDefinition(qint64 AIdTypeSpr)
{
    InitSprDefinitions();
    // The range stays set, so the table remains narrowed to this book until another caller moves
    // the index or the range.
    tSprDefinition->SetIndexName(QStringLiteral("ID"));
    tSprDefinition->SetRange({AIdTypeSpr}, {AIdTypeSpr});
    return *tSprDefinition;
}

namespace
{
// Returns the ID of the current row in the range, or 0 when nothing matches. The range is
// cancelled before returning, but the index stays switched to the one given.
qint64 idByIndex(TovMemTable &t, const QString &index, const QString &value)
{
    t.SetIndexName(index);
    t.SetRange({value.toUpper()}, {value.toUpper()});
    const qint64 id = t.IsEmpty() ? 0 : t.FieldByName(QStringLiteral("ID")).AsInteger();
    t.CancelRange();
    return id;
}
} // namespace

qint64 TovMetadataCache::GetSprIDByName(const QString &sName)
{
    InitSprDefinitions();
    return idByIndex(*tSprDefinition, QStringLiteral("TABLENAME"), sName);
}

qint64 TovMetadataCache::GetSprIDByAlias(const QString &sName)
{
    InitSprDefinitions();
    return idByIndex(*tSprDefinition, QStringLiteral("ALIASNAME"), sName);
}

QString TovMetadataCache::GetAliasBySprID(qint64 AIdTypeSpr)
{
    TovMemTable &t = GetSprDefinition(AIdTypeSpr);
    // An empty string when no book has this id.
    return t.IsEmpty() ? QString() : t.FieldByName(QStringLiteral("ALIASNAME")).AsString();
}

TovMemTable &TovMetadataCache::GetSprFieldsDefinition(qint64 AIdTypeSpr)
{
    TovMemTable &t = loadCache(
        tSprFieldsDefinition, QStringLiteral("DefineSprFields"),
        {QStringLiteral(
             "SELECT Id, IdTypeSpr, ShowInReestr, IsVirtual, FieldName, TableName, FieldSpr, FieldNote, "
             "WidthInReestr, "),
         QStringLiteral("  PAGENUMBER,  Nomer, FieldType, FieldLength,IS_ALWAYS as ISALWAYS, "
                        "ISVISIBLE,ISUNIQUE,TYPELETTER, ISFORMULA, ListValues, AdditionTableName, ShowInPI, "
                        "ParentFieldSpr, RelationFieldForParent"),
         QStringLiteral("FROM DefineSprFields "),
         QStringLiteral("WHERE  Status >= 0 and TableName = 'ANYTABLE'"),
         QStringLiteral("ORDER BY TableName,IdTypeSpr,Nomer")});
    // The index is set on first use only; later calls just move the range.
    if (t.IndexFieldNames().isEmpty())
        t.SetIndexFieldNames(QStringLiteral("IDTYPESPR"));
    // Narrows the table to the book's fields; the caller iterates the range.
    t.SetRange({AIdTypeSpr}, {AIdTypeSpr});
    return t;
}

TovMemTable &TovMetadataCache::GetOtherSprFieldsDefinition(const QString &ATablename, qint64 AIdTypeSpr)
{
    TovMemTable &t = loadCache(
        tOtherSprFieldsDefinition, QStringLiteral("DefineSprFields"),
        {QStringLiteral(
             "SELECT Id, IdTypeSpr, ShowInReestr, IsVirtual, FieldName, TableName, FieldSpr, FieldNote, "
             "WidthInReestr, "),
         QStringLiteral(
             "    Nomer, FieldType, FieldLength, ListValues, AdditionTableName, ShowInPI, ParentFieldSpr, "
             "RelationFieldForParent"),
         QStringLiteral("FROM DefineSprFields "),
         QStringLiteral("WHERE  Status >= 0 and TableName <> 'ANYTABLE'"),
         QStringLiteral("ORDER BY TableName,IdTypeSpr,Nomer")});
    QString name = ATablename;
    // Single quotes are doubled so the name stays one string literal in the filter text: a'b
    // becomes a''b.
    name.replace(QLatin1Char('\''), QLatin1String("''"));
    // Builds a filter such as TableName = 'X' and IdTypeSpr =12.
    t.SetFilter(QStringLiteral("TableName = '") + name + QStringLiteral("' and IdTypeSpr =") +
                QString::number(AIdTypeSpr));
    t.SetFiltered(true);
    return t;
}

TovMemTable &TovMetadataCache::GetAnySprDefinition(qint64 AIdTypeSpr)
{
    InitAnySprDefinitions();
    tAnySprDefinition->SetFilter(QStringLiteral("Id =") + QString::number(AIdTypeSpr));
    tAnySprDefinition->SetFiltered(true);
    return *tAnySprDefinition;
}

TovMemTable &TovMetadataCache::GetPaymentTypeByID(qint64 Id)
{
    TovMemTable &t =
        loadCache(tPAYMENTTYPES, QStringLiteral("HOTEL_PAYMENTTYPES"),
                  {QStringLiteral("SELECT * from HOTEL_PAYMENTTYPES "), QStringLiteral("ORDER BY Id")});
    const QString filter = QStringLiteral("Id = ") + QString::number(Id);
    // The filter is reassigned only when it differs, so asking twice for the same id keeps the
    // current filter.
    if (t.Filter() != filter)
        t.SetFilter(filter);
    t.SetFiltered(true);
    return t;
}

qint64 TovMetadataCache::GetIDFromAccountStateConst(const QString &AState)
{
    TovMemTable &t = loadCache(
        tAccountStates, QStringLiteral("HOTEL_ACCOUNTSTATES"),
        {QStringLiteral("SELECT Id, CODE from HOTEL_ACCOUNTSTATES "), QStringLiteral("ORDER BY CODE")});
    QString state = AState;
    state.replace(QLatin1Char('\''), QLatin1String("''"));
    t.SetFilter(QStringLiteral("CODE = '") + state + QStringLiteral("'"));
    t.SetFiltered(true);
    // 0 when no account state has this code.
    return t.IsEmpty() ? 0 : t.FieldByName(QStringLiteral("ID")).AsInteger();
}

bool TovMetadataCache::IsStringField(const QString &FieldName, int &FieldLength)
{
    // Splits at the first _ or .: "ROOMS_NAME" gives table ROOMS and field NAME. A separator at
    // position 0, or none at all, gives false.
    const qsizetype at = FieldName.indexOf(QRegularExpression(QStringLiteral("[_.]")));
    return at > 0 && IsStringFieldByTable(FieldName.left(at), FieldName.mid(at + 1), FieldLength);
}

bool TovMetadataCache::IsStringFieldByTable(const QString &, const QString &, int &)
{
    return false;
}
