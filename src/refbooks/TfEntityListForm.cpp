/*
 * Builds the generic reference-book list: a command bar, a hidden search bar, and a grid bound to
 * the list query. It then reads the book's metadata into rights, names, field lists and columns.
 * SetIdTypeSpr has to come first, because InitData loads the definition from it, and only after
 * that can RefreshData build the statement through StatementParts and open it. RefreshOneRecord
 * reads one row again through a second query that uses the same statement plus an identifier
 * condition, and patches the list in place. The user's grid layout is loaded per book and saved
 * when the form closes.
 */
#include "TfEntityListForm.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovIncrementalSearch.h"
#include "grid/TovInsertRecord.h"
#include "shell/AnyDialog.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TovCommandBar.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <QVBoxLayout>

namespace
{
// Rights of module 3: a reference book's functions.
constexpr int kBookModule = 3;
// Function numbers checked together with the book module; the copy command uses the add right.
constexpr int kEditFunction = 1, kAddFunction = 3, kDeleteFunction = 4;
} // namespace

TfEntityListForm::TfEntityListForm(TovSession &session, QWidget *parent)
    : TAdvancedTunableForm(session, parent), FSession(session)
{
    setObjectName(QStringLiteral("fEntityListForm"));
    setWindowTitle(QStringLiteral("::"));
    // qSpr holds the list, keyed on ID; qRefreshOneRecord is used only for single-row reads.
    qSpr = CreateQuery(session, this);
    qSpr->setObjectName(QStringLiteral("qSpr"));
    qSpr->SetKeyFields(QStringLiteral("ID"));
    qRefreshOneRecord = CreateQuery(session, this);
    qRefreshOneRecord->setObjectName(QStringLiteral("qRefreshOneRecord"));

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FToolBar = new TovCommandBar(this);
    FToolBar->setObjectName(QStringLiteral("tbSpr"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FLayout->addWidget(FToolBar);
    FSearchBar = new QWidget(this);
    FSearchBar->setObjectName(QStringLiteral("laySearch"));
    FSearchBar->setLayout(new QHBoxLayout);
    FSearchBar->layout()->setContentsMargins(4, 2, 4, 2);
    FSearchBar->hide();
    FLayout->addWidget(FSearchBar);

    grd = new TovDBGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    grd->InitSetting();
    grd->SetDataSource(qSpr);
    grd->SetGridMode(true);
    FLayout->addWidget(grd, 1);
    FGridMenu = new QMenu(this);
    FGridMenu->setObjectName(QStringLiteral("pmSpr"));
    // ApplyRights looks these actions up by key and dereferences the result, so they must exist
    // before any book is set.
    BuildCommands();
    grd->SetPopupMenu(FGridMenu);
    grd->OnDblClick = [this](TovDBGrid *) { GridDblClick(); };
    BuildSearchAndMarks();
    BuildLive();
}

// The typed term takes effect by re-reading the list; the marks draw the grid's indicator.
void TfEntityListForm::BuildSearchAndMarks()
{
    auto *caption = new QLabel(TextByKey(QStringLiteral("::IncrementalSearch")), FSearchBar);
    FSearchBar->layout()->addWidget(caption);
    FSearch = new TovIncrementalSearch(FSearchBar);
    FSearch->setObjectName(QStringLiteral("edSearch"));
    FSearch->setFixedWidth(200);
    FSearch->IsUpperFiltrInSearch = true;
    FSearch->AfterChange = [this](QObject *) { RefreshData(); };
    FSearchBar->layout()->addWidget(FSearch);
    static_cast<QHBoxLayout *>(FSearchBar->layout())->addStretch(1);
    FInsertRecord = new TovInsertRecord(this);
    FInsertRecord->SetGrid(grd);
    FInsertRecord->SetFieldId(QStringLiteral("ID"));
    grd->OnGetIconIndex = [this](QObject *sender, int record, int col, int row, const QString &field,
                                 const QVariant &value, int &index) {
        FInsertRecord->oncxGetIconIndex(sender, record, col, row, field, value, index);
    };
    grd->OnKeyDown = [this](TovDBGrid *, int &key, int shift) {
        // Marking keys reach the marks only for a book with packet input, and not while the search
        // box is being edited with text in it, so typed search characters are not treated as
        // marking.
        if (FMarking && !(FSearch->InEdited() && !FSearch->text().isEmpty()))
            FInsertRecord->KeyDown(key, shift);
    };
}

TfEntityListForm::~TfEntityListForm() = default;

void TfEntityListForm::SetIdTypeSpr(int id)
{
    // A new book reloads its definition and columns but does not read rows; RefreshData does that.
    if (id > 0 && id != FIdTypeSpr) {
        FIdTypeSpr = id;
        InitData();
    }
}

void TfEntityListForm::SetSystemFilterText(const QString &text)
{
    FSystemFilterText = text;
    // With first filter "A=1" and system filter "B=2" the result is "A=1 and (B=2)". An empty
    // first filter gives "(B=2)", and an empty system filter leaves the first filter alone.
    FullFilterText = FirstFilterText;
    if (!FSystemFilterText.trimmed().isEmpty())
        FullFilterText =
            (FirstFilterText.trimmed().isEmpty() ? QString() : FirstFilterText + QStringLiteral(" and ")) +
            QLatin1Char('(') + FSystemFilterText + QLatin1Char(')');
}

bool TfEntityListForm::FunctionGranted(int function) const
{
    TdHR *hr = FSession.HR();
    // Granted only when the rights object exists and returns a positive value for this book's
    // rights identifier.
    return hr && hr->FunctionAllowed(IdRights, function, kBookModule) > 0;
}

void TfEntityListForm::InitData()
{
    if (FIdTypeSpr == 0)
        return;
    TovMemTable &definition = FSession.Settings().GetSprDefinition(FIdTypeSpr);
    // An unknown book shows a message and leaves the form without columns.
    if (definition.IsEmpty()) {
        FSession.Dialogs().Message(TextByKey(QStringLiteral("sprnotfound")));
        return;
    }
    definition.First();
    IsStatusAsDocument = definition.FieldByName(QStringLiteral("ISSTATUSASDOCUMENT")).AsInteger() == 1;
    // FunctionGranted reads IdRights, so it has to be set before ApplyRights runs.
    IdRights = int(definition.FieldByName(QStringLiteral("ID")).AsInteger());
    ApplyRights(definition);
    ReadDefinition(definition); // before the field lists: they move the definition cache
    FillFieldLists();
    grd->BeginUpdate();
    BuildColumns();
    grd->EndUpdate();
    // The layout is stored per book: book 7 uses the key OVANYSPR_7.
    grd->GridOwnerName = (QStringLiteral("OVAnySpr_") + QString::number(FIdTypeSpr)).toUpper();
    // Records whether a stored layout was loaded, so RefreshData can clear it once if the
    // statement then fails.
    IsLoadingUserSetting = FLayoutStored = grd->LoadUserSetting(FSession);
}

void TfEntityListForm::ApplyRights(const TovMemTable &definition)
{
    auto flag = [&](const char *name) {
        return definition.FieldByName(QLatin1String(name)).AsInteger() != 0;
    };
    FIsRestrictAdd = flag("ISRESTRICTADD");
    FisRestrictEdit = flag("ISRESTRICTEDIT");
    FIsRestrictDelete = flag("ISRESTRICTDELETE");
    // A command is shown only when the book does not restrict it and the user holds the function.
    const bool canEdit = !FisRestrictEdit && FunctionGranted(kEditFunction);
    const bool canAdd = !FIsRestrictAdd && FunctionGranted(kAddFunction);
    const bool canDelete = !FIsRestrictDelete && FunctionGranted(kDeleteFunction);
    FActions.value(QStringLiteral("edit"))->setVisible(canEdit);
    FActions.value(QStringLiteral("add"))->setVisible(canAdd);
    FActions.value(QStringLiteral("copy"))->setVisible(canAdd);
    FActions.value(QStringLiteral("delete"))->setVisible(canDelete);
}

void TfEntityListForm::ReadDefinition(const TovMemTable &definition)
{
    auto text = [&](const char *name) {
        return definition.FieldByName(QLatin1String(name)).AsString().trimmed();
    };
    FieldName = text("FIELDNAME").toUpper();
    // A list opened without a caption of its own (a pick list) is named after its book.
    const QString bookName = text("NAME");
    if (!bookName.isEmpty() && (windowTitle() == QLatin1String("::") ||
                                windowTitle() == TextByKey(QStringLiteral("::TfEntityListForm")) ||
                                windowTitle() == TextByKey(QStringLiteral("::TfAnyTableFiltered"))))
        setWindowTitle(bookName);
    FirstFilterText = text("FILTERTEXT");
    // Applying the current system filter again joins it with the first filter just read.
    SetSystemFilterText(FSystemFilterText);
    TableName = text("TABLENAME").toUpper();
    AliasName = text("ALIASNAME").toUpper();
    // The alias defaults to the table name, and the prefix is the alias plus an underscore: alias
    // GOODS gives GOODS_.
    if (AliasName.isEmpty())
        AliasName = TableName;
    FieldsPrefix = AliasName + QLatin1Char('_');
    // Unsorted, the statement orders the rows by the name column (see the order line).
    grd->ImplicitOrderField =
        FieldName.contains(u'.') ? QString(FieldName).replace(u'.', u'_') : FieldsPrefix + FieldName;
    grd->NStartSearch = int(definition.FieldByName(QStringLiteral("NSTARTSEARCH")).AsInteger());
    grd->NLocalSearch = int(definition.FieldByName(QStringLiteral("NLOCALSEARCH")).AsInteger());
    FSearch->SetNStartSearch(grd->NStartSearch);
    FSearch->SetNLocalSearch(grd->NLocalSearch);
    // a book with packet input works on marked records
    const TovField *packets = definition.FindField(QStringLiteral("USEPACKETINPUT"));
    // When the definition has no USEPACKETINPUT field, marking stays off.
    FMarking = packets && packets->AsInteger() == 1;
}

void TfEntityListForm::FillFieldLists()
{
    // Every list is emptied first so a change of book never mixes fields; S_Memo is filled later
    // by BuildColumns.
    for (TovStringList *l : {&S_AnyTableFields, &S_TableList, &S_FieldsFromSpr, &S_LookupFields, &S_Boolean,
                             &S_Mask, &S_FieldsListIndex, &S_ValuesListIndex, &S_Memo, &S_AliasesList})
        l->Clear();
    TovMainSettings::FieldLists lists;
    lists.S_Fields = &S_AnyTableFields;
    lists.S_LookupFields = &S_LookupFields;
    lists.S_Mask = &S_Mask;
    lists.S_Boolean = &S_Boolean;
    lists.S_FieldsListIndex = &S_FieldsListIndex;
    lists.S_ValuesListIndex = &S_ValuesListIndex;
    lists.S_FieldsFromSpr = &S_FieldsFromSpr;
    lists.S_TableList = &S_TableList;
    bool booleans = false;
    FSession.Settings().FillFieldsStrings(lists, QStringLiteral("AnyTable"), FIdTypeSpr, QString(),
                                          FieldsPrefix, true, booleans, false);
}

TSprListStatement TfEntityListForm::StatementParts() const
{
    TSprListStatement s;
    s.TableName = TableName;
    s.AliasName = AliasName;
    s.FieldsPrefix = FieldsPrefix;
    s.FieldName = FieldName;
    s.FullFilterText = FullFilterText;
    // Prefers the short sort name and falls back to the name field when nothing is sorted. The
    // name field's full order is always appended, so sorting on PRICE gives "PRICE," followed by
    // the name's order.
    QString sortText = grd->SortFieldNameFew().isEmpty() ? grd->SortFieldName() : grd->SortFieldNameFew();
    // The per-column order parts are added only while a sort is set.
    if (!grd->SortFieldName().trimmed().isEmpty())
        for (const QString &name : grd->SortFieldNames)
            s.SortOrder << grd->GetFullOrderString(name.trimmed());
    if (sortText.trimmed().isEmpty())
        sortText = FieldName;
    s.LookupOrderText = sortText + QLatin1Char(',') + grd->GetFullOrderString(FieldName);
    s.S_AnyTableFields = S_AnyTableFields;
    s.S_FieldsFromSpr = S_FieldsFromSpr;
    s.S_LookupFields = S_LookupFields;
    return s;
}

QStringList TfEntityListForm::ListStatement()
{
    return StatementParts().Build(S_TableList);
}

// The statement is replaced, closing the list, only when its text changed or a search emptied it.
void TfEntityListForm::ReopenList()
{
    const QStringList sql = ListStatement();
    // Drops any local filter left over from before.
    qSpr->SetFilter(QString());
    qSpr->SetFiltered(false);
    // IsEmpted forces the statement to be set again even when its text is unchanged.
    if (sql != qSpr->GetSQL() || qSpr->IsEmpted) {
        qSpr->IsEmpted = false;
        qSpr->SetSQL(sql);
    }
    qSpr->Open();
}

void TfEntityListForm::RefreshData()
{
    if (FIdTypeSpr == 0)
        return;
    WatchTableBeforeReading();
    // Detached so that reopening does not fire the handler row by row; restore attaches it again
    // on every way out.
    qSpr->AfterScroll = nullptr;
    grd->BeginUpdate();
    qSpr->Close();
    qSpr->DisableControls();
    auto restore = [this] {
        qSpr->EnableControls();
        grd->EndUpdate();
        qSpr->AfterScroll = [this](TovDataSet &) {
            if (AfterScroll)
                AfterScroll();
        };
    };
    // Only a failure with a stored layout that clears successfully gets a second try. Any other
    // failure, or a second failure, is rethrown after restore.
    try {
        try {
            ReopenList();
        } catch (const std::exception &) {
            // a stored layout can break the statement: cleared, it gets one more try
            if (!FLayoutStored || !grd->ClearUserSetting(FSession, true))
                throw;
            // Cleared once, so a later failure is not retried.
            FLayoutStored = false;
            qSpr->Close();
            ReopenList();
        }
    } catch (...) {
        restore();
        throw;
    }
    IsLoadingUserSetting = true;
    restore();
    WatchRows();
    // Called once for the new current row, because nothing fired during the reopen.
    if (AfterScroll)
        AfterScroll();
}

// The list's own conditions stay (filter, closed records, joins qualified): only this record comes
// back, or nothing when it no longer belongs to the list, which then loses the row.
void TfEntityListForm::RefreshOneRecord(qint64 idRecord)
{
    // 0 names no record, so the whole list is read again.
    if (idRecord == 0) {
        RefreshData();
        return;
    }
    // A closed list has no rows to patch.
    if (!qSpr->Active())
        return;
    if (qSpr->Windowed()) { // rows in windows are read again, not changed in place
        RefreshKeepingRow();
        return;
    }
    try {
        // Build receives a local copy of the table list rather than the member.
        TovStringList tables = S_TableList;
        qRefreshOneRecord->Close();
        qRefreshOneRecord->SetSQL(
            StatementParts().Build(tables, AliasName + QStringLiteral(".Id = :IdRecord")));
        qRefreshOneRecord->ParamByName(QStringLiteral("IdRecord")).SetAsInteger(idRecord);
        qRefreshOneRecord->Open();
        // Moves to the row when the list shows it.
        const bool here = qSpr->Locate(QStringLiteral("ID"), {idRecord});
        // An empty result means the record is gone or no longer matches the list's conditions, so
        // it is removed if it is shown.
        if (qRefreshOneRecord->IsEmpty()) {
            if (here)
                qSpr->Delete();
            return;
        }
        if (here)
            qSpr->Edit();
        else
            qSpr->Append();
        // Fields are copied by name, and fields the list lacks are skipped.
        CopyRow(*qRefreshOneRecord);
        qSpr->Post();
    } catch (const std::exception &) {
        // A failed edit or append is cancelled so the list goes back to browsing; the error is
        // reported, not thrown.
        if (qSpr->state() != TovDataSet::State::Browse)
            qSpr->Cancel();
        ReportException(QStringLiteral("TfEntityListForm"), QStringLiteral("RefreshOneRecord"));
    }
}

void TfEntityListForm::RefreshKeepingRow()
{
    try {
        qSpr->RefreshKeepPosition();
    } catch (const std::exception &) {
        ReportException(QStringLiteral("TfEntityListForm"), QStringLiteral("RefreshKeepingRow"));
    }
}

void TfEntityListForm::CopyRow(const TovDataSet &from)
{
    for (int i = 0; i < from.FieldCount(); ++i)
        if (TovField *target = qSpr->FindField(from.Fields(i)->FieldName()))
            target->SetValue(from.Fields(i)->Value());
}

qint64 TfEntityListForm::CurrentId() const
{
    if (!qSpr->Active() || qSpr->IsEmpty())
        return 0;
    // Read from the prefix plus Id, such as GOODS_Id, not from the ID key field; 0 when that
    // column is absent.
    const TovField *f = qSpr->FindField(FieldsPrefix + QStringLiteral("Id"));
    return f ? f->AsInteger() : 0;
}

void TfEntityListForm::ShowSearchBar(bool show)
{
    FSearchBar->setVisible(show);
    if (show) {
        // Each time the bar is shown the box is emptied and tied to the grid.
        FSearch->EmptyText();
        FSearch->SetCurrentControl(grd);
    }
}

void TfEntityListForm::showEvent(QShowEvent *event)
{
    TAdvancedTunableForm::showEvent(event);
    grd->setFocus();
}

void TfEntityListForm::AfterShow()
{
    TAdvancedTunableForm::AfterShow();
    // Focus goes to the grid only when the form is not shown modally.
    if (!AdvModalForm())
        grd->setFocus();
}

void TfEntityListForm::FormClose()
{
    try {
        // No layout is saved before a book is set, and a failed save does not stop the close.
        if (FIdTypeSpr > 0)
            grd->SaveUserSetting(FSession, 0);
    } catch (const std::exception &) {
        // the layout is a convenience; closing goes on without it
    }
    TAdvancedTunableForm::FormClose();
}
