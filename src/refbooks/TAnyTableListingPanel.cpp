/*
 * Shows the subordinate rows of one parent record in a grid over a local in-memory table, with a
 * command frame, a totals footer and packet input. Init reads the book's definition and field
 * lists; ReadData then loads the parent's rows and its added tables' rows, rebuilds the local
 * table and the grid columns, and stores each server row in FOriginals by ID. Edits are tracked in
 * the local ISEDIT column and deletions in S_DeletedRecords. PendingDeltas turns these marks and
 * the stored originals into resolve deltas for the server, and ChangesWritten reads everything
 * again. All statements select by FRelationField = FRelationValue.
 */
#include "TAnyTableListingPanel.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovNumberFormat.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSprBuilders.h"
#include "dataaccess/ovValue.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"
#include "text/TextLoading.h"
#include "TfrSprKart.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace
{
// ID and STATUS keep their own names in the local table, while every other server column gets the
// book's prefix. ISEDIT exists only locally: ReadData sets it to 0, PendingDeltas treats 1 as a
// changed row and 2 as a new one.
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
    FFooter = new QLabel(this);
    FFooter->setObjectName(QStringLiteral("footer"));
    FFooter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FFooter->hide();
    layout->addWidget(FFooter);
    FLocalTable = new TovMemTable(this);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FPacketInput = new QAction(TextByKey(QStringLiteral("kartpacketinput")), FGrid);
    FPacketInput->setShortcut(Qt::CTRL | Qt::Key_Insert);
    FGrid->addAction(FPacketInput);
    connect(FPacketInput, &QAction::triggered, this, [this] { AskPacket(); });
    // Only an unmodified Delete in an editable panel removes the row; setting the key to 0 keeps
    // the grid from handling it as well.
    FGrid->OnKeyDown = [this](TovDBGrid *, int &key, int shift) {
        if (key == Qt::Key_Delete && shift == 0 && !FIsReadOnly) {
            DeleteCurrent();
            key = 0;
        }
    };
    auto *view = new QAction(TextByKey(QStringLiteral("kartviewrecord")), FGrid);
    view->setShortcut(Qt::Key_Return);
    // As a widget shortcut, Return opens the card only while the grid itself has focus.
    view->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(view);
    connect(view, &QAction::triggered, this, [this] { OpenCard(ovViewRecordMode); });
    FGrid->OnDblClick = [this](TovDBGrid *) { OpenCard(ovViewRecordMode); };
    // Connects the frame's action for the given command key to a handler of this panel.
    auto on = [this](const char *key, auto slot) {
        connect(frame->Action(QLatin1String(key)), &QAction::triggered, this, slot);
    };
    on("first", [this] { FLocalTable->First(); });
    on("prior", [this] { FLocalTable->Prior(); });
    on("next", [this] { FLocalTable->Next(); });
    on("last", [this] { FLocalTable->Last(); });
    // Card commands pass through OpenCard, which leaves the work to the OnOpenCard handler.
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
    // FIdTypeSpr must already be set; every book property below is read from its definition.
    TovMemTable &d = ms->GetSprDefinition(FIdTypeSpr);
    auto text = [&d](const char *name) { return d.FieldByName(QLatin1String(name)).AsString().trimmed(); };
    FBookName = text("NAME");
    FTableName = text("TABLENAME");
    FAliasName = text("ALIASNAME").toUpper();
    // Without an alias the upper-cased table name serves as one, so a table Orders gives the
    // prefix "ORDERS_".
    if (FAliasName.isEmpty())
        FAliasName = FTableName.toUpper();
    FFieldsPrefix = FAliasName + u'_';
    FDataFilterText = text("FILTERTEXT");
    FFieldCode = text("FIELDCODE");
    FFieldName = text("FIELDNAME");
    const TovField *packet = d.FindField(QStringLiteral("USEPACKETINPUT"));
    const TovField *piField = d.FindField(QStringLiteral("PIFIELDNAME"));
    // Packet input needs USEPACKETINPUT equal to 1 and a PIFIELDNAME column; otherwise the name
    // stays empty and the action is hidden.
    FPIFieldName = packet && piField && packet->AsInteger() == 1 ? piField->AsString().trimmed() : QString();
    FPacketInput->setVisible(!FPIFieldName.isEmpty());
    const TovField *space = d.FindField(QStringLiteral("PIUSESPACE"));
    FPIUseSpace = space && space->AsInteger() == 1;
    TovMainSettings::FieldLists lists;
    TovStringList *all[] = {&FS_FieldsInReestr, &S_TableList, &S_FieldsFromSpr,   &S_LookupFields,
                            &S_Boolean,         &S_Mask,      &S_FieldsListIndex, &S_ValuesListIndex};
    // Clearing first makes a repeated Init start from empty lists before they are filled.
    for (TovStringList *l : all)
        l->Clear();
    lists.S_Fields = &FS_FieldsInReestr;
    lists.S_TableList = &S_TableList;
    lists.S_FieldsFromSpr = &S_FieldsFromSpr;
    lists.S_LookupFields = &S_LookupFields;
    lists.S_Boolean = &S_Boolean;
    lists.S_Mask = &S_Mask;
    lists.S_FieldsListIndex = &S_FieldsListIndex;
    lists.S_ValuesListIndex = &S_ValuesListIndex;
    bool anyBoolean = false;
    ms->FillFieldsStrings(lists, QStringLiteral("ANYTABLE"), FIdTypeSpr, QString(), FFieldsPrefix, true,
                          anyBoolean, false);
    TovStringList cut; // check-box names are compared by their first 25 characters
    // AddUnique keeps one entry when two names share their first 25 characters; AddColumn compares
    // bound.left(25) against these entries.
    for (const QString &line : S_Boolean.lines())
        cut.AddUnique(line.left(25));
    S_Boolean = cut;
    // Runs last, once the packet action's visibility is known, because that visibility decides
    // whether the action can be enabled.
    ApplyReadOnly();
}

// The book's filter stands apart: an OR in it must not pull in other parents' rows.
QString TAnyTableListingPanel::Statement() const
{
    // For table T, relation field PARENT_ID and value 7 this gives "SELECT T.*", the look-up
    // sub-selects with suffix "_N", "FROM T", the joins, "WHERE T.PARENT_ID = 7" and, with a
    // filter, "AND T.ID IN (SELECT ID FROM T WHERE filter)".
    QStringList sql{QStringLiteral("SELECT ") + FTableName + QStringLiteral(".*")};
    const QString looked =
        BuildSubSelects(S_FieldsFromSpr, FTableName, QString(), S_LookupFields, QStringLiteral("_N"));
    if (!looked.isEmpty())
        sql << looked;
    sql << QStringLiteral("FROM ") + FTableName;
    const QString joins = BuildJoins(S_FieldsFromSpr, FTableName, QString(), S_LookupFields);
    if (!joins.isEmpty())
        sql << joins;
    sql << QStringLiteral("WHERE ") + FTableName + u'.' + FRelationField + QStringLiteral(" = ") +
               QString::number(FRelationValue);
    // in a scope of its own, where the joined look-ups cannot make its names ambiguous
    if (!FDataFilterText.isEmpty())
        sql << QStringLiteral("AND ") + FTableName + QStringLiteral(".ID IN (SELECT ID FROM ") + FTableName +
                   QStringLiteral(" WHERE ") + FDataFilterText + u')';
    return sql.join(u'\n');
}

// The local columns keep the server's types, sizes, scales and nulls.
void TAnyTableListingPanel::CreateLocalTable(const QList<ovnet::WireColumn> &server)
{
    // FServerColumns keeps every server column in server order, ID and STATUS included, so its
    // indexes match the values stored per row in FOriginals.
    FServerColumns.clear();
    QList<ovnet::WireColumn> local;
    for (const QString &name : {kId, kStatus, kIsEdit})
        local << ovnet::WireColumn{name, ovnet::FieldType::Integer, 4, 0, {}, {}};
    for (ovnet::WireColumn c : server) {
        FServerColumns << c;
        const QString name = c.name.toUpper();
        // The server's ID and STATUS fill the fixed columns added above, so they are not added a
        // second time.
        if (name == kId || name == kStatus)
            continue;
        c.name = FFieldsPrefix + name;
        local << c;
    }
    // Added-table columns are named as table, "_", then column; each table's ID is skipped because
    // the row's own ID links it.
    for (auto it = FAddedColumns.cbegin(); it != FAddedColumns.cend(); ++it)
        for (ovnet::WireColumn c : it.value())
            if (c.name.compare(kId, Qt::CaseInsensitive) != 0) {
                c.name = it.key() + u'_' + c.name.toUpper();
                local << c;
            }
    FLocalTable->Close();
    FLocalTable->CreateTable(local);
    // The columns are built after the table, because AddColumn binds only to fields that the local
    // table has.
    BuildColumns();
}

// The status image, then one column per listed field ("NAME=caption;width") in the book's order,
// then the look-ups the book adds.
void TAnyTableListingPanel::BuildColumns()
{
    FGrid->ClearColumns();
    FFooterFields.clear();
    TovColumn *status = FGrid->CreateColumn();
    status->SetFieldName(kStatus);
    status->SetImageComboBox(2);
    status->SetCaption(QString());
    status->SetWidth(16);
    for (int i = 0; i < FS_FieldsInReestr.Count(); ++i)
        AddColumn(FS_FieldsInReestr.Names(i).toUpper(), FS_FieldsInReestr.ValueFromIndex(i));
    for (int i = 0; i < S_LookupFields.Count(); ++i) {
        const QString name = S_LookupFields.Names(i);
        // Entries whose names end in "." are skipped; a look-up's caption comes from the entry
        // named with a trailing dot. A look-up whose "_N" column is already shown is not added
        // twice.
        if (!name.endsWith(u'.') && !FGrid->ColumnByField(FFieldsPrefix + name + QStringLiteral("_N")))
            AddColumn(name, S_LookupFields.Values(name + u'.'));
    }
    for (int i = 0; i < FGrid->ColumnCount(); ++i)
        FGrid->Columns(i)->GroupSummaryFormat = QString();
}

// A reference or a look-up shows the name read beside it ("_N"), never the identifier.
void TAnyTableListingPanel::AddColumn(const QString &name, const QString &captionAndWidth)
{
    // "CUSTOMERS.NAME" binds to CUSTOMERS_NAME, and "PRICE" with prefix "ORDERS_" binds to
    // ORDERS_PRICE; when ORDERS_PRICE_N exists, the column binds to that field instead.
    QString bound = name.indexOf(u'.', 1) > 0 ? QString(name).replace(u'.', u'_') : FFieldsPrefix + name;
    if (FLocalTable->FindField(bound + QStringLiteral("_N")))
        bound += QStringLiteral("_N");
    const TovField *f = FLocalTable->FindField(bound);
    // A name without a local field gets no column at all.
    if (!f)
        return;
    TovColumn *c = FGrid->CreateColumn();
    c->SetFieldName(bound);
    // "Qty;80" gives caption Qty and width 80, ";80" gives no caption and width 80, and "Qty" with
    // no semicolon gives neither.
    const qsizetype semi = captionAndWidth.indexOf(u';');
    c->SetCaption(semi > 0 ? captionAndWidth.left(semi) : QString());
    const int width = semi < 0 ? 0 : captionAndWidth.mid(semi + 1).toInt();
    if (width > 0)
        c->SetWidth(width);
    const bool numeric = f->DataType() == ovnet::FieldType::Integer ||
                         f->DataType() == ovnet::FieldType::Double ||
                         f->DataType() == ovnet::FieldType::Decimal;
    // The checks run in a fixed order: check box, then the printed-mark image, then list index,
    // then numeric. Only a numeric field that matches none of the earlier checks gets a footer
    // total and a mask.
    if (S_Boolean.Contains(bound.left(25))) {
        c->SetIsCheckBox(true);
    } else if (bound.contains(QLatin1String("WASPRINTED"))) {
        c->SetImageComboBox(8);
    } else if (S_FieldsListIndex.Contains(bound)) {
        const TovStringList items = S_ValuesListIndex;
        c->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        c->OnGetDisplayText = [items, bound](const QVariant &v) {
            // The list's text is found under bound, "_" and the value, so value 3 of ORDERS_KIND
            // reads the entry ORDERS_KIND_3; a null shows as empty.
            return ovvalue::isNull(v) ? QString()
                                      : items.Values(bound + u'_' + ovvalue::toString(v).trimmed());
        };
    } else if (numeric) {
        FFooterFields << bound;
        const QString mask = S_Mask.Values(bound);
        if (!mask.isEmpty())
            c->OnGetDisplayText = [mask](const QVariant &v) {
                return ovvalue::isNull(v) ? QString() : FormatFloat(mask, ovvalue::toFloat(v));
            };
    }
}

void TAnyTableListingPanel::ReadData()
{
    // The query is opened before anything local changes, so a failing read leaves the previous
    // table and originals as they were.
    std::unique_ptr<TovQuery> q(CreateQuery(FSession, nullptr));
    q->SetSQLText(Statement());
    q->Open();
    FLocalTable->DisableControls();
    // Added tables are read before the local table is created, because their columns become local
    // columns.
    ReadAddedTables();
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
        // Rows are matched by ID: the added tables' rows and FOriginals are both keyed by it.
        const qint64 id = q->FieldByName(kId).AsInteger();
        for (auto t = FAddedOriginals.cbegin(); t != FAddedOriginals.cend(); ++t) {
            // A parent row without an added row gets an empty list, so its added fields stay null.
            const QVariantList row = t.value().value(id);
            const QList<ovnet::WireColumn> &columns = FAddedColumns.value(t.key());
            for (int i = 0; i < row.size() && i < columns.size(); ++i)
                if (TovField *to = FLocalTable->FindField(t.key() + u'_' + columns[i].name.toUpper());
                    to && columns[i].name.compare(kId, Qt::CaseInsensitive) != 0)
                    to->SetValue(row[i]);
        }
        // Every row read from the server starts unchanged.
        FLocalTable->FieldByName(kIsEdit).SetAsInteger(0);
        FLocalTable->Post();
        FOriginals.insert(id, original);
    }
    FLocalTable->First();
    FLocalTable->EnableControls();
    // The grid is attached only after the fill, once controls are enabled again and the table is
    // on its first row.
    FGrid->SetDataSource(FLocalTable);
    UpdateFooter();
}

// The rows the parent's records have in each added table: one statement a table.
void TAnyTableListingPanel::ReadAddedTables()
{
    FAddedColumns.clear();
    FAddedOriginals.clear();
    for (const QString &table : S_TableList.lines()) {
        std::unique_ptr<TovQuery> q(CreateQuery(FSession, nullptr));
        // With table EXTRA this reads "SELECT * FROM EXTRA WHERE ID IN (SELECT ID FROM T WHERE
        // PARENT_ID = 7)". An added table's rows share their ID with the book's rows, and of two
        // rows with the same ID the last one read is kept.
        q->SetSQLText(QStringLiteral("SELECT * FROM ") + table +
                      QStringLiteral(" WHERE ID IN (SELECT ID FROM ") + FTableName +
                      QStringLiteral(" WHERE ") + FRelationField + QStringLiteral(" = ") +
                      QString::number(FRelationValue) + u')');
        q->Open();
        FAddedColumns.insert(table, q->columns());
        QHash<qint64, QVariantList> &rows = FAddedOriginals[table];
        for (q->First(); !q->Eof(); q->Next()) {
            QVariantList row;
            for (int i = 0; i < q->FieldCount(); ++i)
                row << q->Fields(i)->Value();
            rows.insert(q->FieldByName(kId).AsInteger(), row);
        }
    }
}

void TAnyTableListingPanel::SetRelationValue(qint64 value)
{
    // With the same parent, or with nothing loaded, only the value is stored.
    if (value == FRelationValue || !FLocalTable->Active() || FLocalTable->IsEmpty()) {
        FRelationValue = value;
        return;
    }
    QList<TovDataSet::Bookmark> rows;
    // Bookmarks are gathered in one pass and the rows are edited in a second pass.
    for (FLocalTable->First(); !FLocalTable->Eof(); FLocalTable->Next())
        if (FLocalTable->FieldByName(kIsEdit).AsInteger() < 2)
            rows << FLocalTable->GetBookmark();
    if (!rows.isEmpty()) {
        // Rows that are not yet new get fresh IDs and mark 2, so a save inserts copies under the
        // new parent and leaves the old parent's rows alone. For 3 rows the generator is asked for
        // 4 values; the rows take the returned value and the two after it.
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
    // Only columns whose relation is the book's table are sent; own holds their server indexes so
    // original rows can be cut to the same columns.
    QList<int> own; // the subordinate table's columns; looked-up ones stay local
    for (int i = 0; i < FServerColumns.size(); ++i)
        if (FServerColumns[i].relation.compare(FTableName, Qt::CaseInsensitive) == 0) {
            own << i;
            d.columns << FServerColumns[i];
        }
    // With no active table no deltas are returned at all, for the added tables included.
    if (!FLocalTable->Active())
        return {};
    auto current = [&]() {
        QVariantList row;
        for (const ovnet::WireColumn &c : d.columns) {
            const QString name = c.name.toUpper();
            // The relation column always carries the current parent, so moved rows are written
            // under it.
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
        // An ID that was never read gives an empty row, and value(i) then fills the result with
        // invalid variants.
        const QVariantList all = FOriginals.value(id);
        for (int i : own)
            row << all.value(i);
        return row;
    };
    auto *table = FLocalTable;
    // The bookmark is restored at the end so the user's current row does not change.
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
    // The book's own delta comes first, then those of the added tables.
    return QList<ovnet::ResolveDelta>{d} + AddedTableDeltas();
}

// An added table's row of every new or changed row (inserted when there was none and the row
// gives it a value), and of every deleted one.
QList<ovnet::ResolveDelta> TAnyTableListingPanel::AddedTableDeltas() const
{
    QList<ovnet::ResolveDelta> out;
    auto *table = FLocalTable;
    for (auto it = FAddedColumns.cbegin(); it != FAddedColumns.cend(); ++it) {
        ovnet::ResolveDelta d;
        d.table = it.key();
        d.keyFields = {kId};
        d.columns = it.value();
        const QHash<qint64, QVariantList> &was = FAddedOriginals.value(it.key());
        const TovDataSet::Bookmark at = table->GetBookmark();
        for (table->First(); !table->Eof(); table->Next()) {
            const qint64 mark = table->FieldByName(kIsEdit).AsInteger();
            // Unchanged rows give the added tables nothing.
            if (mark == 0)
                continue;
            const qint64 id = table->FieldByName(kId).AsInteger();
            QVariantList now;
            bool anyValue = false;
            for (const ovnet::WireColumn &c : d.columns) {
                if (c.name.compare(kId, Qt::CaseInsensitive) == 0) {
                    // The ID column takes the row's own ID so that the added row stays linked to
                    // it.
                    now << QVariant(id);
                    continue;
                }
                const TovField *f = table->FindField(it.key() + u'_' + c.name.toUpper());
                now << (f ? f->Value() : QVariant());
                anyValue = anyValue || !now.last().isNull();
            }
            // A changed row with an existing added row becomes an update. Otherwise the row is
            // inserted, but only when some non-ID column holds a value: a new row with all added
            // fields null gives no added row.
            if (mark == 1 && was.contains(id)) {
                d.oldRows << was.value(id);
                d.newRows << now;
            } else if (anyValue) {
                d.inserted << now;
            }
        }
        table->GotoBookmark(at);
        for (const QString &deleted : S_DeletedRecords.lines())
            if (was.contains(deleted.toLongLong()))
                d.deleted << was.value(deleted.toLongLong());
        // Added tables with nothing to write are left out of the result.
        if (!d.inserted.isEmpty() || !d.newRows.isEmpty() || !d.deleted.isEmpty())
            out << d;
    }
    return out;
}

void TAnyTableListingPanel::ChangesWritten()
{
    // The re-read resets every mark, the originals and the deletions to the server's state after
    // the write.
    ReadData();
}

void TAnyTableListingPanel::SetReadOnly(bool readOnly)
{
    // A repeated call with the same value does nothing unless the system disable is on. While it
    // is on the panel is read-only whatever is passed.
    if (FReadOnlySet && readOnly == FIsReadOnly && !FSystemDisabled)
        return;
    FIsReadOnly = readOnly || FSystemDisabled;
    FReadOnlySet = true;
    ApplyReadOnly();
}

void TAnyTableListingPanel::SetSystemDisabled(bool disabled)
{
    // Lifting the disable keeps the panel read-only until SetReadOnly(false), because FIsReadOnly
    // was forced to true while it was on.
    FSystemDisabled = disabled;
    SetReadOnly(FIsReadOnly);
}

void TAnyTableListingPanel::ApplyReadOnly()
{
    for (const QString &key : frame->Keys())
        frame->Action(key)->setEnabled(FIsReadOnly ? kReadOnlyKeys.contains(key)
                                                   : key != QLatin1String("view"));
    // Packet input works only when the book uses it and the panel is editable.
    FPacketInput->setEnabled(FPacketInput->isVisible() && !FIsReadOnly);
}

void TAnyTableListingPanel::DeleteCurrent()
{
    if (FIsReadOnly || !FLocalTable->Active() || FLocalTable->IsEmpty())
        return;
    // Without a ConfirmDelete handler the row is deleted without asking.
    if (ConfirmDelete && !ConfirmDelete())
        return;
    // A row added in this card never reached the server: dropping it is enough.
    if (FLocalTable->FieldByName(kIsEdit).AsInteger() < 2)
        S_DeletedRecords.Add(QString::number(FLocalTable->FieldByName(kId).AsInteger()));
    FLocalTable->Delete();
    UpdateFooter();
    if (OnRowsChanged)
        OnRowsChanged();
}

// New rows of the packet-input field, one a value, marked new for the card's save.
int TAnyTableListingPanel::AddPacket(const QStringList &values)
{
    // Returns the number of rows added; it returns 0 when the panel is read-only, has no packet
    // field or no active table, when the target field is missing, or when every value is blank.
    if (FIsReadOnly || FPIFieldName.isEmpty() || !FLocalTable->Active())
        return 0;
    TovField *target = FLocalTable->FindField(FFieldsPrefix + FPIFieldName.toUpper());
    QStringList taken;
    // Values are trimmed and blanks dropped, so [" A ", "", "B"] gives A and B and asks the
    // generator for 3 IDs.
    for (const QString &v : values)
        if (!v.trimmed().isEmpty())
            taken << v.trimmed();
    if (!target || taken.isEmpty())
        return 0;
    qint64 next = FSession.Settings().GenId().GetFewNewGeneratorValues(FTableName, int(taken.size()) + 1);
    for (const QString &v : std::as_const(taken)) {
        FLocalTable->Append();
        FLocalTable->FieldByName(kId).SetAsInteger(next++);
        FLocalTable->FieldByName(kStatus).SetAsInteger(0);
        FLocalTable->FieldByName(kIsEdit).SetAsInteger(2);
        // Each new row is tied to the current parent when the relation field is a local column.
        if (TovField *rel = FLocalTable->FindField(FFieldsPrefix + FRelationField.toUpper()))
            rel->SetAsInteger(FRelationValue);
        // A size of 0 or less sets no limit; otherwise the value is cut to the field's size.
        target->SetAsString(v.left(target->Size() > 0 ? target->Size() : v.size()));
        FLocalTable->Post();
    }
    UpdateFooter();
    if (OnRowsChanged)
        OnRowsChanged();
    return int(taken.size());
}

// The values typed one a line (or between spaces when the book says so).
void TAnyTableListingPanel::AskPacket()
{
    // The check also covers the Ctrl+Insert shortcut, which stays bound while the action is
    // disabled.
    if (!FPacketInput->isEnabled())
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getMultiLineText(this, TextByKey(QStringLiteral("kartpacketinput")),
                                       TextByKey(QStringLiteral("kartpackethint")), QString(), &ok);
    if (!ok)
        return;
    // With spaces allowed, "12 34" and a new line with "56" give three values; without them they
    // give "12 34" and "56".
    const QRegularExpression split(FPIUseSpace ? QStringLiteral("[\\r\\n ]+") : QStringLiteral("[\\r\\n]+"));
    AddPacket(text.split(split, Qt::SkipEmptyParts));
}

QString TAnyTableListingPanel::FooterText() const
{
    QStringList parts;
    for (const QString &name : FFooterFields) {
        const TovColumn *c = FGrid->ColumnByField(name);
        // With no active table the index is -1, and the field is skipped.
        const int field = FLocalTable->Active() ? FLocalTable->FieldByName(name).Index() : -1;
        if (!c || field < 0)
            continue;
        double sum = 0;
        // Every row is summed and nulls are skipped; a total of 1234.5 is shown as "Caption:
        // 1,234.5", with four spaces between fields.
        for (int r = 0; r < FLocalTable->RecordCount(); ++r) {
            const QVariant v = FLocalTable->valueAt(r, field);
            if (!ovvalue::isNull(v))
                sum += ovvalue::toFloat(v);
        }
        parts << c->Caption() + QStringLiteral(": ") + FormatFloat(QStringLiteral(",0.###"), sum);
    }
    return parts.join(QStringLiteral("    "));
}

void TAnyTableListingPanel::UpdateFooter()
{
    FFooter->setText(TextByKey(QStringLiteral("karttotal")) + u' ' + FooterText());
    // The footer is shown only when some column qualified for a total.
    FFooter->setVisible(!FFooterFields.isEmpty());
}

void TAnyTableListingPanel::OpenCard(int mode)
{
    // Nothing opens without a handler or an active table; every mode except new also needs a
    // current row.
    if (!OnOpenCard || !FLocalTable->Active() || (mode != ovNewRecordMode && FLocalTable->IsEmpty()))
        return;
    OnOpenCard(this, TovRecordMode(mode));
}
