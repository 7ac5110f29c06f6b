/*
 * Builds a data grid out of two table views over one TovGridModel: a frozen left band (band 0) and
 * a main band (band 1). The two views are kept level by linked vertical scroll bars and, once the
 * frozen band is shown, by a shared selection model. Column definitions live in FColumns and in
 * the band lists FBands. Each change goes through columnsChanged, which either resets the model or
 * reapplies order, visibility and widths, and which waits while BeginUpdate calls are open. The
 * current row is mirrored both ways between the view and the data set. Row colours come from the
 * RECORDCOLOR and RECORDFONT fields, and the row indicator asks OnGetIconIndex for its image.
 */
#include "ovDbGrid.h"

#include "dataaccess/ovCustomQuery.h"
#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovValue.h"
#include "TovGridDelegate.h"
#include "TovGridHeader.h"
#include "TovGridModel.h"
#include "TovGridView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>

// Colour integers hold red in the low byte, then green, then blue; 0x0000FF gives pure red and
// 0xFF0000 gives pure blue. Bits above the third byte are ignored.
QColor ColorFromTColor(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

qint64 TColorFromColor(const QColor &color)
{
    // The inverse of ColorFromTColor; alpha is dropped.
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

TovDBGrid::TovDBGrid(QWidget *parent) : QFrame(parent), FSourceModel(std::make_unique<TovDataSetModel>())
{
    FModel = new TovGridModel(this, FSourceModel.get());
    FFixedView = new TovGridView(this, 0);
    FView = new TovGridView(this, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FFixedView);
    layout->addWidget(FView, 1);
    setupView(FFixedView);
    setupView(FView);
    setFocusProxy(FView); // focus given to the grid lands where its keys are read
    FFixedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each vertical bar drives the other. setValue with an unchanged value emits nothing, so the
    // pair settles after one round.
    connect(FView->verticalScrollBar(), &QScrollBar::valueChanged, FFixedView->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(FFixedView->verticalScrollBar(), &QScrollBar::valueChanged, FView->verticalScrollBar(),
            &QScrollBar::setValue);
    // The frozen band keeps a scroll bar's height free at the bottom while the other band has one,
    // so their last rows stay level.
    FFixedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(FView->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        FFixedView->setHorizontalScrollBarPolicy(max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });
    // The current row flows both ways: a view change sets the data set's row, and a data set move
    // sets the view's index. Each side returns early when the rows already agree.
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TovDBGrid::syncCurrentFromView);
    connect(FSourceModel.get(), &TovDataSetModel::currentRowChanged, this,
            &TovDBGrid::syncCurrentFromDataSet);
    // A model reset, for instance after the column count changes, reapplies band placement,
    // visibility and widths.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TovDBGrid::applyColumns);
    buildIndicatorMenu();
    buildExportActions();
    // The frozen band starts hidden; applyColumns shows it once band 0 has columns.
    FFixedView->hide();
}

TovDBGrid::~TovDBGrid()
{
    ClearFloatPanels();
    // The views drop the model before the columns are deleted here.
    FView->setModel(nullptr);
    FFixedView->setModel(nullptr);
    qDeleteAll(FColumns);
}

void TovDBGrid::setupView(TovGridView *view)
{
    view->setHorizontalHeader(new TovGridHeader(this, Qt::Horizontal, view));
    view->setVerticalHeader(new TovGridHeader(this, Qt::Vertical, view));
    // Rows that came after they were painted bring their indicator too.
    connect(FModel, &QAbstractItemModel::dataChanged, view->verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    if (view == FView) // the frozen band gets the model once it has columns
        view->setModel(FModel);
    view->setItemDelegate(new TovGridDelegate(this));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setWordWrap(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    QHeaderView *v = view->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setDefaultSectionSize(view->fontMetrics().height() + 6);
    v->setFixedWidth(20); // the row indicator
    QHeaderView *h = view->horizontalHeader();
    h->setSectionsMovable(true);
    h->setMinimumSectionSize(8);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setHighlightSections(false);
    for (QObject *o : {static_cast<QObject *>(view), static_cast<QObject *>(view->viewport()),
                       static_cast<QObject *>(h->viewport()), static_cast<QObject *>(v->viewport())})
        o->installEventFilter(this);
    if (QAbstractButton *corner = view->cornerButton())
        corner->installEventFilter(this);
    // Resizes made while applyColumns runs are ignored, so only the user's drags are written back
    // into FWidth. A resize in the frozen band also widens that band to its indicator plus its
    // columns plus 2 pixels.
    connect(h, &QHeaderView::sectionResized, this, [this, view, h](int logical, int, int size) {
        if (FApplying)
            return;
        FColumnResized = true;
        if (TovColumn *c = Columns(logical)) {
            c->FWidth = size;
            updateHeaderHeight();
            if (view == FFixedView)
                FFixedView->setFixedWidth(FFixedView->verticalHeader()->width() + h->length() + 2);
        }
    });
    connect(h, &QHeaderView::sectionMoved, this, [this, view, h] {
        if (FApplying)
            return;
        FColumnResized = true; // the mouse-up that ends a move is no click either
        // The moved view's band list is rebuilt from the header's visual order, keeping only that
        // band's columns, and the cached indexes are then rebuilt.
        QList<TovColumn *> order;
        for (int v = 0; v < h->count(); ++v)
            if (TovColumn *c = Columns(h->logicalIndex(v)); c && c->FBandIndex == view->band())
                order << c;
        FBands[view->band()] = order;
        ReColumnPosChanged();
    });
    connect(view, &QAbstractItemView::doubleClicked, this, &TovDBGrid::onViewDoubleClick);
}

void TovDBGrid::InitSetting()
{
    // The grid starts read-only and with its hidden system columns.
    SetReadOnly(true);
    MakeSystemColumns();
}

void TovDBGrid::SetDataSource(TovDataSet *dataSet)
{
    // Changing the data source also applies the grid mode's windowing when the source is a query.
    FSourceModel->setDataSet(dataSet);
    windowingChanged();
}

// A query in grid mode leaves its rows on the server and reads what is shown.
void TovDBGrid::windowingChanged()
{
    auto *query = qobject_cast<TovCustomQuery *>(DataSet());
    if (!query || query->Windowing() == FGridMode)
        return;
    query->SetWindowing(FGridMode);
    const bool large = query->Active() && (query->Windowed() || query->RecordCount() > query->WholeRows());
    if (large)
        query->RefreshKeepPosition();
}

TovDataSet *TovDBGrid::DataSet() const
{
    return FSourceModel->dataSet();
}

QTableView *TovDBGrid::View() const
{
    return FView;
}

QTableView *TovDBGrid::FixedView() const
{
    return FFixedView;
}

int TovDBGrid::FocusedRecord() const
{
    return FModel->sourceRow(FView->currentIndex().row());
}

void TovDBGrid::syncCurrentFromView(const QModelIndex &index)
{
    TovDataSet *ds = DataSet();
    const int row = index.isValid() ? FModel->sourceRow(index.row()) : -1;
    // The data set moves only when the row differs, which stops the echo coming back from
    // syncCurrentFromDataSet.
    if (ds && ds->Active() && row >= 0 && row != ds->currentRow())
        ds->setCurrentRow(row);
    // Both indicator columns repaint, since the current-row marker moves.
    FFixedView->verticalHeader()->viewport()->update();
    FView->verticalHeader()->viewport()->update();
    if (FIncSearch && !FSearchMoving) // a move that was not the search's own ends it, once handled
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FIncSearch)
                    SetIncSearch(false);
            },
            Qt::QueuedConnection);
}

void TovDBGrid::syncCurrentFromDataSet(int row)
{
    const int viewRow = FModel->viewRow(row);
    // A negative view row means the model does not show that record, and the view is left as it
    // is.
    if (viewRow < 0 || viewRow == FView->currentIndex().row())
        return;
    int column = FView->currentIndex().column();
    // The current column is kept; when there is none, the first visible section is used, or 0.
    if (column < 0)
        column = qMax(0, FView->firstVisibleSection());
    FView->setCurrentIndex(FModel->index(viewRow, column));
}

void TovDBGrid::SetGridMode(bool on)
{
    // The allowed-mode setting overrides the request: under pmOnlyGridMode, SetGridMode(false)
    // still turns grid mode on.
    if (FPossibleGridMode == pmOnlyGridMode)
        on = true;
    else if (FPossibleGridMode == pmOnlyDefaultMode)
        on = false;
    if (FGridMode == on)
        return;
    FGridMode = on;
    groupingChanged(); // grouping needs every record, so it is off in grid mode
    windowingChanged();
}

void TovDBGrid::SetPossibleGridMode(TPossibleGridMode mode)
{
    FPossibleGridMode = mode;
    // The current mode is reapplied so that a new restriction takes effect at once.
    SetGridMode(FGridMode);
}

void TovDBGrid::SetReadOnly(bool value)
{
    FReadOnly = value;
    // A read-only grid has no edit triggers; an editable one edits on double click or the platform
    // edit key.
    const auto triggers = value ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;
    FView->setEditTriggers(triggers);
    FFixedView->setEditTriggers(triggers);
}

void TovDBGrid::SetPopupMenu(QMenu *menu)
{
    FPopupMenu = menu;
    for (QTableView *v : {static_cast<QTableView *>(FView), static_cast<QTableView *>(FFixedView)})
        v->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    for (QTableView *v : {static_cast<QTableView *>(FView), static_cast<QTableView *>(FFixedView)})
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint &pos) {
            if (FPopupMenu && !FPopupMenu->isEmpty()) // a form may offer no menu at all
                FPopupMenu->popup(v->viewport()->mapToGlobal(pos));
        });
}

// Columns

TovColumn *TovDBGrid::CreateColumn()
{
    // New columns join the main band at its end.
    auto *c = new TovColumn(this);
    FColumns << c;
    FBands[1] << c;
    columnsChanged();
    return c;
}

void TovDBGrid::ClearColumns()
{
    qDeleteAll(FColumns);
    // Clearing drops every cached column index and pointer, so none can point at a deleted column.
    FColumns.clear();
    FBands[0].clear();
    FBands[1].clear();
    FSearchColumn = nullptr;
    DragColumn = nullptr;
    IDIndex = INSIndex = RECORDCOLORIndex = RECORDFONTIndex = -1;
    FFieldIndex.clear();
    columnsChanged();
}

TovColumn *TovDBGrid::ColumnByField(const QString &FieldName) const
{
    for (TovColumn *c : FColumns)
        if (c->FFieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Position p: band index times the number of columns in band 0, plus the index within the band.
TovColumn *TovDBGrid::ColumnByPos(int index) const
{
    // With 2 frozen columns, band 1's first column is at position 1×2+0 = 2, and band 0's second
    // column is at position 1.
    const int fixedCount = int(FBands[0].size());
    for (TovColumn *c : FColumns)
        if (c->FBandIndex * fixedCount + c->BandColumnIndex() == index)
            return c;
    return nullptr;
}

bool TovDBGrid::hasColumnFor(const QString &field) const
{
    return ColumnByField(field) != nullptr;
}

void TovDBGrid::MakeSystemColumns()
{
    // Missing system columns are added hidden inside one update, so the model resets only once.
    BeginUpdate();
    for (const QString &name : {FieldIDName, QStringLiteral("RECORDCOLOR"), QStringLiteral("RECORDFONT")})
        if (!hasColumnFor(name)) {
            TovColumn *c = CreateColumn();
            c->FFieldName = name;
            c->FCaption = name;
            c->FVisible = false;
        }
    EndUpdate();
    ReColumnPosChanged();
}

void TovDBGrid::ReColumnPosChanged()
{
    // Names are compared in upper case. When names repeat, both FFieldIndex and the special
    // indexes keep the last matching column.
    IDIndex = INSIndex = RECORDCOLORIndex = RECORDFONTIndex = -1;
    FFieldIndex.clear();
    const QString id = FieldIDName.toUpper();
    for (int i = 0; i < FColumns.size(); ++i) {
        const QString name = FColumns[i]->FFieldName.toUpper();
        FFieldIndex.insert(name, i);
        if (name == id)
            IDIndex = i;
        else if (name == QLatin1String("INS"))
            INSIndex = i;
        else if (name == QLatin1String("RECORDCOLOR"))
            RECORDCOLORIndex = i;
        else if (name == QLatin1String("RECORDFONT"))
            RECORDFONTIndex = i;
    }
    columnsChanged();
}

void TovDBGrid::SetFixedColumn(int count)
{
    // Negative counts become 0.
    FFixedColumn = qMax(0, count);
}

void TovDBGrid::BeginUpdate()
{
    ++FUpdateCount;
}

void TovDBGrid::EndUpdate()
{
    // Only the outermost EndUpdate acts, and it resets the model only if something changed while
    // updates were open.
    if (--FUpdateCount == 0 && FColumnsDirty) {
        FColumnsDirty = false;
        FModel->columnsReset();
    }
}

void TovDBGrid::columnsChanged()
{
    if (FUpdateCount > 0) {
        FColumnsDirty = true;
        return;
    }
    // A changed column count needs a model reset, which then reaches applyColumns through
    // modelReset; with the same count, order, visibility and widths are reapplied directly.
    if (FModel->columnCount() != FColumns.size())
        FModel->columnsReset();
    else
        applyColumns();
}

void TovDBGrid::groupingChanged()
{
    if (FUpdateCount > 0)
        FColumnsDirty = true;
    else
        FModel->columnsReset();
}

void TovDBGrid::sortMarksChanged()
{
    FView->horizontalHeader()->viewport()->update();
    FFixedView->horizontalHeader()->viewport()->update();
}

// Band 0 is shown only while it holds columns; each view shows its own band's visible columns.
void TovDBGrid::applyColumns()
{
    // FApplying stops re-entry and makes the header handlers ignore the moves and resizes made
    // here.
    if (FApplying)
        return;
    FApplying = true;
    const bool fixedShown = !FBands[0].isEmpty();
    if (fixedShown && FFixedView->model() != FModel) {
        FFixedView->setModel(FModel);
        FFixedView->setSelectionModel(FView->selectionModel()); // one selection for both bands
    }
    // Without a frozen band, the main view shows every visible column (band -1); with one, each
    // view shows only its own band's columns.
    applyViewColumns(FView, fixedShown ? 1 : -1);
    if (fixedShown)
        applyViewColumns(FFixedView, 0);
    FFixedView->setVisible(fixedShown);
    FView->verticalHeader()->setVisible(!fixedShown); // the row indicator sits on the left band
    FApplying = false;
    updateHeaderHeight();
    // The frozen band is sized to its row indicator plus its columns plus 2 pixels.
    if (fixedShown)
        FFixedView->setFixedWidth(FFixedView->verticalHeader()->width() +
                                  FFixedView->horizontalHeader()->length() + 2);
}

void TovDBGrid::applyViewColumns(TovGridView *view, int band)
{
    QHeaderView *h = view->horizontalHeader();
    // A header whose count does not match the columns yet is left alone until the model reset
    // brings it in line.
    if (h->count() != FColumns.size())
        return;
    // Visual order: band 0's columns, then band 1's (a view that shows both keeps that order).
    QList<TovColumn *> order = FBands[0] + FBands[1];
    // Sections are moved into band order one position at a time: with band 0 holding column 2 and
    // band 1 holding columns 0 and 1, column 2 moves from visual 2 to visual 0 first.
    for (int v = 0; v < order.size(); ++v) {
        const int logical = order[v]->Index();
        if (h->visualIndex(logical) != v)
            h->moveSection(h->visualIndex(logical), v);
    }
    for (int i = 0; i < FColumns.size(); ++i) {
        const TovColumn *c = FColumns[i];
        // A column shows only when it is visible and belongs to this view's band; band -1 ignores
        // bands.
        view->setColumnHidden(i, !c->FVisible || (band >= 0 && c->FBandIndex != band));
        // Hidden columns keep their section size.
        if (h->sectionSize(i) != c->FWidth && c->FVisible)
            h->resizeSection(i, c->FWidth);
    }
}

int TovDBGrid::HeaderHeight() const
{
    const QFontMetrics fm(FView->horizontalHeader()->font());
    // The height is at least 32 pixels, and more if a visible caption needs more at its column
    // width.
    int height = 32;
    for (const TovColumn *c : FColumns)
        if (c->FVisible)
            height = qMax(height, TovGridHeader::CaptionHeight(fm, c->FCaption, c->FWidth));
    return height;
}

void TovDBGrid::updateHeaderHeight()
{
    // Both bands' headers get the same height, so their rows line up.
    if (!HeaderAutoHeight)
        return;
    const int h = HeaderHeight();
    FView->horizontalHeader()->setFixedHeight(h);
    FFixedView->horizontalHeader()->setFixedHeight(h);
}

// Look

QString TovDBGrid::FontString(const QFont &font)
{
    // The size is rounded to whole points, so a 9.5-point bold "Sans" gives "Sans;10;B;".
    QString s =
        font.family() + QLatin1Char(';') + QString::number(qRound(font.pointSizeF())) + QLatin1Char(';');
    if (font.bold())
        s += QLatin1String("B;");
    if (font.italic())
        s += QLatin1String("I;");
    if (font.underline())
        s += QLatin1String("U;");
    if (font.strikeOut())
        s += QLatin1String("S;");
    return s;
}

void TovDBGrid::SetGridFont(const QFont &font)
{
    setFont(font);
    for (TovGridView *v : {FView, FFixedView}) {
        v->setFont(font);
        v->horizontalHeader()->setFont(font);
        // Row height follows the font: its line height plus 6 pixels.
        v->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    }
    updateHeaderHeight();
    update();
}

QFont TovDBGrid::GridFont() const
{
    return FView->font();
}

void TovDBGrid::SetBGColor(const QColor &color)
{
    FBGColor = color;
    for (TovGridView *v : {FView, FFixedView}) {
        QPalette p = v->palette();
        // An invalid colour brings back the grid's own base colour.
        p.setColor(QPalette::Base, color.isValid() ? color : palette().color(QPalette::Base));
        v->setPalette(p);
    }
}

namespace
{
// RECORDFONT: "I" anywhere italic, "B" anywhere bold, ";" and an integer the text colour.
void applyRecordFont(const QString &hint, TovGridStyle &style)
{
    // "BI;255" gives bold italic text in pure red. The letters are matched in upper case only and
    // anywhere in the hint, even after the semicolon; at most 30 characters after it are read.
    if (hint.contains(u'I'))
        style.Font.setItalic(true);
    if (hint.contains(u'B'))
        style.Font.setBold(true);
    const int semi = int(hint.indexOf(u';'));
    if (semi < 0)
        return;
    bool ok = false;
    const qint64 color = hint.mid(semi + 1, 30).trimmed().toLongLong(&ok);
    if (ok)
        style.TextColor = ColorFromTColor(color);
}
} // namespace

bool TovDBGrid::dfGetContentStyle(int row, TovColumn *column, TovGridStyle &style) const
{
    // A fixed background colour turns off all per-row styling, OnOutCellPainter included.
    if (FBGColor.isValid())
        return false;
    style = TovGridStyle{QColor(), QColor(), FView->font()};
    bool applied = false;
    // Odd view rows get the alternation colour when it is enabled.
    if (row % 2 == 1 && HighlightAlternationRows) {
        style.Color = HighlightAlternationRowsColor;
        applied = true;
    }
    const int record = FModel->sourceRow(row);
    if (Highlight && record >= 0) {
        const QVariant color = FModel->fieldValue(record, QStringLiteral("RECORDCOLOR"));
        // RECORDCOLOR counts only as a non-zero integer; blank, null, zero or non-numeric values
        // leave the row colour as it is.
        if (!ovvalue::isNull(color) && !ovvalue::toString(color).trimmed().isEmpty()) {
            bool ok = false;
            const qint64 c = ovvalue::toString(color).trimmed().toLongLong(&ok);
            if (ok && c != 0) {
                style.Color = ColorFromTColor(c);
                applied = true;
            }
        }
        const QString hint = ovvalue::toString(FModel->fieldValue(record, QStringLiteral("RECORDFONT")));
        if (!hint.isEmpty()) {
            applyRecordFont(hint, style);
            applied = true;
        }
    }
    if (OnOutCellPainter) {
        // The painter is called for every cell with the record's value in this column and may
        // change the style; its done flag counts as a change.
        bool done = false;
        const QVariant value = FModel->fieldValue(record, column->FieldName());
        OnOutCellPainter(record, column, column->FieldName(), value, style, done);
        applied = applied || done;
    }
    // The result is true when any source changed the style.
    return applied;
}

int TovDBGrid::IndicatorImage(int row) const
{
    // Only data rows get an indicator, and only when there is an identifier column and a handler.
    // The handler is asked the way the grid asks its icon question for field INS, and an index of
    // 0 or below shows nothing.
    if (IDIndex == -1 || !OnGetIconIndex || FModel->rowKind(row) != TovGridModel::DataRow)
        return -1;
    int index = -1;
    OnGetIconIndex(nullptr, FModel->sourceRow(row), 0, 0, QStringLiteral("INS"), QVariant(0), index);
    return index > 0 ? index : -1;
}
