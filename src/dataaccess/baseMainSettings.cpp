#include "baseMainSettings.h"

#include "ovMemTable.h"
#include "ovViewQuery.h"

#include <QRegularExpression>

namespace
{
TovMainSettings *g_instance = nullptr;
}

TovMainSettings::TovMainSettings(QObject *parent) : QObject(parent) {}

TovMainSettings::~TovMainSettings()
{
    CloseqSprLookup();
    if (g_instance == this)
        g_instance = nullptr;
}

TovMainSettings *TovMainSettings::Instance()
{
    return g_instance;
}

void TovMainSettings::SetInstance(TovMainSettings *settings)
{
    g_instance = settings;
}

void TovMainSettings::SetClient(ovnet::WireClient *client)
{
    m_client = client;
    m_genId.FClient = client;
}

void TovMainSettings::SetServiceName(const QString &name)
{
    m_serviceName = name;
    m_genId.FServiceName = name;
}

void TovMainSettings::BindQuery(TovCustomQuery *query) const
{
    query->SetClient(m_client);
    query->SetServiceName(m_serviceName);
    query->SetKeyFields(QStringLiteral("ID"));
}

TovViewQuery *TovMainSettings::CreateViewQuery(QObject *owner) const
{
    auto *q = new TovViewQuery(owner);
    BindQuery(q);
    return q;
}

// ---- metadata caches -------------------------------------------------------------------------

TovMemTable &TovMainSettings::loadCache(std::unique_ptr<TovMemTable> &cache, const QString &tableName,
                                        const QStringList &sql)
{
    if (cache)
        return *cache;
    std::unique_ptr<TovViewQuery> q(CreateViewQuery(nullptr));
    q->SetTableName(tableName);
    q->SetSQL(sql);
    ++m_cacheLoads;
    q->Open(); // a failure leaves the cache unloaded, to be tried again on next use
    auto table = std::make_unique<TovMemTable>(this);
    table->setObjectName(tableName);
    table->LoadFromDataSet(*q);
    q->Close();
    cache = std::move(table);
    return *cache;
}

void TovMainSettings::InitSprDefinitions()
{
    if (tSprDefinition)
        return;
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
    t.AddIndex(QStringLiteral("TABLENAME"), QStringLiteral("TABLENAME"), true);
    t.AddIndex(QStringLiteral("ALIASNAME"), QStringLiteral("ALIASNAME"), true);
}

void TovMainSettings::InitAnySprDefinitions()
{
    // The select list ends at the star: a comma before FROM would not parse.
    loadCache(tAnySprDefinition, QStringLiteral("DefineAnySpr"),
              {QStringLiteral("SELECT DefineAnySpr.* "), QStringLiteral("FROM DefineAnySpr order by id")});
}

TovMemTable &TovMainSettings::GetSprDefinition(qint64 AIdTypeSpr)
{
    InitSprDefinitions();
    tSprDefinition->SetIndexName(QStringLiteral("ID"));
    tSprDefinition->SetRange({AIdTypeSpr}, {AIdTypeSpr});
    return *tSprDefinition;
}

namespace
{
qint64 idByIndex(TovMemTable &t, const QString &index, const QString &value)
{
    t.SetIndexName(index);
    t.SetRange({value.toUpper()}, {value.toUpper()});
    const qint64 id = t.IsEmpty() ? 0 : t.FieldByName(QStringLiteral("ID")).AsInteger();
    t.CancelRange();
    return id;
}
} // namespace

qint64 TovMainSettings::GetSprIDByName(const QString &sName)
{
    InitSprDefinitions();
    return idByIndex(*tSprDefinition, QStringLiteral("TABLENAME"), sName);
}

qint64 TovMainSettings::GetSprIDByAlias(const QString &sName)
{
    InitSprDefinitions();
    return idByIndex(*tSprDefinition, QStringLiteral("ALIASNAME"), sName);
}

QString TovMainSettings::GetAliasBySprID(qint64 AIdTypeSpr)
{
    TovMemTable &t = GetSprDefinition(AIdTypeSpr);
    return t.IsEmpty() ? QString() : t.FieldByName(QStringLiteral("ALIASNAME")).AsString();
}

TovMemTable &TovMainSettings::GetSprFieldsDefinition(qint64 AIdTypeSpr)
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
    if (t.IndexFieldNames().isEmpty())
        t.SetIndexFieldNames(QStringLiteral("IDTYPESPR"));
    t.SetRange({AIdTypeSpr}, {AIdTypeSpr});
    return t;
}

TovMemTable &TovMainSettings::GetOtherSprFieldsDefinition(const QString &ATablename, qint64 AIdTypeSpr)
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
    name.replace(QLatin1Char('\''), QLatin1String("''"));
    t.SetFilter(QStringLiteral("TableName = '") + name + QStringLiteral("' and IdTypeSpr =") +
                QString::number(AIdTypeSpr));
    t.SetFiltered(true);
    return t;
}

TovMemTable &TovMainSettings::GetAnySprDefinition(qint64 AIdTypeSpr)
{
    InitAnySprDefinitions();
    tAnySprDefinition->SetFilter(QStringLiteral("Id =") + QString::number(AIdTypeSpr));
    tAnySprDefinition->SetFiltered(true);
    return *tAnySprDefinition;
}

TovMemTable &TovMainSettings::GetPaymentTypeByID(qint64 Id)
{
    TovMemTable &t =
        loadCache(tPAYMENTTYPES, QStringLiteral("HOTEL_PAYMENTTYPES"),
                  {QStringLiteral("SELECT * from HOTEL_PAYMENTTYPES "), QStringLiteral("ORDER BY Id")});
    const QString filter = QStringLiteral("Id = ") + QString::number(Id);
    if (t.Filter() != filter)
        t.SetFilter(filter);
    t.SetFiltered(true);
    return t;
}

qint64 TovMainSettings::GetIDFromAccountStateConst(const QString &AState)
{
    TovMemTable &t = loadCache(
        tAccountStates, QStringLiteral("HOTEL_ACCOUNTSTATES"),
        {QStringLiteral("SELECT Id, CODE from HOTEL_ACCOUNTSTATES "), QStringLiteral("ORDER BY CODE")});
    QString state = AState;
    state.replace(QLatin1Char('\''), QLatin1String("''"));
    t.SetFilter(QStringLiteral("CODE = '") + state + QStringLiteral("'"));
    t.SetFiltered(true);
    return t.IsEmpty() ? 0 : t.FieldByName(QStringLiteral("ID")).AsInteger();
}

bool TovMainSettings::IsStringField(const QString &FieldName, int &FieldLength)
{
    const qsizetype at = FieldName.indexOf(QRegularExpression(QStringLiteral("[_.]")));
    return at > 0 && IsStringFieldByTable(FieldName.left(at), FieldName.mid(at + 1), FieldLength);
}

bool TovMainSettings::IsStringFieldByTable(const QString &, const QString &, int &)
{
    return false;
}
