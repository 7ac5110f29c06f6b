/*
 * Dialog in which the user chooses which grid columns are shown and in what order, the number of
 * fixed columns, alternate-row highlighting with its colour, and the grid font. Fill copies the
 * grid's state into the widgets, adding one checkable entry per non-system column with its display
 * position stored in the entry. The user reorders entries by buttons, shortcuts, context menu or
 * drag and drop. Apply writes visibility, order, fixed band and appearance back. Edit runs Fill,
 * the dialog and Apply in that order.
 */
#include "TovGridSetting.h"

#include "ovDbGrid.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Both roles have one value; they are kept apart only by the widget that stores them (list entries
// versus colour combo items).
constexpr int PositionRole = Qt::UserRole;
constexpr int ColorRole = Qt::UserRole;

// The colour list: the usual named colours, then the light ones a list is highlighted with.
const QList<QRgb> &paletteColors()
{
    // The first block of colours is searched before custom colours, which SetAlternateColor
    // inserts right after this list.
    static const QList<QRgb> colors = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                       0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                       0x00FFFF, 0xFFFFFF, 0xF3F3F3, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0};
    return colors;
}

QIcon colorIcon(const QColor &color)
{
    QPixmap pm(50, 14);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

QAction *commandAction(QWidget *owner, const QString &key, const QString &glyph, const QKeySequence &keys)
{
    // The action is added to its owner so its shortcut works even while the menu is closed.
    auto *a = new QAction(GlyphIcon(QStringLiteral("Buttons"), glyph), TextByKey(key), owner);
    a->setShortcut(keys);
    a->setShortcutVisibleInContextMenu(true);
    owner->addAction(a);
    return a;
}
} // namespace

TovGridSetting::TovGridSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TovGridSetting"));
    setWindowTitle(TextByKey(QStringLiteral("::TovGridSetting")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(410, 516);

    csTreeView = new QTreeWidget(this);
    csTreeView->setObjectName(QStringLiteral("csTreeView"));
    csTreeView->setHeaderHidden(true);
    csTreeView->setRootIsDecorated(false);
    csTreeView->setItemsExpandable(false);
    csTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    csTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    csTreeView->setDragEnabled(true);
    csTreeView->setAcceptDrops(true);
    csTreeView->setDragDropMode(QAbstractItemView::DragDrop);
    csTreeView->setDropIndicatorShown(false);
    csTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drag and drop events arrive on the viewport, so the filter goes there; eventFilter replaces
    // the tree's own reordering.
    csTreeView->viewport()->installEventFilter(this);
    connect(csTreeView, &QTreeWidget::itemDoubleClicked, this, [this] { ToggleEntry(); });

    btOk = new QPushButton(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("Save")),
                           TextByKey(QStringLiteral("::save")), this);
    btCancel = new QPushButton(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("ModalBack")),
                               TextByKey(QStringLiteral("::cancel")), this);
    // Both buttons share one minimum size, so Save and Cancel line up however long their
    // translated texts are.
    for (QPushButton *b : {btOk, btCancel})
        b->setMinimumSize(123, 32);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    buttons->addWidget(btOk);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildTopPanel());
    layout->addWidget(csTreeView, 1);
    layout->addWidget(buildAppearance());
    layout->addLayout(buttons);
    buildMenu();
    // Tab order runs from the fixed-column box, through the list and the appearance group, to the
    // buttons and then to the move buttons.
    setTabOrder(edFixed, csTreeView);
    setTabOrder(csTreeView, cbHighlightAlternate);
    setTabOrder(cbHighlightAlternate, cbAlternateColor);
    setTabOrder(cbAlternateColor, btFont);
    setTabOrder(btFont, btOk);
    setTabOrder(btOk, btCancel);
    setTabOrder(btCancel, btNodeUp);
    setTabOrder(btNodeUp, btNodeDown);
    csTreeView->setFocus(); // the list is what the keys work on
}

QWidget *TovGridSetting::buildTopPanel()
{
    auto *panel = new QWidget(this);
    panel->setMinimumHeight(52);
    edFixed = new QSpinBox(panel);
    edFixed->setObjectName(QStringLiteral("edFixed"));
    // The maximum is set by Fill to the grid's column count.
    edFixed->setMinimum(0);
    edFixed->setMinimumWidth(64);
    auto *label = new QLabel(TextByKey(QStringLiteral("::fixedcolumncount")), panel);
    label->setBuddy(edFixed);
    // Move buttons take keyboard focus too. MoveUp and MoveDown hand the focus back to the list
    // after each move.
    auto makeMove = [panel](const QString &glyph, const QString &key) {
        auto *b = new QToolButton(panel);
        b->setIcon(GlyphIcon(QStringLiteral("Buttons"), glyph));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(32, 32);
        b->setToolTip(TextByKey(key));
        b->setAccessibleName(TextByKey(key));
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    btNodeUp = makeMove(QStringLiteral("GreenUp"), QStringLiteral("::moveup"));
    btNodeDown = makeMove(QStringLiteral("GreenDown"), QStringLiteral("::movedown"));
    connect(btNodeUp, &QToolButton::clicked, this, &TovGridSetting::MoveUp);
    connect(btNodeDown, &QToolButton::clicked, this, &TovGridSetting::MoveDown);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(edFixed);
    row->addStretch(1);
    row->addWidget(btNodeUp);
    row->addWidget(btNodeDown);
    return panel;
}

QWidget *TovGridSetting::buildAppearance()
{
    auto *box = new QGroupBox(TextByKey(QStringLiteral("::appearance")), this);
    box->setMinimumHeight(94);
    cbHighlightAlternate = new QCheckBox(TextByKey(QStringLiteral("::oddlineshighlighting")), box);
    cbAlternateColor = new QComboBox(box);
    cbAlternateColor->setObjectName(QStringLiteral("cbAlternateColor"));
    cbAlternateColor->setIconSize(QSize(50, 14));
    cbAlternateColor->setMinimumWidth(105);
    cbAlternateColor->setAccessibleName(TextByKey(QStringLiteral("::oddlineshighlighting")));
    // Each palette item carries its QColor as item data; the "other colour" item added later
    // carries none. chooseOtherColor tells them apart by that.
    for (QRgb rgb : paletteColors())
        cbAlternateColor->addItem(colorIcon(QColor(rgb)), QString(), QColor(rgb));
    // Runs before the "other colour" item exists, so the custom colour is inserted right after the
    // palette. The entry added next then lands last.
    SetAlternateColor(ColorFromTColor(0xFFFFF3)); // the one custom colour
    cbAlternateColor->addItem(TextByKey(QStringLiteral("gridsettingothercolor")));
    // activated fires on every user pick, even a repeated one, so choosing "other colour" twice
    // still opens the dialog.
    connect(cbAlternateColor, &QComboBox::activated, this, &TovGridSetting::chooseOtherColor);
    btFont = new QPushButton(TextByKey(QStringLiteral("gridsettingfont")), box);
    connect(btFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // The chosen font is only stored here; Apply passes it to the grid.
        const QFont font = QFontDialog::getFont(&ok, GridFont, this);
        if (ok)
            GridFont = font;
    });
    auto *row = new QHBoxLayout;
    row->addWidget(cbAlternateColor);
    row->addStretch(1);
    row->addWidget(btFont);
    auto *column = new QVBoxLayout(box);
    column->addWidget(cbHighlightAlternate);
    column->addLayout(row);
    return box;
}

// The list's menu; its keys work anywhere in the dialog, except Space, which the buttons and the
// check box need for themselves and which therefore toggles only while the list has the focus.
void TovGridSetting::buildMenu()
{
    // Space is bound to the list itself, and its context makes it work only while the list or a
    // child has the focus.
    acCheck = commandAction(csTreeView, QStringLiteral("::docheck"), QStringLiteral("Done"), Qt::Key_Space);
    acCheck->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The other actions sit on the dialog with the default window context, so their keys work from
    // any widget in it.
    acCheckAll = commandAction(this, QStringLiteral("::dockeckall"), QStringLiteral("CheckAll"),
                               QKeySequence(Qt::CTRL | Qt::Key_A));
    acUncheckAll = commandAction(this, QStringLiteral("::dounckeckall"), QStringLiteral("UnCheckAll"),
                                 QKeySequence(Qt::CTRL | Qt::Key_D));
    acMoveUp = commandAction(this, QStringLiteral("::moveup"), QStringLiteral("GreenUp"),
                             QKeySequence(Qt::CTRL | Qt::Key_Up));
    acMoveDown = commandAction(this, QStringLiteral("::movedown"), QStringLiteral("GreenDown"),
                               QKeySequence(Qt::CTRL | Qt::Key_Down));
    connect(acCheck, &QAction::triggered, this, &TovGridSetting::ToggleEntry);
    connect(acCheckAll, &QAction::triggered, this, [this] { CheckAll(true); });
    connect(acUncheckAll, &QAction::triggered, this, [this] { CheckAll(false); });
    connect(acMoveUp, &QAction::triggered, this, &TovGridSetting::MoveUp);
    connect(acMoveDown, &QAction::triggered, this, &TovGridSetting::MoveDown);
    pmTree = new QMenu(this);
    pmTree->setStyleSheet(QStringLiteral("QMenu { icon-size: 24px; }")); // large items
    pmTree->addAction(acCheck);
    pmTree->addSeparator();
    pmTree->addActions({acCheckAll, acUncheckAll});
    pmTree->addSeparator();
    pmTree->addActions({acMoveUp, acMoveDown});
    connect(csTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Without this, the menu's commands would act on the previously selected entry rather than
        // the one clicked.
        if (QTreeWidgetItem *item = csTreeView->itemAt(pos))
            csTreeView->setCurrentItem(item); // a right click selects
        pmTree->popup(csTreeView->viewport()->mapToGlobal(pos));
    });
}

// Entries

QTreeWidgetItem *TovGridSetting::AddEntry(const QString &title, bool checked, int position)
{
    // Entries are top-level items only; the tree is used as a flat list.
    auto *item = new QTreeWidgetItem(csTreeView, QStringList{title});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
                   Qt::ItemIsUserCheckable);
    // The grid position the entry was filled from; Apply looks the column up by it, not by title.
    item->setData(0, PositionRole, position);
    setEntryState(item, checked ? StateChecked : StateUnchecked);
    // Each added entry becomes current, so after Fill the last entry is selected.
    csTreeView->setCurrentItem(item);
    return item;
}

int TovGridSetting::EntryCount() const
{
    return csTreeView->topLevelItemCount();
}

int TovGridSetting::EntryState(int index) const
{
    const QTreeWidgetItem *item = csTreeView->topLevelItem(index);
    return item && item->checkState(0) == Qt::Checked ? StateChecked : StateUnchecked;
}

int TovGridSetting::EntryPosition(int index) const
{
    const QTreeWidgetItem *item = csTreeView->topLevelItem(index);
    return item ? item->data(0, PositionRole).toInt() : -1;
}

QString TovGridSetting::EntryTitle(int index) const
{
    const QTreeWidgetItem *item = csTreeView->topLevelItem(index);
    return item ? item->text(0) : QString();
}

int TovGridSetting::SelectedIndex() const
{
    QTreeWidgetItem *item = csTreeView->currentItem();
    // Current but not selected counts as no selection. Toggling and moving then do nothing.
    return item && item->isSelected() ? csTreeView->indexOfTopLevelItem(item) : -1;
}

// A click on the box toggles it as the toolkit does; elsewhere on the row it only selects.
void TovGridSetting::setEntryState(QTreeWidgetItem *item, int state)
{
    item->setCheckState(0, state == StateChecked ? Qt::Checked : Qt::Unchecked);
}

void TovGridSetting::ToggleEntry()
{
    const int i = SelectedIndex();
    if (i < 0)
        return;
    QTreeWidgetItem *item = csTreeView->topLevelItem(i);
    // EntryState reports anything but Checked as unchecked, so a partially checked entry becomes
    // checked.
    setEntryState(item, EntryState(i) == StateUnchecked ? StateChecked : StateUnchecked);
}

void TovGridSetting::CheckAll(bool checked)
{
    for (int i = 0; i < EntryCount(); ++i)
        setEntryState(csTreeView->topLevelItem(i), checked ? StateChecked : StateUnchecked);
}

// Moves keep the entry's state and selection.
void TovGridSetting::moveEntry(int from, int to)
{
    // Taking and reinserting the same item keeps its check state and data. Setting it current
    // again restores the selection the removal dropped.
    QTreeWidgetItem *item = csTreeView->takeTopLevelItem(from);
    csTreeView->insertTopLevelItem(to, item);
    csTreeView->setCurrentItem(item);
    csTreeView->scrollToItem(item);
}

void TovGridSetting::MoveUp()
{
    const int i = SelectedIndex();
    // The first entry cannot move up and the last cannot move down; out-of-range requests are
    // ignored.
    if (i > 0)
        moveEntry(i, i - 1);
    csTreeView->setFocus();
}

void TovGridSetting::MoveDown()
{
    const int i = SelectedIndex();
    if (i >= 0 && i < EntryCount() - 1)
        moveEntry(i, i + 1);
    csTreeView->setFocus();
}

bool TovGridSetting::DropOn(int target)
{
    const int from = SelectedIndex();
    // The dragged entry is the selected one, since a drag in a single-selection view starts from
    // the current item.
    if (from < 0 || target < 0 || target >= EntryCount() || target == from)
        return false;
    // The dropped entry lands before the target. For example, in A B C D E, dropping B (1) on E
    // (4) removes B, inserts at 3 and gives A C D B E. Dropping E on B inserts at 1 and gives A E
    // B C D.
    moveEntry(from, from < target ? target - 1 : target);
    return true;
}

// Dragging inside the list: only an entry takes a drop.
bool TovGridSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != csTreeView->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        // Only drags that start in this list and hover over an entry are accepted, so drops
        // between or below entries and from elsewhere are refused.
        const bool onEntry = e->source() == csTreeView && csTreeView->itemAt(e->position().toPoint());
        e->setDropAction(Qt::MoveAction);
        e->setAccepted(onEntry);
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QTreeWidgetItem *target =
            e->source() == csTreeView ? csTreeView->itemAt(e->position().toPoint()) : nullptr;
        // The event is consumed here, so the tree's own drop handling never runs and DropOn is the
        // only reordering.
        e->setAccepted(target && DropOn(csTreeView->indexOfTopLevelItem(target)));
        e->setDropAction(Qt::IgnoreAction); // the view must not remove the dragged row itself
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Colours

QColor TovGridSetting::AlternateColor() const
{
    // For the "other colour" item this is an invalid QColor, since it carries no colour data.
    return cbAlternateColor->currentData(ColorRole).value<QColor>();
}

void TovGridSetting::SetAlternateColor(const QColor &color)
{
    int index = -1;
    // An exact match with a palette or earlier custom item is reused instead of adding a
    // duplicate.
    for (int i = 0; i < cbAlternateColor->count() && index < 0; ++i)
        if (cbAlternateColor->itemData(i, ColorRole).value<QColor>() == color)
            index = i;
    if (index < 0) {
        index = int(paletteColors().size());
        // Items past the palette that carry a colour are earlier custom colours. Reading past the
        // last item gives an invalid colour, which ends the walk. The new colour goes just before
        // the "other colour" item.
        while (cbAlternateColor->itemData(index, ColorRole).value<QColor>().isValid())
            ++index; // after the custom colours chosen so far
        cbAlternateColor->insertItem(index, colorIcon(color), QString(), color);
    }
    cbAlternateColor->setCurrentIndex(index);
    FLastColorIndex = index;
}

void TovGridSetting::chooseOtherColor(int index)
{
    // Picking a real colour only records it as the one to return to if a later custom choice is
    // cancelled.
    if (cbAlternateColor->itemData(index, ColorRole).value<QColor>().isValid()) {
        FLastColorIndex = index;
        return;
    }
    // The dialog starts at the last real colour, because the current item is now the colourless
    // "other colour" entry.
    const QColor chosen =
        QColorDialog::getColor(cbAlternateColor->itemData(FLastColorIndex, ColorRole).value<QColor>(), this);
    if (chosen.isValid())
        SetAlternateColor(chosen);
    else
        cbAlternateColor->setCurrentIndex(FLastColorIndex);
}

// The grid's side

void TovGridSetting::Fill(TovGridSetting &dialog, const TovDBGrid &grid)
{
    dialog.GridFont = grid.GridFont();
    // The number of fixed columns can range from 0 to all columns.
    dialog.edFixed->setMaximum(grid.ColumnCount());
    dialog.edFixed->setValue(grid.FixedColumn());
    dialog.cbHighlightAlternate->setChecked(grid.HighlightAlternationRows);
    dialog.SetAlternateColor(grid.HighlightAlternationRowsColor);
    for (int p = 0; p < grid.ColumnCount(); ++p)
        if (const TovColumn *c = grid.ColumnByPos(p); c && !IsSystemColumn(grid, *c)) {
            // Title fallback order is the trimmed caption, then SettingsTitle, then a numbered
            // text. For example, the third entry without either gets the number 3.
            QString title = c->Caption().trimmed().isEmpty() ? c->SettingsTitle : c->Caption().trimmed();
            if (title.isEmpty())
                title = TextByKey(QStringLiteral("gridcolumnnocaption")).arg(dialog.EntryCount() + 1);
            dialog.AddEntry(title, c->Visible(), p);
        }
}

bool TovGridSetting::IsSystemColumn(const TovDBGrid &grid, const TovColumn &column)
{
    const int i = column.Index();
    // A column counts as system by its own flag or by being one of the grid's ID, INS, record
    // colour or record font columns.
    return column.System || i == grid.IDIndex || i == grid.INSIndex || i == grid.RECORDCOLORIndex ||
           i == grid.RECORDFONTIndex;
}

// Entries carry the display position they were filled from, so two columns with one title stay
// apart.
void TovGridSetting::Apply(const TovGridSetting &dialog, TovDBGrid &grid)
{
    QList<TovColumn *> byEntry;
    // Columns are looked up by their filled positions before anything moves. SetBand below changes
    // positions, so later lookups would find other columns.
    for (int i = 0; i < dialog.EntryCount(); ++i)
        byEntry << grid.ColumnByPos(dialog.EntryPosition(i));
    grid.HighlightAlternationRows = dialog.cbHighlightAlternate->isChecked();
    grid.HighlightAlternationRowsColor = dialog.AlternateColor();
    // Set before the band pass below, which reads FixedColumn() back to decide how many columns go
    // into band 0.
    grid.SetFixedColumn(dialog.edFixed->value());
    // BeginUpdate and EndUpdate bracket the font and band changes.
    grid.BeginUpdate();
    grid.SetGridFont(dialog.GridFont);
    int place = 0;
    // Listed columns go to band 1 in list order, with place counting 0, 1, 2 and so on; unchecked
    // ones are hidden but keep their place.
    for (int i = 0; i < byEntry.size(); ++i)
        if (TovColumn *c = byEntry[i]) {
            c->SetVisible(dialog.EntryState(i) == StateChecked);
            c->SetBand(1, place++);
        }
    // The unlisted system columns follow, as they were.
    QList<TovColumn *> system;
    // Every column not listed in the dialog, which after Fill means the system columns, keeps its
    // relative order after the listed ones.
    for (int p = 0; p < grid.ColumnCount(); ++p)
        if (TovColumn *c = grid.ColumnByPos(p); c && !byEntry.contains(c))
            system << c;
    for (TovColumn *c : std::as_const(system)) {
        // The INS column is always hidden on apply, whatever it was before.
        if (c->Index() == grid.INSIndex)
            c->SetVisible(false);
        c->SetBand(1, place++);
    }
    QList<TovColumn *> fixed;
    // Walks the new order and collects the first FixedColumn() visible columns. Hidden ones are
    // skipped, so the fixed band counts only shown columns.
    for (int i = 0; i < grid.ColumnCount() && fixed.size() < grid.FixedColumn(); ++i)
        if (TovColumn *c = grid.ColumnByPos(i); c && c->Visible())
            fixed << c;
    for (TovColumn *c : std::as_const(fixed))
        c->SetBand(0);
    grid.EndUpdate();
    grid.ReColumnPosChanged();
    grid.update();
}

bool TovGridSetting::Edit(TovDBGrid &grid)
{
    // Modal and parented to the grid's window; the dialog lives on the stack, so it is gone when
    // Edit returns.
    TovGridSetting dialog(grid.window());
    Fill(dialog, grid);
    // Cancel or close leaves the grid untouched; only an accepted dialog is applied.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Apply(dialog, grid);
    return true;
}
