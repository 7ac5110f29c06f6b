#include "TAnyTableListingPanel.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSprBuilders.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"
#include "text/TextLoading.h"
#include "TfrSprKart.h"

#include <QAction>
#include <QVBoxLayout>

namespace
{
const QString kId = QStringLiteral("ID"), kStatus = QStringLiteral("STATUS"),
              kIsEdit = QStringLiteral("ISEDIT");
// Moving and viewing stay possible in a read-only panel; so do the commands without work.
const QStringList kReadOnlyKeys{
    QStringLiteral("first"), QStringLiteral("prior"),   QStringLiteral("next"),   QStringLiteral("last"),
    QStringLiteral("view"),  QStringLiteral("refresh"), QStringLiteral("filter"), QStringLiteral("unfilter"),
    QStringLiteral("print"), QStringLiteral("reports"), QStringLiteral("export")};
} // namespace

TAnyTableListingPanel::TAnyTableListingPanel(TovSession &session, QWidget *parent)
    : QWidget(parent), FSession(session)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame = new TfrSprKart(this);
    layout->addWidget(frame);
    FGrid = new TovDBGrid(this);
    layout->addWidget(FGrid, 1);
    FLocalTable = new TovMemTable(this);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FPacketInput = new QAction(TextByKey(QStringLiteral("kartpacketinput")), FGrid);
    FPacketInput->setShortcut(Qt::CTRL | Qt::Key_Insert);
    FGrid->addAction(FPacketInput);
    auto *view = new QAction(TextByKey(QStringLiteral("kartviewrecord")), FGrid);
    view->setShortcut(Qt::Key_Return);
    view->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(view);
    connect(view, &QAction::triggered, this, [this] { OpenCard(ovViewRecordMode); });
    FGrid->OnDblClick = [this](TovDBGrid *) { OpenCard(ovViewRecordMode); };
    auto on = [this](const char *key, auto slot) {
        connect(frame->Action(QLatin1String(key)), &QAction::triggered, this, slot);
    };
    on("first", [this] { FLocalTable->First(); });
    on("prior", [this] { FLocalTable->Prior(); });
    on("next", [this] { FLocalTable->Next(); });
    on("last", [this] { FLocalTable->Last(); });
    on("add", [this] { OpenCard(ovNewRecordMode); });
    on("copy", [this] { OpenCard(ovCopyRecordMode); });
    on("view", [this] { OpenCard(ovViewRecordMode); });
    on("edit", [this] { OpenCard(ovEditRecordMode); });
    on("delete", [this] { DeleteCurrent(); });
}

TAnyTableListingPanel::~TAnyTableListingPanel()
{
    FLocalTable->Close();
}

void TAnyTableListingPanel::Init()
{
    TovMainSettings *ms = &FSession.Settings();
    TovMemTable &d = ms->GetSprDefinition(FIdTypeSpr);
    auto text = [&d](const char *name) { return d.FieldByName(QLatin1String(name)).AsString().trimmed(); };
    FBookName = text("NAME");
    FTableName = text("TABLENAME");
    FAliasName = text("ALIASNAME").toUpper();
    if (FAliasName.isEmpty())
        FAliasName = FTableName.toUpper();
    FFieldsPrefix = FAliasName + u'_';
    FDataFilterText = text("FILTERTEXT");
    FFieldCode = text("FIELDCODE");
    FFieldName = text("FIELDNAME");
    const TovField *packet = d.FindField(QStringLiteral("USEPACKETINPUT"));
    const TovField *piField = d.FindField(QStringLiteral("PIFIELDNAME"));
    FPIFieldName = packet && piField && packet->AsInteger() == 1 ? piField->AsString().trimmed() : QString();
    FPacketInput->setVisible(!FPIFieldName.isEmpty());
    FS_FieldsInReestr.Clear();
    TovMainSettings::FieldLists lists;
    lists.S_Fields = &FS_FieldsInReestr;
    bool anyBoolean = false;
    ms->FillFieldsStrings(lists, QStringLiteral("ANYTABLE"), FIdTypeSpr, QString(), FFieldsPrefix, true,
                          anyBoolean, false);
    ApplyReadOnly();
}

// The book's filter goes in parentheses: an OR in it must not pull in other parents' rows.
QString TAnyTableListingPanel::Statement() const
{
    QStringList sql{QStringLiteral("SELECT ") + FTableName + QStringLiteral(".*"),
                    QStringLiteral("FROM ") + FTableName,
                    QStringLiteral("WHERE ") + FTableName + u'.' + FRelationField + QStringLiteral(" = ") +
                        QString::number(FRelationValue)};
    if (!FDataFilterText.isEmpty())
        sql << QStringLiteral("AND (") + FDataFilterText + u')';
    return sql.join(u'\n');
}

// The local columns keep the server's types, sizes, scales and nulls.
void TAnyTableListingPanel::CreateLocalTable(const QList<ovnet::WireColumn> &server)
{
    FServerColumns.clear();
    QList<ovnet::WireColumn> local;
    for (const QString &name : {kId, kStatus, kIsEdit})
        local << ovnet::WireColumn{name, ovnet::FieldType::Integer, 4, 0, {}, {}};
    for (ovnet::WireColumn c : server) {
        FServerColumns << c;
        const QString name = c.name.toUpper();
        if (name == kId || name == kStatus)
            continue;
        c.name = FFieldsPrefix + name;
        local << c;
    }
    FLocalTable->Close();
    FLocalTable->CreateTable(local);
    BuildColumns();
}

// One column per listed field ("NAME=caption;width"), in the book's order.
void TAnyTableListingPanel::BuildColumns()
{
    FGrid->ClearColumns();
    for (int i = 0; i < FS_FieldsInReestr.Count(); ++i) {
        const QString bound = FFieldsPrefix + FS_FieldsInReestr.Names(i).toUpper();
        if (!FLocalTable->FindField(bound))
            continue;
        const QString rest = FS_FieldsInReestr.ValueFromIndex(i);
        TovColumn *c = FGrid->CreateColumn();
        c->SetFieldName(bound);
        c->SetCaption(rest.section(u';', 0, 0));
        const int width = rest.section(u';', 1, 1).toInt();
        if (width > 0)
            c->SetWidth(width);
    }
}

void TAnyTableListingPanel::ReadData()
{
    std::unique_ptr<TovQuery> q(CreateQuery(FSession, nullptr));
    q->SetSQLText(Statement());
    q->Open();
    FLocalTable->DisableControls();
    CreateLocalTable(q->columns());
    S_DeletedRecords.Clear();
    FOriginals.clear();
    for (q->First(); !q->Eof(); q->Next()) {
        QVariantList original;
        FLocalTable->Append();
        for (int i = 0; i < q->FieldCount(); ++i) {
            const TovField *from = q->Fields(i);
            original << from->Value();
            const QString name = from->FieldName().toUpper();
            const QString to = name == kId || name == kStatus ? name : FFieldsPrefix + name;
            FLocalTable->FieldByName(to).SetValue(from->Value());
        }
        FLocalTable->FieldByName(kIsEdit).SetAsInteger(0);
        FLocalTable->Post();
        FOriginals.insert(q->FieldByName(kId).AsInteger(), original);
    }
    FLocalTable->First();
    FLocalTable->EnableControls();
    FGrid->SetDataSource(FLocalTable);
}

void TAnyTableListingPanel::SetRelationValue(qint64 value)
{
    if (value == FRelationValue || !FLocalTable->Active() || FLocalTable->IsEmpty()) {
        FRelationValue = value;
        return;
    }
    QList<TovDataSet::Bookmark> rows;
    for (FLocalTable->First(); !FLocalTable->Eof(); FLocalTable->Next())
        if (FLocalTable->FieldByName(kIsEdit).AsInteger() < 2)
            rows << FLocalTable->GetBookmark();
    if (!rows.isEmpty()) {
        qint64 next = FSession.Settings().GenId().GetFewNewGeneratorValues(FTableName, int(rows.size()) + 1);
        for (TovDataSet::Bookmark b : rows) {
            FLocalTable->GotoBookmark(b);
            FLocalTable->Edit();
            FLocalTable->FieldByName(kId).SetAsInteger(next++);
            FLocalTable->FieldByName(kIsEdit).SetAsInteger(2);
            FLocalTable->Post();
        }
        FLocalTable->First();
    }
    FRelationValue = value;
}

QList<ovnet::ResolveDelta> TAnyTableListingPanel::PendingDeltas() const
{
    ovnet::ResolveDelta d;
    d.table = FTableName;
    d.keyFields = {kId};
    QList<int> own; // the subordinate table's columns; looked-up ones stay local
    for (int i = 0; i < FServerColumns.size(); ++i)
        if (FServerColumns[i].relation.compare(FTableName, Qt::CaseInsensitive) == 0) {
            own << i;
            d.columns << FServerColumns[i];
        }
    if (!FLocalTable->Active())
        return {};
    auto current = [&]() {
        QVariantList row;
        for (const ovnet::WireColumn &c : d.columns) {
            const QString name = c.name.toUpper();
            if (name.compare(FRelationField, Qt::CaseInsensitive) == 0)
                row << QVariant(FRelationValue);
            else
                row << FLocalTable->FieldByName(name == kId || name == kStatus ? name : FFieldsPrefix + name)
                           .Value();
        }
        return row;
    };
    auto original = [&](qint64 id) {
        QVariantList row;
        const QVariantList all = FOriginals.value(id);
        for (int i : own)
            row << all.value(i);
        return row;
    };
    auto *table = FLocalTable;
    const TovDataSet::Bookmark at = table->GetBookmark();
    for (table->First(); !table->Eof(); table->Next()) {
        const qint64 mark = table->FieldByName(kIsEdit).AsInteger();
        if (mark == 2)
            d.inserted << current();
        else if (mark == 1) {
            d.oldRows << original(table->FieldByName(kId).AsInteger());
            d.newRows << current();
        }
    }
    for (int i = 0; i < S_DeletedRecords.Count(); ++i)
        if (FOriginals.contains(S_DeletedRecords[i].toLongLong()))
            d.deleted << original(S_DeletedRecords[i].toLongLong());
    table->GotoBookmark(at);
    return {d};
}

void TAnyTableListingPanel::ChangesWritten()
{
    ReadData();
}

void TAnyTableListingPanel::SetReadOnly(bool readOnly)
{
    if (FReadOnlySet && readOnly == FIsReadOnly && !FSystemDisabled)
        return;
    FIsReadOnly = readOnly || FSystemDisabled;
    FReadOnlySet = true;
    ApplyReadOnly();
}

void TAnyTableListingPanel::SetSystemDisabled(bool disabled)
{
    FSystemDisabled = disabled;
    SetReadOnly(FIsReadOnly);
}

void TAnyTableListingPanel::ApplyReadOnly()
{
    for (const QString &key : frame->Keys())
        frame->Action(key)->setEnabled(FIsReadOnly ? kReadOnlyKeys.contains(key)
                                                   : key != QLatin1String("view"));
    FPacketInput->setEnabled(FPacketInput->isVisible() && !FIsReadOnly);
}

void TAnyTableListingPanel::DeleteCurrent()
{
    if (FIsReadOnly || !FLocalTable->Active() || FLocalTable->IsEmpty())
        return;
    if (ConfirmDelete && !ConfirmDelete())
        return;
    // A row added in this card never reached the server: dropping it is enough.
    if (FLocalTable->FieldByName(kIsEdit).AsInteger() < 2)
        S_DeletedRecords.Add(QString::number(FLocalTable->FieldByName(kId).AsInteger()));
    FLocalTable->Delete();
    if (OnRowsChanged)
        OnRowsChanged();
}

void TAnyTableListingPanel::OpenCard(int mode)
{
    if (!OnOpenCard || !FLocalTable->Active() || (mode != ovNewRecordMode && FLocalTable->IsEmpty()))
        return;
    OnOpenCard(this, TovRecordMode(mode));
}
