/*
 * Draws a day grid for the model's columns, with times in a ruler on the left and group captions
 * and dates in a header on top, and lays each column's events out as boxes in side-by-side lanes.
 * relayout caches the boxes in FBoxes in unscrolled content coordinates, and rebuilds them
 * whenever the model's layout or the viewport's size, font or style changes. Painting and hit
 * testing add contentOffset to those boxes. Keys and clicks write the selection into the model. A
 * drag uses DropTarget to work out the new slot and then emits eventMoved or moveRefused; it never
 * changes the event itself. The context menu and the go-to-date dialog change the model's date and
 * grouping.
 */
#include "TSchedulerView.h"

#include "text/TextLoading.h"
#include "TSchedulerModel.h"
#include "TSchedulerPalette.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
constexpr int EventMargin = 2;
// The grip lets a press resize an event instead of moving it, as decided in mousePressEvent.
constexpr int ResizeGrip = 5; // pixels above an event's lower edge that grip it for resizing
} // namespace

// With no model passed in, the view creates its own model and makes itself the parent.
// layoutChanged must rebuild the cached boxes and scroll ranges before repainting, while
// selectionChanged needs only a repaint.
TSchedulerView::TSchedulerView(TSchedulerModel *model, QWidget *parent)
    : QAbstractScrollArea(parent), FModel(model ? model : new TSchedulerModel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, move events arrive only while a button is held; mouseMoveEvent also
    // checks for the left button.
    viewport()->setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    connect(FModel, &TSchedulerModel::layoutChanged, this, [this] {
        relayout();
        viewport()->update();
    });
    connect(FModel, &TSchedulerModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    relayout();
}

// --- geometry ------------------------------------------------------------------------------------

int TSchedulerView::RowHeight() const
{
    // Example: a font 13 px high gives 13 + 6 = 19, so the 20 px floor applies.
    return qMax(fontMetrics().height() + 6, 20);
}

int TSchedulerView::RulerWidth() const
{
    // Twice the width of "00:00" plus 12 px leaves room for the right-aligned time, which
    // paintRuler keeps 6 px from the edge.
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00")) * 2 + 12;
}

// The names' lines, and a line of dates under them when several days are shown.
int TSchedulerView::HeaderHeight() const
{
    // Example: a 15 px font, two caption lines and three days give 2×15 + 10 + 19 = 59 px.
    const int dayLine = FModel->DayCount() > 1 ? fontMetrics().height() + 4 : 0;
    return captionLines() * fontMetrics().height() + 10 + dayLine;
}

int TSchedulerView::captionLines() const
{
    int lines = 1;
    // This is the group's span less 8 px, the same width paintGroupCaption wraps to, so the line
    // count matches what is painted.
    const int width = ColumnWidth() * FModel->DayCount() - 8;
    // With HeaderLines at most 1 the loop never runs and the header keeps one line. Otherwise
    // every group gets as many lines as the longest caption needs.
    for (int group = 0; HeaderLines > 1 && group < FModel->GroupCount(); ++group) {
        const QString caption = FModel->ColumnCaption(group * FModel->DayCount());
        lines = std::max<int>(lines, WrapCaption(caption, font(), width, HeaderLines).size());
    }
    return lines;
}

// QTextLayout breaks the text at word boundaries, or anywhere inside a word that is too long.
// `from` tracks how much text the finished lines have used.
QStringList TSchedulerView::WrapCaption(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int from = 0;
    layout.beginLayout();
    while (from < text.size()) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The line before the limit takes all the remaining text, elided at the right. With
        // maxLines 2, the first line comes from the layout and the second holds the rest. With
        // maxLines 1, the whole text is elided onto one line.
        if (int(lines.size()) == maxLines - 1) { // the last line allowed takes the rest, cut
            lines << metrics.elidedText(text.mid(from).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        from = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Empty text gives one empty line, so callers always have at least one line to centre.
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

int TSchedulerView::ColumnWidth() const
{
    // Example: a viewport 800 px wide with a 100 px ruler, three groups, ColumnsPerPage 2 and two
    // days gives 700 / (2×2) = 175 px, unless MinimumColumnWidth is larger. Groups beyond the page
    // are reached by scrolling.
    const int room = viewport()->width() - RulerWidth();
    const int groups = FModel->GroupCount();
    const int shown = ColumnsPerPage > 0 ? qMin(ColumnsPerPage, groups) : groups;
    // qMax(1, …) stops a division by zero when the model has no groups.
    return qMax(MinimumColumnWidth, room / qMax(1, shown * FModel->DayCount()));
}

QPoint TSchedulerView::contentOffset() const
{
    // This is where content point (0,0) lies in the viewport: right of the ruler, below the
    // header, shifted by the scroll bars, whose values are in content pixels.
    return {RulerWidth() - horizontalScrollBar()->value(), HeaderHeight() - verticalScrollBar()->value()};
}

QRect TSchedulerView::CellRect(int column, int row) const
{
    return QRect(column * ColumnWidth(), row * RowHeight(), ColumnWidth(), RowHeight())
        .translated(contentOffset());
}

// A linear search that takes the first box with the id. The rect is empty when the event has no
// box.
QRect TSchedulerView::EventRect(qint64 id) const
{
    for (const Box &b : FBoxes)
        if (b.id == id)
            return b.rect.translated(contentOffset());
    return {};
}

TSchedulerView::Hit TSchedulerView::HitTest(const QPoint &pos) const
{
    // Row and column keep Hit's defaults unless the point falls inside the grid's extent along
    // that axis.
    Hit hit;
    if (!viewport()->rect().contains(pos))
        return hit;
    // c is in content coordinates, the same space as the rects in FBoxes.
    const QPoint c = pos - contentOffset();
    const bool inColumns = pos.x() >= RulerWidth() && c.x() < ColumnWidth() * FModel->ColumnCount();
    const bool inRows = pos.y() >= HeaderHeight() && c.y() < RowHeight() * FModel->RowCount();
    if (inColumns)
        hit.column = c.x() / ColumnWidth();
    if (inRows)
        hit.row = c.y() / RowHeight();
    // The corner above the ruler counts as None, because inColumns is false there.
    if (pos.y() < HeaderHeight()) {
        hit.kind = inColumns ? Hit::Header : Hit::None;
        return hit;
    }
    if (pos.x() < RulerWidth()) {
        hit.kind = inRows ? Hit::Ruler : Hit::None;
        return hit;
    }
    if (!inColumns || !inRows)
        return hit;
    hit.kind = Hit::Cell;
    // The last box painted lies on top.
    for (auto it = FBoxes.crbegin(); it != FBoxes.crend(); ++it)
        if (it->rect.contains(c)) {
            hit.kind = Hit::Event;
            hit.eventId = it->id;
            break;
        }
    return hit;
}

// top and bottom are content pixels, compared with the scroll value over the height below the
// header. Example: RowHeight 20 and row 30 give 600..620. With 400 px visible and the value at
// 100, 620 > 500, so the value becomes 220.
void TSchedulerView::EnsureRowVisible(int row)
{
    const int top = row * RowHeight(), bottom = top + RowHeight();
    const int visible = viewport()->height() - HeaderHeight();
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + visible)
        bar->setValue(bottom - visible);
}

// A negative row skips the vertical scroll. The horizontal test uses row 0 only for its
// x-coordinates: a cell hidden under the ruler is scrolled to meet the ruler, and one past the
// right edge is scrolled to meet that edge.
void TSchedulerView::EnsureCellVisible(int column, int row)
{
    if (row >= 0)
        EnsureRowVisible(row);
    const QRect cell = CellRect(column, 0);
    if (cell.left() < RulerWidth())
        horizontalScrollBar()->setValue(column * ColumnWidth());
    else if (cell.right() > viewport()->width())
        horizontalScrollBar()->setValue((column + 1) * ColumnWidth() - viewport()->width() + RulerWidth());
}

void TSchedulerView::EnsureEventVisible(qint64 id)
{
    const TSchedulerEvent *e = FModel->FindEvent(id);
    if (!e)
        return;
    // Clamping places an event that began before the first shown day in the first column.
    const QDate day = std::clamp(e->start.date(), FModel->Date(), FModel->LastDate());
    const int column = FModel->ColumnOf(FModel->GroupByResource() ? e->resourceId : 0, day);
    if (column < 0)
        return;
    // Its resource's days as a whole where they fit, its finish and then its start.
    const int group = column - column % FModel->DayCount();
    // One second is taken off the finish so that an event ending exactly at midnight still counts
    // as a same-day event.
    const bool sameDay = e->finish.addSecs(-1).date() == e->start.date();
    // The calls go in order: the group's last day at the finish row, then the group's first
    // column, then the event's own column at its start row. Each scroll can undo the one before,
    // so the start, shown last, wins when they do not all fit.
    EnsureCellVisible(group + FModel->DayCount() - 1,
                      FModel->RowOf(QDateTime(FModel->Date(), sameDay ? e->finish.addSecs(-1).time()
                                                                      : FModel->WorkFinish())));
    EnsureCellVisible(group, -1);
    EnsureCellVisible(column, FModel->RowOf(QDateTime(FModel->Date(), e->start.time())));
}

// --- layout of the events ------------------------------------------------------------------------

void TSchedulerView::relayout()
{
    FBoxes.clear();
    // Measured once: the width asks the font for the ruler's text.
    const int width = ColumnWidth();
    // Pixels per minute. TimeScale is minutes per row, since DropTarget moves by TimeScale×60
    // seconds per row. Example: a 20 px row at 30 minutes gives 0.667 px per minute.
    const double minuteHeight = double(RowHeight()) / FModel->TimeScale();
    for (int column = 0; column < FModel->ColumnCount(); ++column)
        layoutColumn(column, width, minuteHeight);
    // This runs after the boxes are built, and uses the column width that was just measured.
    updateScrollBars();
}

// Events that overlap in time share their column side by side (lanes); in a column of one resource
// that only happens with data written before overlaps were refused.
void TSchedulerView::layoutColumn(int column, int width, double minuteHeight)
{
    QList<int> events = FModel->EventsInColumn(column);
    const QList<TSchedulerEvent> &all = FModel->Events();
    const TSchedulerModel &m = *FModel;
    // Sorting by start, then id, gives events with equal starts a fixed order, so lanes do not
    // swap between layouts.
    std::sort(events.begin(), events.end(), [&](int a, int b) {
        return std::pair(m.EventStartMs(a), all[a].id) < std::pair(m.EventStartMs(b), all[b].id);
    });
    const qint64 dayStart = m.DayStart(column).toMSecsSinceEpoch();
    const qint64 dayFinish = m.DayFinish(column).toMSecsSinceEpoch();
    // Milliseconds after the day start, converted to content pixels.
    const auto y = [&](qint64 ms) { return int((ms - dayStart) / 1000 / 60.0 * minuteHeight); };
    int i = 0;
    while (i < events.size()) {
        // A cluster: events chained by overlap; each gets the first lane free at its start.
        QList<qint64> laneEnds;
        QList<std::pair<int, int>> placed; // event, lane
        qint64 clusterEnd = 0;
        for (; i < events.size(); ++i) {
            const qint64 start = m.EventStartMs(events[i]), finish = m.EventFinishMs(events[i]);
            // A start at or after the latest finish in the cluster touches nothing placed so far,
            // so it opens a new cluster. The first event is always placed.
            if (!placed.isEmpty() && start >= clusterEnd)
                break;
            int lane = 0;
            // A lane is free when its last finish is no later than this start. Example: A
            // 9:00–10:00 takes lane 0. B 9:30–10:30 finds lane 0 busy and takes lane 1. C
            // 10:00–11:00 reuses lane 0. The three events share two lanes at half width each.
            while (lane < laneEnds.size() && laneEnds[lane] > start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds << finish;
            else
                laneEnds[lane] = finish;
            placed.append({events[i], lane});
            clusterEnd = placed.size() == 1 ? finish : std::max(clusterEnd, finish);
        }
        // Every event in a cluster gets the cluster's lane width, even where fewer of its events
        // overlap.
        const int laneWidth = (width - 2 * EventMargin) / int(laneEnds.size());
        for (const auto &[index, lane] : placed) {
            // Boxes are clipped to the column's day, at least 4 px tall, with 1 px gaps below and
            // to the right.
            const int top = y(std::max(m.EventStartMs(index), dayStart));
            const int bottom = y(std::min(m.EventFinishMs(index), dayFinish));
            const int left = column * width + EventMargin + lane * laneWidth;
            FBoxes.append(
                {all[index].id, index, QRect(left, top + 1, laneWidth - 1, qMax(bottom - top - 1, 4))});
        }
    }
}

void TSchedulerView::updateScrollBars()
{
    const QSize content(ColumnWidth() * FModel->ColumnCount(), RowHeight() * FModel->RowCount());
    const QSize visible = viewport()->size() - QSize(RulerWidth(), HeaderHeight());
    // Each range is the content size less the room left by the ruler and header, and never below
    // zero. A single step is a quarter column horizontally and one row vertically.
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    horizontalScrollBar()->setSingleStep(ColumnWidth() / 4);
    verticalScrollBar()->setRange(0, qMax(0, content.height() - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    verticalScrollBar()->setSingleStep(RowHeight());
}

void TSchedulerView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The column width depends on the viewport width, so the boxes must be rebuilt.
    relayout();
}

void TSchedulerView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A font or style change alters the row height and ruler width, which every box depends on.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

// --- selection and keys --------------------------------------------------------------------------

qint64 TSchedulerView::eventAtCell(int column, int row) const
{
    // The cell is moved back into content coordinates to match the boxes. The first intersecting
    // box wins, and 0 means no event.
    const QRect cell = CellRect(column, row).translated(-contentOffset());
    for (const Box &b : FBoxes)
        if (b.rect.intersects(cell))
            return b.id;
    return 0;
}

void TSchedulerView::selectCell(int column, int row, bool extend)
{
    // The anchor is kept only when extending within the same column, so Shift with another column
    // starts a new range at that row. Extending clears the selected event; a plain selection picks
    // the event under the cell.
    const int anchor = extend && column == FModel->SelectionColumn() ? FModel->SelectionAnchorRow() : row;
    FModel->SetSelection(column, anchor, row);
    FModel->SetSelectedEvent(extend ? 0 : eventAtCell(column, row));
    EnsureRowVisible(row);
}

bool TSchedulerView::moveSelection(int key, bool extend)
{
    int column = FModel->SelectionColumn(), row = FModel->SelectionRow();
    // A page is the number of whole rows below the header, less one, and at least 1. Example: 500
    // px of viewport, a 60 px header and 20 px rows give 21.
    const int page = qMax(1, (viewport()->height() - HeaderHeight()) / RowHeight() - 1);
    switch (key) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        ++column;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = FModel->RowCount() - 1;
        break;
    default:
        return false;
    }
    // The result is clamped to the grid. Extending applies only if the column did not change.
    column = qBound(0, column, FModel->ColumnCount() - 1);
    row = qBound(0, row, FModel->RowCount() - 1);
    // A key that is not listed returns false, so keyPressEvent can handle it.
    selectCell(column, row, extend && column == FModel->SelectionColumn());
    EnsureCellVisible(column, row);
    return true;
}

void TSchedulerView::keyPressEvent(QKeyEvent *event)
{
    // Undo is checked before the movement keys.
    if (event->matches(QKeySequence::Undo)) {
        emit undoRequested();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (moveSelection(event->key(), extend))
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit activated();
        return;
    case Qt::Key_Delete:
        // The view only emits a request; deleting is left to whoever listens.
        if (AllowDelete && FModel->SelectedEvent() != 0)
            emit deleteRequested(FModel->SelectedEvent());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TSchedulerView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Focus changes how the selection is painted (a pale fill, an outline, the focus frame), so
    // the viewport must repaint.
    viewport()->update();
}

void TSchedulerView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- mouse ---------------------------------------------------------------------------------------

void TSchedulerView::mousePressEvent(QMouseEvent *event)
{
    const Hit hit = HitTest(event->position().toPoint());
    // Every press clears any drag left over from before.
    FDragId = 0;
    FDragging = false;
    FResizing = false;
    if (hit.kind == Hit::Event || hit.kind == Hit::Cell) {
        // Shift extends the range only on an empty cell, and only keeps the anchor within the same
        // column. A press on the header or ruler leaves the selection alone.
        const bool extend = (event->modifiers() & Qt::ShiftModifier) && hit.kind == Hit::Cell;
        const int anchor =
            extend && hit.column == FModel->SelectionColumn() ? FModel->SelectionAnchorRow() : hit.row;
        FModel->SetSelection(hit.column, anchor, hit.row);
        FModel->SetSelectedEvent(hit.eventId);
    }
    const QPoint pos = event->position().toPoint();
    // The grip is the bottom ResizeGrip pixels of the box. With AllowResize, a press there can
    // start a resize even when moving is not allowed.
    const bool onEdge =
        hit.kind == Hit::Event && AllowResize && pos.y() >= EventRect(hit.eventId).bottom() - ResizeGrip;
    if (hit.kind == Hit::Event && event->button() == Qt::LeftButton && (AllowMove || onEdge)) {
        FDragId = hit.eventId;
        FDragFrom = hit;
        FPressPos = pos;
        FResizing = onEdge;
    }
}

void TSchedulerView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    // With no drag armed, dragging across the selected column stretches the range from its anchor,
    // but only while no event is selected.
    if (FDragId == 0) {
        const Hit hit = HitTest(pos);
        if (hit.kind == Hit::Cell && hit.column == FModel->SelectionColumn() && FModel->SelectedEvent() == 0)
            FModel->SetSelection(hit.column, FModel->SelectionAnchorRow(), hit.row);
        return;
    }
    // Nothing moves until the pointer has gone the platform's drag distance, measured as a
    // Manhattan length.
    if (!FDragging && (pos - FPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    FDragging = true;
    const Hit to = HitTest(pos);
    qint64 resource = 0;
    QDateTime start, finish;
    // DropTarget fills start and finish on most refusals too, so a refused slot can still be
    // shown, drawn in red.
    FGhostValid = DropTarget(FDragId, FDragFrom, to, resource, start, finish);
    const QRect now = EventRect(FDragId);
    const int column = qMax(0, FModel->ColumnOf(FModel->GroupByResource() ? resource : 0, start.date()));
    // Example: a start 2½ hours after the day start with 20 px rows of 30 minutes gives 150 min ×
    // 20 / 30 = 100 px.
    const int top = int(FModel->DayStart(column).secsTo(start) / 60.0 * RowHeight() / FModel->TimeScale());
    // A resize draws the new length, while a move keeps the box's current height.
    const int height =
        FResizing ? int(start.secsTo(finish) / 60.0 * RowHeight() / FModel->TimeScale()) : now.height();
    // An invalid start, left when DropTarget refused early, hides the ghost.
    FGhost = start.isValid() ? QRect(CellRect(column, 0).left() + EventMargin, contentOffset().y() + top,
                                     ColumnWidth() - 2 * EventMargin, height)
                             : QRect();
    viewport()->update();
}

void TSchedulerView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a drag that passed the drag distance is completed. The state is cleared on every
    // release.
    if (FDragging && event->button() == Qt::LeftButton)
        finishDrag(event->position().toPoint());
    FDragId = 0;
    FDragging = false;
    FResizing = false;
    FGhost = {};
    viewport()->update();
}

bool TSchedulerView::DropTarget(qint64 id, const Hit &from, const Hit &to, qint64 &resourceId,
                                QDateTime &start, QDateTime &finish) const
{
    const TSchedulerEvent *e = FModel->FindEvent(id);
    if (!e || to.row < 0 || from.row < 0)
        return false;
    // Across days too: a column further on is a day later.
    const int toColumn = to.column >= 0 ? to.column : from.column;
    // Example: TimeScale 30, three rows down and one column later with the next day's date shifts
    // by 3×30×60 + 86400 = 91800 seconds.
    const qint64 days = FModel->ColumnDate(from.column).daysTo(FModel->ColumnDate(toColumn));
    const qint64 shift = qint64(to.row - from.row) * FModel->TimeScale() * 60 + days * 24 * 3600;
    start = e->start.addSecs(shift);
    finish = e->finish.addSecs(shift);
    resourceId = e->resourceId;
    // A resize keeps the start, ignores sideways movement and checks only the original column's
    // day, allowing one extra minute past its finish.
    if (FResizing) { // the finish follows the lower edge to the end of the cell it is over, that day
        start = e->start;
        finish = FModel->CellStart(from.column, to.row + 1);
        if (finish <= start || to.kind == Hit::None)
            return false;
        return finish <= FModel->DayFinish(from.column).addSecs(60) &&
               !FModel->Overlaps(id, resourceId, start, finish);
    }
    const qint64 toResource = FModel->ColumnResource(toColumn);
    // Another resource's column is accepted only in grouped mode and only when
    // AllowMoveToOtherResource is set. resourceId is set before the later checks, so the ghost
    // uses it.
    if (FModel->GroupByResource() && toResource != FModel->ColumnResource(from.column)) {
        if (!AllowMoveToOtherResource)
            return false;
        resourceId = toResource;
    }
    if (to.kind != Hit::Cell && to.kind != Hit::Event)
        return false;
    // The moved event must lie wholly within the target column's day and overlap nothing else of
    // its resource.
    if (start < FModel->DayStart(toColumn) || finish > FModel->DayFinish(toColumn))
        return false;
    return !FModel->Overlaps(id, resourceId, start, finish);
}

void TSchedulerView::finishDrag(const QPoint &pos)
{
    // The target is worked out again at the release point, not taken from the last ghost.
    const Hit to = HitTest(pos);
    qint64 resource = 0;
    QDateTime start, finish;
    const TSchedulerEvent *e = FModel->FindEvent(FDragId);
    if (!e)
        return;
    if (!DropTarget(FDragId, FDragFrom, to, resource, start, finish)) {
        emit moveRefused(FDragId);
        return;
    }
    // An unchanged drop emits nothing. The model changes only if a listener to eventMoved acts on
    // it.
    if (start != e->start || finish != e->finish || resource != e->resourceId)
        emit eventMoved(FDragId, resource, start, finish);
}

void TSchedulerView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.kind == Hit::Event)
        emit eventDoubleClicked(hit.eventId);
    else if (hit.kind == Hit::Cell) {
        // A double-click on an empty cell selects just that cell and clears the selected event
        // before emitting.
        FModel->SetSelection(hit.column, hit.row, hit.row);
        FModel->SetSelectedEvent(0);
        emit cellDoubleClicked();
    }
}

bool TSchedulerView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = HitTest(help->pos());
        const TSchedulerEvent *e = hit.kind == Hit::Event ? FModel->FindEvent(hit.eventId) : nullptr;
        if (e && !e->hint.isEmpty())
            QToolTip::showText(help->globalPos(), e->hint, viewport(), EventRect(e->id));
        else if (hit.kind == Hit::Header) // the name in full, however the header had to cut it
            QToolTip::showText(help->globalPos(), FModel->ColumnCaption(hit.column), viewport());
        else
            QToolTip::hideText();
        // Returning true stops the base class from handling the tooltip event again.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// --- context menu --------------------------------------------------------------------------------

QMenu *TSchedulerView::CreateContextMenu(const Hit &hit)
{
    // The menu is parented to the view, and the caller decides when it is freed.
    auto *menu = new QMenu(this);
    menu->addAction(TextByKey(QStringLiteral("schedtoday")), this,
                    [this] { FModel->SetDate(QDate::currentDate()); });
    menu->addAction(TextByKey(QStringLiteral("schedgotodate")), this, [this] { goToDate(); });
    // hit is captured by value. The action switches to a single day at that column's date, then
    // selects the same resource's column there, or column 0 when ColumnOf finds none.
    QAction *thisDay = menu->addAction(TextByKey(QStringLiteral("schedgotothisday")), this, [this, hit] {
        const qint64 resource = FModel->ColumnResource(hit.column);
        FModel->SetDays(FModel->ColumnDate(hit.column), 1);
        selectCell(qMax(0, FModel->ColumnOf(resource, FModel->Date())), hit.row, false);
    });
    thisDay->setEnabled(hit.row >= 0 && hit.column >= 0);
    QMenu *layout = menu->addMenu(TextByKey(QStringLiteral("schedresourceslayout")));
    QAction *byResource = layout->addAction(TextByKey(QStringLiteral("schedbyresource")), this,
                                            [this] { FModel->SetGroupByResource(true); });
    QAction *single = layout->addAction(TextByKey(QStringLiteral("schedsinglecolumn")), this,
                                        [this] { FModel->SetGroupByResource(false); });
    // The two actions are not in an exclusive group. Their checks are set from the model each time
    // a menu is built.
    byResource->setCheckable(true);
    single->setCheckable(true);
    byResource->setChecked(FModel->GroupByResource());
    single->setChecked(!FModel->GroupByResource());
    return menu;
}

void TSchedulerView::contextMenuEvent(QContextMenuEvent *event)
{
    // Mouse positions are in the scroll area's coordinates and must be mapped to the viewport for
    // HitTest. A menu opened from the keyboard opens at the selected cell's centre.
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse
                           ? viewport()->mapFrom(this, event->pos())
                           : CellRect(FModel->SelectionColumn(), FModel->SelectionRow()).center();
    QMenu *menu = CreateContextMenu(HitTest(pos));
    // The menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(pos));
}

void TSchedulerView::goToDate()
{
    QDialog dialog(this);
    dialog.setWindowTitle(TextByKey(QStringLiteral("schedgotodate")));
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setSelectedDate(FModel->Date());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a date, or pressing Enter on it, also accepts the dialog.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto *box = new QVBoxLayout(&dialog);
    box->addWidget(calendar);
    box->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted)
        FModel->SetDate(calendar->selectedDate());
}

// --- painting ------------------------------------------------------------------------------------

void TSchedulerView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    p.save();
    // Cells, events and the ghost are clipped to the area below the header and right of the ruler.
    // The header and ruler are painted afterwards without that clip, on top of scrolled content.
    p.setClipRect(QRect(RulerWidth(), HeaderHeight(), viewport()->width(), viewport()->height()));
    paintCells(p);
    paintEvents(p);
    paintDragGhost(p);
    p.restore();
    paintHeader(p);
    paintRuler(p);
}

void TSchedulerView::paintCells(QPainter &p) const
{
    const int rows = FModel->RowCount(), columns = FModel->ColumnCount();
    const int firstRow = qMax(0, verticalScrollBar()->value() / RowHeight());
    // Only rows near the visible area are drawn.
    const int lastRow = qMin(rows - 1, firstRow + viewport()->height() / RowHeight() + 1);
    const int width = ColumnWidth() * columns;
    const QPoint o = contentOffset();
    // Selection
    const int selTop = qMin(FModel->SelectionAnchorRow(), FModel->SelectionRow());
    const int selBottom = qMax(FModel->SelectionAnchorRow(), FModel->SelectionRow());
    // The selection spans from the anchor row to the current row in one column, whichever way
    // round they are.
    QRect sel =
        CellRect(FModel->SelectionColumn(), selTop).united(CellRect(FModel->SelectionColumn(), selBottom));
    QColor selColor = palette().color(QPalette::Highlight);
    if (!hasFocus())
        selColor.setAlpha(90);
    p.fillRect(sel, selColor);
    if (!hasFocus()) { // the pale fill alone is hard to see: the selection keeps its outline
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.drawRect(sel.adjusted(0, 0, -1, -1));
    }
    // Lines: hours solid, other cells dotted, columns solid.
    const QColor line = palette().color(QPalette::Mid);
    // Going one row past lastRow, up to rows, draws the grid's bottom line. A row starting on the
    // hour gets a solid line.
    for (int row = firstRow; row <= lastRow + 1 && row <= rows; ++row) {
        const int y = o.y() + row * RowHeight();
        const bool hour = row < rows && FModel->RowStart(row).time().minute() == 0;
        p.setPen(QPen(line, 0, hour ? Qt::SolidLine : Qt::DotLine));
        p.drawLine(o.x(), y, o.x() + width, y);
    }
    const int days = FModel->DayCount();
    for (int column = 0; column <= columns; ++column) {
        const int x = o.x() + column * ColumnWidth();
        // Each resource's group of days ends with a 2 px line in the palette's Dark colour, drawn
        // only when more than one day is shown.
        const bool groupEdge = days > 1 && column % days == 0; // where one resource's days end
        p.setPen(QPen(groupEdge ? palette().color(QPalette::Dark) : line, groupEdge ? 2 : 0));
        p.drawLine(x, o.y(), x, o.y() + rows * RowHeight());
    }
    if (hasFocus()) {
        // The current cell carries the keyboard focus frame.
        p.setPen(QPen(palette().color(QPalette::Text), 2));
        p.drawRect(CellRect(FModel->SelectionColumn(), FModel->SelectionRow()).adjusted(1, 1, -1, -1));
    }
}

void TSchedulerView::paintEvents(QPainter &p) const
{
    const QPoint o = contentOffset();
    // Boxes outside the viewport, in content coordinates, are skipped. b.index is the event's
    // position in Events() at the last relayout.
    const QRect visible = viewport()->rect().translated(-o);
    for (const Box &b : FBoxes) {
        if (!b.rect.intersects(visible))
            continue;
        paintEventBox(p, FModel->Events().at(b.index), b.rect.translated(o));
    }
}

void TSchedulerView::paintEventBox(QPainter &p, const TSchedulerEvent &e, const QRect &r) const
{
    // The colour follows the event id, so it stays the same across layouts.
    const QColor fill = TSchedulerPalette::EventColor(e.id);
    p.fillRect(r, fill);
    const bool selected = FModel->IsEventSelected(e.id);
    // A selected box gets a 2 px inset frame in the text colour; others get a border in a darker
    // shade of their fill.
    p.setPen(QPen(selected ? palette().color(QPalette::Text) : fill.darker(150), selected ? 2 : 0));
    p.drawRect(selected ? r.adjusted(1, 1, -1, -1) : r.adjusted(0, 0, -1, -1));
    p.setPen(TSchedulerPalette::TextColorOn(fill));
    QString text = e.caption;
    if (ShowMessages && !e.message.isEmpty())
        text += QStringLiteral(" (") + e.message + QLatin1Char(')');
    const QRect area = r.adjusted(4, 1, -3, -1);
    // A box of one line shows the start of the text, cut with an ellipsis, never half a second line.
    if (area.height() < 2 * fontMetrics().height())
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop,
                   fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    else
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void TSchedulerView::paintDragGhost(QPainter &p) const
{
    if (!FDragging || FGhost.isEmpty())
        return;
    // Red means DropTarget refused the slot.
    const QColor color = FGhostValid ? palette().color(QPalette::Highlight) : QColor(Qt::red);
    p.setPen(QPen(color, 2, Qt::DashLine));
    p.drawRect(FGhost.adjusted(1, 1, -1, -1));
}

void TSchedulerView::paintHeader(QPainter &p) const
{
    const QRect bar(0, 0, viewport()->width(), HeaderHeight());
    p.fillRect(bar, palette().button());
    p.save();
    // The clip leaves out the corner above the ruler, so scrolled captions cannot cover the date
    // drawn there.
    p.setClipRect(bar.adjusted(RulerWidth(), 0, 0, 0));
    const QPoint o = contentOffset();
    const int days = FModel->DayCount();
    const int captionHeight = captionLines() * fontMetrics().height() + 10;
    for (int group = 0; group < FModel->GroupCount(); ++group) {
        // One caption per group, spanning all of that resource's days.
        const QRect cell(o.x() + group * days * ColumnWidth(), 0, days * ColumnWidth(), captionHeight);
        paintGroupCaption(p, cell, FModel->ColumnCaption(group * days));
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawLine(cell.right(), 0, cell.right(), HeaderHeight());
    }
    // The line of dates appears only when several days are shown, matching HeaderHeight.
    for (int column = 0; days > 1 && column < FModel->ColumnCount(); ++column) {
        const QRect cell(o.x() + column * ColumnWidth(), captionHeight, ColumnWidth(),
                         HeaderHeight() - captionHeight);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(cell, Qt::AlignCenter,
                   QLocale().toString(FModel->ColumnDate(column), QStringLiteral("ddd dd.MM")));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topRight(), cell.bottomRight());
    }
    p.restore();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, HeaderHeight() - 1, viewport()->width(), HeaderHeight() - 1);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(QRect(0, 0, RulerWidth(), HeaderHeight()), Qt::AlignCenter,
               QLocale().toString(FModel->Date(), QStringLiteral("dd.MM.yyyy")));
}

// A long name wraps onto the header's lines; what still does not fit is cut, and the lines centred.
void TSchedulerView::paintGroupCaption(QPainter &p, const QRect &cell, const QString &caption) const
{
    const QStringList lines = WrapCaption(caption, font(), cell.width() - 8, HeaderLines);
    const int lineHeight = fontMetrics().height();
    // The block of lines is centred vertically in the caption area.
    int y = cell.top() + (cell.height() - int(lines.size()) * lineHeight) / 2;
    p.setPen(palette().color(QPalette::ButtonText));
    for (const QString &line : lines) {
        p.drawText(QRect(cell.left() + 4, y, cell.width() - 8, lineHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void TSchedulerView::paintRuler(QPainter &p) const
{
    const QRect bar(0, HeaderHeight(), RulerWidth(), viewport()->height() - HeaderHeight());
    p.fillRect(bar, palette().button());
    p.save();
    p.setClipRect(bar);
    const QPoint o = contentOffset();
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < FModel->RowCount(); ++row) {
        const int y = o.y() + row * RowHeight();
        // Rows entirely above the header or below the viewport are skipped.
        if (y + RowHeight() < HeaderHeight() || y > viewport()->height())
            continue;
        const QTime t = FModel->RowStart(row).time();
        // Rows on the hour get bold text and a full-width tick. Other rows get
        // placeholder-coloured text and a tick across the right half.
        const bool hour = t.minute() == 0;
        p.setFont(hour ? bold : font());
        p.setPen(palette().color(hour ? QPalette::ButtonText : QPalette::PlaceholderText));
        p.drawText(QRect(0, y, RulerWidth() - 6, RowHeight()), Qt::AlignRight | Qt::AlignVCenter,
                   t.toString(QStringLiteral("H:mm")));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(hour ? 0 : RulerWidth() / 2, y, RulerWidth(), y);
    }
    p.restore();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(RulerWidth() - 1, HeaderHeight(), RulerWidth() - 1, viewport()->height());
}
