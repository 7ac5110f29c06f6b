// TovDBGrid: keys, mouse, the corner-cell menu, type-ahead search and the diagnostic window.

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovValue.h"
#include "ovDbGrid.h"
#include "shell/TWidgetDialogs.h"
#include "text/TextLoading.h"
#include "TovDropBox.h"
#include "TovGridImages.h"
#include "TovGridModel.h"
#include "TovGridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

namespace
{
// Maps Qt modifiers to the shift-state bits: Shift 1, Alt 2, Ctrl 4, so Ctrl+Shift gives 5. Meta
// is not mapped, so the result is never above 7.
int shiftState(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) |
           (m & Qt::ControlModifier ? 4 : 0);
}

// Keeps only Shift, Ctrl, Alt and Meta. Flags such as the keypad flag therefore do not spoil exact
// comparisons like `m == Qt::NoModifier` for the keypad Enter.
Qt::KeyboardModifiers plainModifiers(const QKeyEvent *e)
{
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Paints the corner cell as one lone header section with the document image centred in it.
void paintCorner(QAbstractButton *corner)
{
    QPainter p(corner);
    QStyleOptionHeader opt;
    opt.initFrom(corner);
    opt.rect = corner->rect();
    opt.position = QStyleOptionHeader::OnlyOneSection;
    corner->style()->drawControl(QStyle::CE_Header, &opt, &p, corner);
    p.setClipping(false); // the style leaves its clip behind
    const QPixmap pm = TovGridImages::Instance().image(TovGridImages::DF_DOCUMENT);
    // The image is centred on the rectangle's centre shifted by one pixel; for a 16×16 image the
    // offset is centre minus (7, 7).
    p.drawPixmap(opt.rect.center() - QPoint(pm.width() / 2 - 1, pm.height() / 2 - 1), pm);
}
} // namespace

bool TovDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // One filter serves both bands. The watched object is matched against each view's corner
    // button, header viewports, cell viewport and the view itself, and anything not taken here
    // goes on to QFrame's filter.
    for (TovGridView *view : {FView, FFixedView}) {
        if (watched == view->cornerButton()) {
            // With RuntimePropEditor off, the corner paints in the ordinary way, but presses are
            // still swallowed and a release opens nothing.
            if (event->type() == QEvent::Paint && RuntimePropEditor) {
                paintCorner(view->cornerButton());
                return true;
            }
            if (event->type() == QEvent::MouseButtonPress)
                return true; // the corner opens the menu instead of selecting everything
            if (event->type() == QEvent::MouseButtonRelease) {
                if (RuntimePropEditor)
                    PopupIndicatorMenu(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
                return true;
            }
        } else if (watched == view->horizontalHeader()->viewport()) {
            if (event->type() == QEvent::MouseButtonPress)
                onHeaderPress(view, static_cast<QMouseEvent *>(event));
            else if (event->type() == QEvent::MouseButtonRelease)
                onHeaderRelease(view, static_cast<QMouseEvent *>(event));
        } else if (watched == view->verticalHeader()->viewport()) {
            if (event->type() == QEvent::MouseButtonDblClick) {
                onIndicatorDoubleClick();
                return true;
            }
        } else if (watched == view->viewport()) {
            if (event->type() == QEvent::Wheel)
                return onWheel(view, static_cast<QWheelEvent *>(event));
            if (event->type() == QEvent::MouseButtonPress && OnMouseDown)
                OnMouseDown(this, static_cast<QMouseEvent *>(event));
            // The check-box toggle on a left release does not consume the event, so the view still
            // handles the release itself.
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                toggleCheckBox(view, static_cast<QMouseEvent *>(event)->position().toPoint());
            // A double-click on a cell that is not a check box is not handled here and reaches the
            // view. Only a double-click on an empty area calls OnDblClick from this place.
            if (event->type() == QEvent::MouseButtonDblClick) {
                const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
                if (onCheckBox(view, pos))
                    return true; // the second click of a check box toggles it again, nothing more
                if (!view->indexAt(pos).isValid() && OnDblClick)
                    OnDblClick(this); // where nothing is hit
            }
        } else if (watched == view && event->type() == QEvent::KeyPress) {
            return onKey(static_cast<QKeyEvent *>(event));
        } else if (watched == view && event->type() == QEvent::FocusOut && FIncSearch) {
            // Queued, so the check runs after Qt has moved focus. At FocusOut time the widget that
            // will receive focus is not yet the focus widget.
            QMetaObject::invokeMethod(
                this, [this] { endSearchUnlessFocused(); }, Qt::QueuedConnection);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TovDBGrid::onHeaderPress(QTableView *view, QMouseEvent *e)
{
    // Remembers the column under a left press and where the press was, so the release can tell a
    // click from a drop. OnMouseDown still gets presses of every button.
    if (e->button() == Qt::LeftButton) {
        DragColumn = Columns(view->horizontalHeader()->logicalIndexAt(e->position().toPoint()));
        FPressPos = e->position().toPoint();
        FColumnResized = false;
    }
    if (OnMouseDown)
        OnMouseDown(this, e);
}

// The shift state is taken at the release, as a drop panel reads it.
void TovDBGrid::onHeaderRelease(QTableView *view, QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    TovColumn *pressed = DragColumn;
    DragColumn = nullptr;
    // Only a header press that hit a column can end up on a drop panel.
    if (pressed) {
        FLastShift = shift;
        if (TovDropBox::DropOnPanels(*this, pressed, e->globalPosition().toPoint(), e->modifiers())) {
            // A header dragged onto a panel is no click and no move within the header: the header
            // is led back to where it was pressed before it sees the release.
            QMouseEvent back(QEvent::MouseMove, FPressPos,
                             view->horizontalHeader()->viewport()->mapToGlobal(FPressPos), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->horizontalHeader()->viewport(), &back);
            return;
        }
    }
    // A click counts only when the release is over the same column as the press, so a press on one
    // column and release on another sorts nothing.
    TovColumn *column = Columns(view->horizontalHeader()->logicalIndexAt(e->position().toPoint()));
    if (column && column == pressed)
        HeaderClick(column, shift);
}

void TovDBGrid::onViewDoubleClick(const QModelIndex &)
{
    // Fires for any index; which cell was hit is not passed on.
    if (OnDblClick)
        OnDblClick(this);
}

// A double-click on the indicator asks the form to toggle the record's mark.
void TovDBGrid::onIndicatorDoubleClick()
{
    // Without OnKeyDown the double-click does nothing. The Space key goes out with all seven shift
    // bits set, a state `shiftState` can never produce, so the form can tell this call from a
    // typed Space.
    if (!OnKeyDown)
        return;
    int key = Qt::Key_Space;
    OnKeyDown(this, key, AllShiftFlags);
}

// The box as the delegate draws it, with a little room around it for the hand.
bool TovDBGrid::onCheckBox(QTableView *view, const QPoint &pos) const
{
    // An invalid index gives column -1, and `Columns` returns null for it. Rows other than data
    // rows never count as a check box.
    const QModelIndex index = view->indexAt(pos);
    const TovColumn *column = Columns(index.column());
    if (!column || !column->isCheckBox() || FModel->rowKind(index.row()) != TovGridModel::DataRow)
        return false;
    const QPoint centre = view->visualRect(index).center();
    // The hit area is a 21×21 square running from 10 pixels before the cell's centre to 10 pixels
    // after it.
    return QRect(centre - QPoint(10, 10), QSize(21, 21)).contains(pos);
}

// A click on a check box: the form's handler, else an editable check box writes 1 or 0 into the record.
bool TovDBGrid::toggleCheckBox(QTableView *view, const QPoint &pos)
{
    if (!onCheckBox(view, pos))
        return false;
    const QModelIndex index = view->indexAt(pos);
    TovColumn *column = Columns(index.column());
    // The form's handler takes the click even in a read-only grid, and the click counts as
    // handled.
    if (OnCheckBoxClick) {
        OnCheckBoxClick(this, column);
        return true;
    }
    const TovField *field = column->Field();
    if (FReadOnly || !field || column->ReadOnly())
        return false;
    // The box counts as checked only when the edit value's trimmed text is exactly "1". Anything
    // else, empty or null included, counts as unchecked and is written as 1. The write goes to the
    // source model at the grid row's source row and the field's own index.
    const bool checked = ovvalue::toString(index.data(Qt::EditRole)).trimmed() == QLatin1String("1");
    const QModelIndex cell = FSourceModel->index(FModel->sourceRow(index.row()), field->Index());
    return FSourceModel->setData(cell, checked ? 0 : 1);
}

bool TovDBGrid::onWheel(QTableView *view, QWheelEvent *e)
{
    // In grid mode the wheel scrolls the view. Otherwise it moves the current row by three and
    // scrolls nothing itself.
    if (FGridMode)
        return false; // the view scrolls
    const int rows = FModel->rowCount();
    if (rows == 0)
        return true;
    // With no current row the move starts from row 0. For example, with 10 rows: down from 2 goes
    // to 5, down from 7 goes to 9 (fewer than four rows remain), up from 5 goes to 2, and up from
    // 3 goes to 0. A purely horizontal wheel keeps the row.
    const int row = qMax(0, view->currentIndex().row());
    int target = row;
    if (e->angleDelta().y() < 0)
        target = rows - 1 - row < 4 ? rows - 1 : row + 3;
    else if (e->angleDelta().y() > 0)
        target = row < 4 ? 0 : row - 3;
    // The current column is kept; when there is none, the scrolling band's first visible section
    // is used, even for the fixed band.
    const int column = qMax(0, view->currentIndex().column() < 0 ? FView->firstVisibleSection()
                                                                 : view->currentIndex().column());
    view->setCurrentIndex(FModel->index(target, column));
    return true;
}

// Order of handling: search keys first, then Enter, Ctrl+F, Ctrl+Shift+Q and Ctrl+Shift+F10, then
// OnKeyDown, then the typed character. A true result consumes the key.
bool TovDBGrid::onKey(QKeyEvent *e)
{
    const Qt::KeyboardModifiers m = plainModifiers(e);
    if (FIncSearch && onSearchKey(e))
        return true;
    // Enter acts as a double-click but is not consumed, so it still reaches OnKeyDown and the
    // view.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m == Qt::NoModifier) {
        if (OnDblClick)
            OnDblClick(this);
    } else if (e->key() == Qt::Key_F && m == Qt::ControlModifier) {
        // Ctrl+F ends a running search. Otherwise it starts one on the first column, in
        // SortFieldNames order, that has a sort order.
        if (FIncSearch) {
            SetIncSearch(false);
        } else {
            TovColumn *sorted = nullptr;
            for (const QString &name : std::as_const(SortFieldNames))
                if (TovColumn *c = ColumnByField(name);
                    c && c->Sort() != TovColumn::SortOrder::None && !sorted)
                    sorted = c;
            // The implicit order column is used only when nothing is sorted, no sort field name is
            // set and that column is visible.
            if (TovColumn *implicit = ColumnByField(ImplicitOrderField);
                !sorted && FSortFieldName.isEmpty() && implicit && implicit->Visible())
                sorted = implicit;
            if (!sorted) {
                ShowFindHint();
            } else {
                FSearchColumn = sorted;
                // SetIncSearch may refuse under PossibleSearchMode; the key is consumed either
                // way.
                SetIncSearch(true);
            }
        }
        return true;
    } else if (e->key() == Qt::Key_Q && m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        DiagnosticWindow();
        return true;
    } else if (e->key() == Qt::Key_F10 && m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // the corner-cell menu from the keyboard
        PopupIndicatorMenu(FView->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    // While searching, keys the search did not take go back to the view, skipping OnKeyDown and
    // OnKeyPress.
    if (FIncSearch)
        return false;
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(this, key, shiftState(m));
        // An OnKeyDown handler consumes the key by setting it to 0.
        if (key == 0)
            return true;
    }
    return onKeyPress(e);
}

// The character of a key press, as a search box beside the grid takes it.
bool TovDBGrid::onKeyPress(QKeyEvent *e)
{
    // Returns true only when the handler clears the character.
    if (!OnKeyPress)
        return false;
    QChar key;
    // Backspace is passed as 8. Otherwise only a printable first character with no Ctrl, Alt or
    // Meta is passed; Shift is allowed.
    if (e->key() == Qt::Key_Backspace)
        key = QChar(8);
    else if (!e->text().isEmpty() && e->text().at(0).isPrint() &&
             !(plainModifiers(e) & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        key = e->text().at(0);
    if (key.isNull())
        return false;
    OnKeyPress(this, key);
    return key.isNull();
}

void TovDBGrid::ShowFindHint()
{
    DialogsFor(this).Message(TextByKey(QStringLiteral("gridsearchimpossible")) + u'\n' +
                             TextByKey(QStringLiteral("gridsortfirst")));
}

void TovDBGrid::SetIncSearch(bool on)
{
    // Switching to the current state does nothing. Starting a search is refused in three cases:
    // under pmDenyMode, under pmOnlyGridMode outside grid mode, and under pmOnlyDefaultMode in
    // grid mode. Ending a search is never refused.
    if (on == FIncSearch || (on && PossibleSearchMode == pmDenyMode) ||
        (on && PossibleSearchMode == pmOnlyGridMode && !FGridMode) ||
        (on && PossibleSearchMode == pmOnlyDefaultMode && FGridMode))
        return;
    FIncSearch = on;
    // The typed text starts empty and is dropped when the search ends.
    FSearchText.clear();
    if (!on)
        FSearchColumn = nullptr;
    // The search's dark-blue selection replaces the view's own (a skin's included) until it ends.
    TovGridView *views[2] = {FFixedView, FView};
    // Index 0 is the fixed band and 1 the scrolling band. Each band's sheet is saved at the start
    // and put back exactly as saved at the end.
    for (int i = 0; i < 2; ++i) {
        if (on) {
            FSavedStyleSheet[i] = views[i]->styleSheet();
            views[i]->setStyleSheet(
                FSavedStyleSheet[i] +
                QStringLiteral(" QTableView { selection-background-color: %1; selection-color: white; }"
                               " QTableView::item:selected { background-color: %1; color: white; }")
                    .arg(ColorFromTColor(0xAA0000).name()));
        } else {
            views[i]->setStyleSheet(FSavedStyleSheet[i]);
        }
        views[i]->viewport()->update();
    }
    // Shows the box when a search starts and hides it when the search ends.
    updateSearchBox();
}

void TovDBGrid::updateSearchBox(const QString &notFound)
{
    // No search or no search column: the box, if it exists, is hidden. It is created only once, as
    // a child of the grid.
    if (!FIncSearch || !FSearchColumn) {
        if (FSearchBox)
            FSearchBox->hide();
        return;
    }
    if (!FSearchBox) {
        FSearchBox = new QLabel(this);
        FSearchBox->setObjectName(QStringLiteral("SearchBox"));
        FSearchBox->setAutoFillBackground(true);
        FSearchBox->setBackgroundRole(QPalette::ToolTipBase);
        FSearchBox->setForegroundRole(QPalette::ToolTipText);
        FSearchBox->setFrameShape(QFrame::Box);
        FSearchBox->setMargin(3);
    }
    const QString caption =
        FSearchColumn->Caption().isEmpty() ? FSearchColumn->FieldName() : FSearchColumn->Caption();
    // The typed text is shown with a bar after it as a caret. A non-empty `notFound` adds the text
    // that matched nothing.
    QString text = TextByKey(QStringLiteral("gridsearchbox")).arg(caption, FSearchText + u'|');
    if (!notFound.isEmpty())
        text += QStringLiteral(" — ") + TextByKey(QStringLiteral("gridsearchnotfound")).arg(notFound);
    FSearchBox->setText(text);
    FSearchBox->adjustSize();
    // Placed 4 pixels in from the bottom left, and never above the grid's top. The box is placed
    // again on each update, not on resize.
    FSearchBox->move(4, qMax(0, height() - FSearchBox->height() - 4));
    FSearchBox->raise();
    FSearchBox->show();
}

// Returns true when something was ended. A search is ended first; otherwise an editor is cancelled
// in the scrolling band, or failing that in the fixed band, and only one of them.
bool TovDBGrid::EndActiveWork()
{
    if (FIncSearch) {
        SetIncSearch(false);
        return true;
    }
    return FView->CancelEdit() || FFixedView->CancelEdit();
}

// Focus gone to another control (not the other band of the grid): the search is over.
void TovDBGrid::endSearchUnlessFocused()
{
    const QWidget *focus = QApplication::focusWidget();
    if (FIncSearch && focus != FView && focus != FFixedView)
        SetIncSearch(false);
}

// Typed letters move to the first record whose search column starts with them.
bool TovDBGrid::onSearchKey(QKeyEvent *e)
{
    // Without a search column the key is not taken here; onKey then hands it back to the view.
    if (!FSearchColumn)
        return false;
    if (e->key() == Qt::Key_Escape) {
        SetIncSearch(false);
        return true;
    }
    // Works on a copy: FSearchText changes only on a match or when the text becomes empty. For
    // example, with "Ab" typed, a non-matching "x" leaves "Ab" and shows "Abx" as not found.
    QString text = FSearchText;
    if (e->key() == Qt::Key_Backspace)
        text.chop(1);
    else if (!e->text().isEmpty() && e->text().at(0).isPrint() && plainModifiers(e) <= Qt::ShiftModifier)
        text += e->text();
    else
        return false;
    const int column = FSearchColumn->Index();
    // Scans from the top for the first data row whose shown text starts with the text, ignoring
    // case. Empty text skips the scan.
    for (int r = 0; r < FModel->rowCount() && !text.isEmpty(); ++r) {
        if (FModel->rowKind(r) != TovGridModel::DataRow)
            continue;
        if (FModel->index(r, column).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            FSearchText = text;
            // Set only around the synchronous setCurrentIndex call.
            FSearchMoving = true;
            FView->setCurrentIndex(FModel->index(r, column));
            FSearchMoving = false;
            FView->viewport()->update();
            FFixedView->viewport()->update();
            updateSearchBox();
            return true;
        }
    }
    // Backspacing to nothing clears the text, and the box then shows no not-found note.
    if (text.isEmpty())
        FSearchText.clear();
    FView->viewport()->update();
    updateSearchBox(text);
    // The key is consumed even when nothing matched.
    return true;
}

// The corner-cell menu

void TovDBGrid::buildIndicatorMenu()
{
    // The action order matters: PopupIndicatorMenu relabels action 2 (0 is the settings action, 1
    // the separator), and buildExportActions appends after these.
    FIndicatorMenu = new QMenu(this);
    FIndicatorMenu->setObjectName(QStringLiteral("PopupMenuIndicator"));
    connect(FIndicatorMenu->addAction(TextByKey(QStringLiteral("gridusersettings"))), &QAction::triggered,
            this, &TovDBGrid::EditUserSetting);
    FIndicatorMenu->addSeparator();
    connect(FIndicatorMenu->addAction(TextByKey(QStringLiteral("gridnewfloatpanel"))), &QAction::triggered,
            this, [this] { TovDropBox::CreateFor(*this)->show(); });
    connect(FIndicatorMenu->addAction(TextByKey(QStringLiteral("gridshowfloatpanels"))), &QAction::triggered,
            this, [this] { ShowFloatPanels(true); });
    connect(FIndicatorMenu->addAction(TextByKey(QStringLiteral("gridhidefloatpanels"))), &QAction::triggered,
            this, [this] { ShowFloatPanels(false); });
}

void TovDBGrid::PopupIndicatorMenu(const QPoint &globalPos)
{
    // Counts only panels that still exist; destroyed ones stay in the list as null pointers.
    const auto panels = std::count_if(FloatPanelsList.cbegin(), FloatPanelsList.cend(),
                                      [](const QPointer<QDockWidget> &p) { return !p.isNull(); });
    // The new-panel action is renamed on each popup to carry the count of live panels.
    FIndicatorMenu->actions().at(2)->setText(
        QStringLiteral("%1 (%2: %3)")
            .arg(TextByKey(QStringLiteral("gridnewfloatpanel")), TextByKey(QStringLiteral("gridpanelstotal")))
            .arg(panels));
    // Opens without blocking.
    FIndicatorMenu->popup(globalPos);
}

// The diagnostic window

void TovDBGrid::DiagnosticWindow()
{
    // Without a data set no window opens.
    if (!DataSet())
        return;
    // A stack dialog run with exec; the layout and text editor are owned by the dialog and go with
    // it.
    QDialog dialog(this);
    dialog.setWindowTitle(DiagnosticCaption());
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QPlainTextEdit(&dialog);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); // the listing is laid out in columns
    text->setReadOnly(true);
    text->setPlainText(DiagnosticLines().join(u'\n'));
    layout->addWidget(text);
    dialog.resize(700, 500);
    dialog.exec();
}
