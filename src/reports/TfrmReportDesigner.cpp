// The report designer window: layout, actions, undo and redo, open, save and preview.
#include "TfrmReportDesigner.h"

#include "net/OvError.h"
#include "ReportFontDelegate.h"
#include "ReportProperties.h"
#include "reports/core/TfrxOVQuery.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportFile.h"
#include "reports/engine/ReportFileNames.h"
#include "shell/ovCommonDialogs.h"
#include "shell/ovMsgQuest.h"
#include "text/TextLoading.h"
#include "TReportDesignCanvas.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lays out the object tree, a tab set with the canvas, queries and script, and the property
// inspector, side by side. The canvas callbacks put each canvas edit between a snapshot and a
// check. Reload fills every view, and MarkSaved then counts the loaded state as saved.
TfrmReportDesigner::TfrmReportDesigner(ovrep::ReportDocument &report, QWidget *parent)
    : QDialog(parent), FReport(report), FCanvas(new TReportDesignCanvas), FTree(new QTreeWidget),
      FInspector(new QTableWidget(0, 2)), FScript(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("TfrmReportDesigner"));
    setWindowTitle(TextByKey(QStringLiteral("::reportdesigner")) + QStringLiteral(": ") + report.FileName);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    CreateActions(bar);
    layout->addWidget(bar);

    auto *splitter = new QSplitter(this);
    FTree->setHeaderHidden(true);
    splitter->addWidget(FTree);
    auto *tabs = new QTabWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidget(FCanvas);
    scroll->setWidgetResizable(false);
    tabs->addTab(scroll, TextByKey(QStringLiteral("repdpage")));
    tabs->addTab(CreateQueriesPage(), TextByKey(QStringLiteral("repdqueries")));
    tabs->addTab(FScript, TextByKey(QStringLiteral("repdscript")));
    splitter->addWidget(tabs);
    FInspector->setHorizontalHeaderLabels(
        {TextByKey(QStringLiteral("repdproperty")), TextByKey(QStringLiteral("repdvalue"))});
    FInspector->horizontalHeader()->setStretchLastSection(true);
    FInspector->verticalHeader()->hide();
    FInspector->setItemDelegate(new ReportFontDelegate(FInspector));
    splitter->addWidget(FInspector);
    splitter->setSizes({200, 700, 260});
    layout->addWidget(splitter);
    // Never larger than the screen, whatever the scale.
    QSize size(1200, 800);
    // 1200×800 shrinks to 95% of the screen's free area when that is smaller.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    resize(size);

    FCanvas->BeforeChange = [this] { Snapshot(); };
    // Drops the snapshot when the canvas edit left the definition unchanged, for example a click
    // without a drag.
    FCanvas->AfterChange = [this] {
        DropSnapshotIfUnchanged();
        RefreshInspector();
    };
    connect(FCanvas, &TReportDesignCanvas::selectionChanged, this, &TfrmReportDesigner::RefreshInspector);
    // Tree items carry the band index in UserRole and the object index in UserRole+1, with -1
    // meaning none. FFilling blocks selection while the tree is rebuilt.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && !FFilling)
            FCanvas->Select(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt());
    });
    // Only edits in the value column, and not those made while filling, go to SetProperty, with
    // the property name taken from column 0.
    connect(FInspector, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!FFilling && item->column() == 1)
            SetProperty(FInspector->item(item->row(), 0)->text(), item->text());
    });
    AskSaveChanges = [this] {
        return AskButtons(windowTitle(), TextByKey(QStringLiteral("repdsaveask")),
                          TextByKey(QStringLiteral("repdsaveaskbuttons")));
    };
    Reload();
    MarkSaved();
}

void TfrmReportDesigner::CreateActions(QToolBar *bar)
{
    // Each action's object name is its text key.
    const auto add = [this, bar](const char *key, QKeySequence shortcut, auto slot) {
        QAction *a = bar->addAction(TextByKey(QLatin1String(key)));
        a->setObjectName(QLatin1String(key));
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("repdopen", QKeySequence::Open, [this] { Open(); });
    add("repdnewfromtemplate", QKeySequence::New, [this] { NewFromTemplate(); });
    add("repdsave", QKeySequence::Save, [this] { Save(false); });
    add("repdsaveas", QKeySequence::SaveAs, [this] { Save(true); });
    add("repdundo", QKeySequence::Undo, [this] { Undo(); });
    add("repdredo", QKeySequence::Redo, [this] { Redo(); });
    add("repdaddtext", {}, [this] { AddObject(ovrep::ObjectKind::Text); });
    add("repdaddline", {}, [this] { AddObject(ovrep::ObjectKind::Line); });
    add("repdaddrect", {}, [this] { AddObject(ovrep::ObjectKind::Rect); });
    auto *bands = new QMenu(this);
    // One entry per band kind, and each kind's name is turned back into the kind when picked.
    for (const QString &kind : ovrep::bandKindNames())
        bands->addAction(TextByKey(QStringLiteral("repband") + kind), this,
                         [this, kind] { AddBand(ovrep::bandKindOf(kind)); });
    auto *bandButton = new QToolButton(bar);
    bandButton->setText(TextByKey(QStringLiteral("repdaddband")));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    add("repddelete", QKeySequence::Delete, [this] { DeleteSelected(); });
    add("repdpreview", QKeySequence(Qt::Key_F5), [this] { Preview(); });
}

QWidget *TfrmReportDesigner::CreateQueriesPage()
{
    auto *page = new QSplitter(Qt::Vertical);
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    FQueries = new QListWidget;
    topLayout->addWidget(FQueries);
    auto *addQuery = new QToolButton;
    addQuery->setText(TextByKey(QStringLiteral("repdaddquery")));
    connect(addQuery, &QToolButton::clicked, this, [this] { AddQuery(); });
    topLayout->addWidget(addQuery);
    page->addWidget(top);
    FSql = new QPlainTextEdit;
    page->addWidget(FSql);
    FParams = new QTableWidget(0, 3);
    FParams->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("DataType"), QStringLiteral("Expression")});
    FParams->horizontalHeader()->setStretchLastSection(true);
    page->addWidget(FParams);
    // The editors are stored into the previously shown query before the newly chosen one is
    // loaded.
    connect(FQueries, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FFilling) {
            StoreEditors();
            LoadQuery(row);
        }
    });
    return page;
}

// Only the first page is edited. A page is created when there is none, so a reference can always
// be returned.
ovrep::ReportPage &TfrmReportDesigner::Page()
{
    ovrep::ReportDefinition &d = FReport.definition();
    if (d.pages.isEmpty())
        d.pages.append(ovrep::ReportPage{});
    return d.pages.first();
}

// The editors are stored first so that the copy includes the script and query text. Any new edit
// clears the redo list.
void TfrmReportDesigner::Snapshot()
{
    StoreEditors();
    FUndo.push_back(FReport.definition());
    FRedo.clear();
    // The copy shares its pages until one side writes; the canvas must write to the report's own.
    FCanvas->SetPage(&Page());
}

void TfrmReportDesigner::DropSnapshotIfUnchanged()
{
    // Compares the serialized forms. When they are equal the no-op edit leaves no undo step.
    if (!FUndo.empty() &&
        ovrep::ReportFile::write(FUndo.back()) == ovrep::ReportFile::write(FReport.definition()))
        FUndo.pop_back();
}

// The current definition goes onto the redo list and the top undo copy becomes current. Reload
// then rebuilds every view from it.
void TfrmReportDesigner::Undo()
{
    if (FUndo.empty())
        return;
    StoreEditors();
    FRedo.push_back(FReport.definition());
    FReport.definition() = FUndo.back();
    FUndo.pop_back();
    Reload();
}

void TfrmReportDesigner::Redo()
{
    if (FRedo.empty())
        return;
    FUndo.push_back(FReport.definition());
    FReport.definition() = FRedo.back();
    FRedo.pop_back();
    Reload();
}

void TfrmReportDesigner::Reload()
{
    FCanvas->SetPage(&Page());
    // FFilling keeps currentRowChanged from storing editors while the list is rebuilt. The kept
    // query index is clamped, so FQuery = 5 with 3 queries loads query 2, and no queries gives -1.
    FFilling = true;
    FScript->setPlainText(FReport.definition().script);
    FQueries->clear();
    for (const ovrep::ReportQueryDef &q : FReport.definition().queries)
        FQueries->addItem(q.name);
    FFilling = false;
    LoadQuery(FReport.definition().queries.isEmpty()
                  ? -1
                  : qBound(0, FQuery, int(FReport.definition().queries.size()) - 1));
    RefreshTree();
    RefreshInspector();
}

void TfrmReportDesigner::RefreshTree()
{
    // The root item is marked -1/-1, which selects the page. Bands are b/-1 and objects are b/o.
    FFilling = true;
    FTree->clear();
    const ovrep::ReportPage &page = Page();
    auto *root = new QTreeWidgetItem(FTree, {page.name});
    root->setData(0, Qt::UserRole, -1);
    root->setData(0, Qt::UserRole + 1, -1);
    for (int b = 0; b < page.bands.size(); ++b) {
        const ovrep::ReportBand &band = page.bands.at(b);
        auto *item = new QTreeWidgetItem(
            root, {band.name + QStringLiteral(" (") +
                   TextByKey(QStringLiteral("repband") + ovrep::bandKindName(band.kind)) + u')'});
        item->setData(0, Qt::UserRole, b);
        item->setData(0, Qt::UserRole + 1, -1);
        for (int o = 0; o < band.objects.size(); ++o) {
            auto *child = new QTreeWidgetItem(item, {band.objects.at(o).name});
            child->setData(0, Qt::UserRole, b);
            child->setData(0, Qt::UserRole + 1, o);
        }
    }
    FTree->expandAll();
    FFilling = false;
}

void TfrmReportDesigner::RefreshInspector()
{
    const int b = FCanvas->SelectedBand(), o = FCanvas->SelectedObject();
    const ovrep::ReportPage &page = Page();
    // Shows the properties of the page, the band or the object, depending on the canvas selection.
    const ReportProperties::List props = b < 0   ? ReportProperties::Of(page)
                                         : o < 0 ? ReportProperties::Of(page.bands.at(b))
                                                 : ReportProperties::Of(page.bands.at(b).objects.at(o));
    FFilling = true;
    FInspector->setRowCount(int(props.size()));
    for (int r = 0; r < props.size(); ++r) {
        auto *name = new QTableWidgetItem(props.at(r).first);
        // Names are enabled but not editable. FFilling keeps this fill from reaching SetProperty.
        name->setFlags(Qt::ItemIsEnabled);
        FInspector->setItem(r, 0, name);
        FInspector->setItem(r, 1, new QTableWidgetItem(props.at(r).second));
    }
    FFilling = false;
}

void TfrmReportDesigner::SetProperty(const QString &name, const QString &value)
{
    // When Set reports failure, the snapshot taken here is removed again, so the failed attempt
    // leaves no undo step.
    Snapshot();
    const int b = FCanvas->SelectedBand(), o = FCanvas->SelectedObject();
    ovrep::ReportPage &page = Page();
    const bool ok = b < 0   ? ReportProperties::Set(page, name, value)
                    : o < 0 ? ReportProperties::Set(page.bands[b], name, value)
                            : ReportProperties::Set(page.bands[b].objects[o], name, value);
    if (!ok)
        FUndo.pop_back();
    FCanvas->SetPage(&page);
    RefreshTree();
    RefreshInspector();
}

void TfrmReportDesigner::AddObject(ovrep::ObjectKind kind)
{
    int b = FCanvas->SelectedBand();
    // With no band selected and none existing, a report title band is added first, as its own undo
    // step. Otherwise the first band is used when none is selected.
    if (b < 0 && Page().bands.isEmpty())
        AddBand(ovrep::BandKind::ReportTitle);
    b = qMax(0, FCanvas->SelectedBand());
    Snapshot();
    ovrep::ReportBand &band = Page().bands[b];
    ovrep::ReportObject o;
    o.kind = kind;
    // Names count up from the band's object count. A band with 2 objects names the new one with
    // the kind name followed by 3.
    o.name = ovrep::objectKindName(kind) + QString::number(band.objects.size() + 1);
    o.rect = QRectF(0, 0, kind == ovrep::ObjectKind::Line ? 50 : 40, kind == ovrep::ObjectKind::Line ? 0 : 6);
    band.objects.append(o);
    FCanvas->SetPage(&Page());
    RefreshTree();
    FCanvas->Select(b, int(band.objects.size()) - 1);
}

void TfrmReportDesigner::AddBand(ovrep::BandKind kind)
{
    Snapshot();
    ovrep::ReportBand band;
    band.kind = kind;
    band.name = ovrep::bandKindName(kind) + QString::number(Page().bands.size() + 1);
    // A master data band is bound to the first query's name when there is one. The new band is
    // then selected.
    if (kind == ovrep::BandKind::MasterData && !FReport.definition().queries.isEmpty())
        band.dataset = FReport.definition().queries.first().name;
    Page().bands.append(band);
    FCanvas->SetPage(&Page());
    RefreshTree();
    FCanvas->Select(int(Page().bands.size()) - 1, -1);
}

void TfrmReportDesigner::AddQuery()
{
    Snapshot();
    ovrep::ReportQueryDef q;
    q.name = QStringLiteral("Query%1").arg(FReport.definition().queries.size() + 1);
    q.className = QLatin1String(TfrxOVQuery::ClassName);
    FReport.definition().queries.append(q);
    // Makes the new query the current one, so Reload loads it into the editors.
    FQuery = int(FReport.definition().queries.size()) - 1;
    Reload();
}

// Does nothing while the page itself is selected. It removes the selected object, or with no
// object the selected band and its objects, and clears the selection before Reload.
void TfrmReportDesigner::DeleteSelected()
{
    const int b = FCanvas->SelectedBand(), o = FCanvas->SelectedObject();
    if (b < 0)
        return;
    Snapshot();
    if (o >= 0)
        Page().bands[b].objects.removeAt(o);
    else
        Page().bands.removeAt(b);
    FCanvas->Select(-1, -1);
    Reload();
}
