/*
 * A room list form built in code. A query of rooms joined to their types and floors feeds a grid
 * whose sorting is rewritten into the statement on the server. An incremental search box narrows
 * the list through a second query, a fragment search looks through the list shown, and a
 * TovInsertRecord helper supplies row icons and takes keys. The constructor builds the grid, then
 * the search row and the insert helper, loads the stored layout and only then opens the query.
 * Closing the form saves the layout.
 */
#include "TfGridDemo.h"

#include "dataaccess/ovQuery.h"
#include "dataaccess/TovSession.h"
#include "ovDbGrid.h"
#include "shell/FormRegistry.h"
#include "text/TextLoading.h"
#include "TovContextSearch.h"
#include "TovIncrementalSearch.h"
#include "TovInsertRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

TfGridDemo::TfGridDemo(TovSession &session, QWidget *parent)
    : TAdvancedForm(session, parent), FSession(session)
{
    setObjectName(QStringLiteral("fGridDemo"));
    setWindowTitle(TextByKey(QStringLiteral("TfGridDemo")));
    FQuery = CreateQuery(session, this);
    FQuery->setObjectName(QStringLiteral("qRooms"));
    // The ORDER BY must stay the last element, because buildSearch inserts its WHERE just before
    // the final element of this list.
    FQuery->SetSQL(
        {QStringLiteral("SELECT R.ID, R.NAME, T.NAME AS ROOMTYPE, F.NAME AS FLOORNAME, T.BEDS, R.NORDER,"),
         QStringLiteral("  R.STATUS, R.RECORDCOLOR, R.RECORDFONT"), QStringLiteral("FROM HOTEL_ROOMS R"),
         QStringLiteral("  LEFT JOIN HOTEL_ROOMTYPES T ON T.ID = R.IDROOMTYPE"),
         QStringLiteral("  LEFT JOIN HOTEL_FLOORS F ON F.ID = R.IDFLOOR"),
         QStringLiteral("ORDER BY R.NORDER")});
    FGrid = new TovDBGrid(this);
    FGrid->setObjectName(QStringLiteral("dbgRooms"));
    FGrid->InitSetting();
    FGrid->SetPossibleGridMode(pmOnlyGridMode); // sorting goes through the server
    FGrid->Highlight = true;
    // Grid field names are mapped to qualified expressions for the server's ORDER BY. NAME, for
    // one, exists in all three joined tables.
    FGrid->SortFieldReplaces.Add(QStringLiteral("ROOMTYPE=T.NAME"));
    FGrid->SortFieldReplaces.Add(QStringLiteral("FLOORNAME=F.NAME"));
    FGrid->SortFieldReplaces.Add(QStringLiteral("NAME=R.NAME"));
    FGrid->SortFieldReplaces.Add(QStringLiteral("NORDER=R.NORDER"));
    FGrid->SortFieldReplaces.Add(QStringLiteral("ID=R.ID"));
    addColumn(QStringLiteral("NAME"), QStringLiteral("griddemoroom"), 90);
    addColumn(QStringLiteral("ROOMTYPE"), QStringLiteral("griddemoroomtype"), 200);
    addColumn(QStringLiteral("FLOORNAME"), QStringLiteral("griddemofloor"), 120);
    addColumn(QStringLiteral("BEDS"), QStringLiteral("griddemobeds"), 90);
    addColumn(QStringLiteral("NORDER"), QStringLiteral("griddemoorder"), 110);
    addColumn(QStringLiteral("STATUS"), QStringLiteral("griddemoclosed"), 70);
    // ColumnCount() - 1 is the STATUS column only because it was added last and MakeSystemColumns
    // has not run yet.
    FGrid->Columns(FGrid->ColumnCount() - 1)->SetImageComboBox(2); // DF_DISABLED for a closed room
    FGrid->MakeSystemColumns();
    FGrid->SetDataSource(FQuery);
    FGrid->SetPopupMenu(new QMenu(FGrid));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The order of these calls matters. buildSearch needs FGrid and FQuery. buildMarks needs
    // FContextSearch from buildSearch and creates FInsertPanel, which is added right after it.
    layout->addLayout(buildSearch());
    layout->addWidget(FGrid);
    buildMarks();
    layout->addWidget(FInsertPanel);
    try {
        // Without a stored layout the room number stays frozen at the left.
        if (!FGrid->LoadUserSetting(session) && FGrid->FixedColumn() == 0) {
            // The room number column is moved to the first band and one column is frozen.
            FGrid->ColumnByField(QStringLiteral("NAME"))->SetBand(0);
            FGrid->SetFixedColumn(1);
        }
        // The query opens only after the layout is loaded, so an exception from a broken stored
        // layout surfaces here, inside the try.
        FQuery->Open();
    } catch (const std::exception &) {
        // a layout that breaks the statement is cleared, then the list opens as built
        if (FGrid->ClearUserSetting(session, true))
            FGrid->LoadUserSetting(session);
        // If clearing fails, the list opens with the layout still applied. An exception from this
        // second Open leaves the constructor.
        FQuery->Open();
    }
}

// The room number narrows the list through a second query; a fragment of the room type is looked
// for record by record in the list shown.
QLayout *TfGridDemo::buildSearch()
{
    FQuerySearch = CreateQuery(FSession, this);
    FQuerySearch->setObjectName(QStringLiteral("qRoomsSearch"));
    // The search query copies the main statement with WHERE inserted before its last element, the
    // ORDER BY line, so the narrowed list keeps the same order.
    QStringList sql = FQuery->GetSQL();
    sql.insert(sql.size() - 1, QStringLiteral("WHERE UPPER(R.NAME) LIKE :Search"));
    FQuerySearch->SetSQL(sql);
    FSearch = new TovIncrementalSearch(this);
    FSearch->setObjectName(QStringLiteral("edSearch"));
    FSearch->setFixedWidth(160);
    // Query is the full list and QuerySearch the narrowed one; the search box switches the grid
    // between them.
    FSearch->Query = FQuery;
    FSearch->QuerySearch = FQuerySearch;
    FSearch->QueryDataSource = FGrid;
    FSearch->SetCurrentControl(FGrid);
    FSearch->DoSetFocus = true;
    FContextSearch = new TovContextSearch(this);
    FContextSearch->setObjectName(QStringLiteral("edContextSearch"));
    FContextSearch->setFixedWidth(220);
    FContextSearch->setPlaceholderText(TextByKey(QStringLiteral("searchfragment")));
    FContextSearch->FieldName = QStringLiteral("ROOMTYPE");
    FContextSearch->TableForSearch = FQuery;
    FContextSearch->HideOnExit = true;
    FContextSearch->hide();
    // When the search box switches the grid to the other query, the fragment search follows to the
    // data set now shown.
    FSearch->OnChangeDataSetQuery = [this](QObject *) { FContextSearch->TableForSearch = FGrid->DataSet(); };
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(TextByKey(QStringLiteral("griddemosearch")), this));
    row->addWidget(FSearch);
    row->addSpacing(180); // room for the search box's hint
    row->addWidget(FContextSearch);
    row->addStretch();
    return row;
}

void TfGridDemo::buildMarks()
{
    FInsertPanel = new QLabel(this);
    FInsertPanel->setObjectName(QStringLiteral("pnInsert"));
    FInsertPanel->hide();
    FInsertRecord = new TovInsertRecord(this);
    FInsertRecord->SetGrid(FGrid);
    FInsertRecord->SetFieldId(QStringLiteral("ID"));
    FInsertRecord->SetFieldIns(QStringLiteral("ID"));
    FInsertRecord->SetInsertPanel(FInsertPanel);
    // The grid's icon requests are passed straight to the insert helper.
    FGrid->OnGetIconIndex = [this](QObject *sender, int record, int col, int row, const QString &field,
                                   const QVariant &value, int &index) {
        FInsertRecord->oncxGetIconIndex(sender, record, col, row, field, value, index);
    };
    FGrid->OnKeyDown = [this](TovDBGrid *, int &key, int shift) { gridKeyDown(key, shift); };
    FContextSearch->SetCurrentControl(FGrid);
}

// The marks take the grid's keys except while a search term is being typed.
void TfGridDemo::gridKeyDown(int &key, int shift)
{
    // Keys reach the insert helper only when LetDoIns is set and no non-empty search term is being
    // edited.
    if (LetDoIns && !(FSearch->InEdited() && !FSearch->text().isEmpty()))
        FInsertRecord->KeyDown(key, shift);
}

void TfGridDemo::addColumn(const QString &field, const QString &captionKey, int width)
{
    TovColumn *c = FGrid->CreateColumn();
    c->SetFieldName(field);
    c->SetCaption(TextByKey(captionKey));
    c->SetWidth(width);
}

void TfGridDemo::FormClose()
{
    // The layout is saved under the same session it was loaded from, before the base class closes
    // the form.
    FGrid->SaveUserSetting(FSession, 0);
    TAdvancedForm::FormClose();
}

void RegisterGridDemo()
{
    RegisterFormClass<TfGridDemo>();
}
