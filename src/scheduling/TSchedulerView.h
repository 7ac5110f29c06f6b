#pragma once

// The day scheduler: a time ruler over the working hours, a group of columns per resource (or a single
// group) with a column for each shown day, the events painted on it, time-cell selection by mouse and
// keyboard, moving events by drag and, where allowed, resizing them by their lower edge (never onto another
// event), and the context menu. It paints from a TSchedulerModel and changes no data itself: moves, deletions
// and activations are reported to the owner, who writes and reloads.

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QPointer>

class QMenu;
class TSchedulerModel;
struct TSchedulerEvent;

class TSchedulerView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Hit {
        enum Kind { None, Header, Ruler, Cell, Event } kind = None;
        int column = -1;
        int row = -1;
        qint64 eventId = 0;
    };

    explicit TSchedulerView(TSchedulerModel *model = nullptr, QWidget *parent = nullptr);
    TSchedulerModel *Model() const { return FModel; }

    // What the user may do here.
    bool AllowMove = true;
    bool AllowMoveToOtherResource = true;
    bool AllowDelete = true;
    // Dragging an event's lower edge changes its finish (reported as a move that keeps the start).
    bool AllowResize = false;
    // Resource columns shown side by side before the view scrolls across; 0: all of them.
    int ColumnsPerPage = 0;
    int MinimumColumnWidth = 110; // narrower columns scroll instead
    // Events read "caption (message)"; off: the caption alone.
    bool ShowMessages = true;
    // Lines a resource's name may take in the header before it is cut with an ellipsis.
    int HeaderLines = 1;

    // `text` broken into at most `maxLines` lines of `width`, the last one cut when the rest is longer.
    static QStringList WrapCaption(const QString &text, const QFont &font, int width, int maxLines);

    // Geometry, in viewport coordinates (device-independent pixels).
    Hit HitTest(const QPoint &pos) const;
    QRect CellRect(int column, int row) const;
    QRect EventRect(qint64 id) const; // empty when the event is not on screen
    int RowHeight() const;
    int RulerWidth() const;
    int HeaderHeight() const;
    int ColumnWidth() const;
    void EnsureRowVisible(int row);
    void EnsureCellVisible(int column, int row); // row -1: across only
    void EnsureEventVisible(qint64 id);

    // Where a drag of the event from one cell to another would put it; false when the drop would be
    // refused (onto another event, out of the day, or another resource when that is not allowed).
    bool DropTarget(qint64 id, const Hit &from, const Hit &to, qint64 &resourceId, QDateTime &start,
                    QDateTime &finish) const;

    QMenu *CreateContextMenu(const Hit &hit);

signals:
    void eventMoved(qint64 id, qint64 resourceId, const QDateTime &start, const QDateTime &finish);
    void moveRefused(qint64 id);
    void deleteRequested(qint64 id);
    void eventDoubleClicked(qint64 id);
    void cellDoubleClicked(); // on an empty cell; the selection is that cell
    void activated();         // Enter: the owner opens its editor on the selection or the event
    void undoRequested();     // Ctrl+Z

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Box {
        qint64 id;
        int index;  // in the model's events
        QRect rect; // content coordinates (below the header, right of the ruler)
    };
    void relayout();
    void layoutColumn(int column, int width, double minuteHeight);
    void updateScrollBars();
    QPoint contentOffset() const;
    qint64 eventAtCell(int column, int row) const;
    void selectCell(int column, int row, bool extend);
    bool moveSelection(int key, bool extend);
    void finishDrag(const QPoint &pos);
    void goToDate();
    void paintCells(QPainter &p) const;
    void paintEvents(QPainter &p) const;
    void paintEventBox(QPainter &p, const TSchedulerEvent &e, const QRect &r) const;
    void paintDragGhost(QPainter &p) const;
    void paintHeader(QPainter &p) const;
    void paintGroupCaption(QPainter &p, const QRect &cell, const QString &caption) const;
    int captionLines() const; // lines the longest resource name takes, up to HeaderLines
    void paintRuler(QPainter &p) const;

    TSchedulerModel *FModel;
    QList<Box> FBoxes;
    // Drag of an event: where it started, and where it would go now.
    qint64 FDragId = 0;
    Hit FDragFrom;
    QPoint FPressPos;
    bool FDragging = false;
    bool FResizing = false; // the drag holds the lower edge
    QRect FGhost;
    bool FGhostValid = false;
};
