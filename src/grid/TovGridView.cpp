/*
 * Table view for one band of a list grid. Painting goes through the base view inside a
 * TovRowWindow::PaintScope, and then, only for band 1 when there is no model or the model has no
 * rows, the gridnodata text is drawn in the placeholder colour. The view also finds the first
 * shown column by visual order and the corner button, and can close an open cell editor without
 * taking its text.
 */
#include "TovGridView.h"

#include "dataaccess/TovRowWindow.h"

#include "ovDbGrid.h"
#include "text/TextLoading.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>

TovGridView::TovGridView(TovDBGrid *grid, int band) : QTableView(grid), m_grid(grid), m_band(band) {}

int TovGridView::firstVisibleSection() const
{
    const QHeaderView *h = horizontalHeader();
    // Walks visual positions, so a moved column counts by where it stands now; the logical index
    // of the first one not hidden is returned.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            return h->logicalIndex(v);
    return -1;
}

QAbstractButton *TovGridView::cornerButton() const
{
    // The corner cell is the view's only direct child button.
    return findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void TovGridView::paintEvent(QPaintEvent *event)
{
    {
        const TovRowWindow::PaintScope painting; // rows the server keeps come after the paint
        QTableView::paintEvent(event);
    }
    if (m_band != 1 || (model() && model()->rowCount() > 0))
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(4, 8, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               TextByKey(QStringLiteral("gridnodata")));
}

bool TovGridView::CancelEdit()
{
    if (state() != EditingState)
        return false;
    QWidget *editor = indexWidget(currentIndex());
    // Delegate editors are not index widgets, so the focused widget stands in for them.
    if (!editor)
        editor = QApplication::focusWidget();
    // RevertModelCache closes the editor without committing its data to the model.
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    setFocus();
    return true;
}
