// A layout that wraps its items into rows.
#include "TovFlowLayout.h"

#include <QWidget>

TovFlowLayout::TovFlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(2, 2, 2, 2);
}

// Deletes the layout items; the widgets belong to their parent widget.
TovFlowLayout::~TovFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TovFlowLayout::addItem(QLayoutItem *item)
{
    FItems.append(item);
}

QLayoutItem *TovFlowLayout::takeAt(int index)
{
    // An index out of range gives null, which ends the drain loops here and in the command bar.
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

int TovFlowLayout::heightForWidth(int width) const
{
    // Measures only: with apply false, nothing is moved.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize TovFlowLayout::minimumSize() const
{
    // The widest single item plus margins, so the layout may shrink down to one item per row.
    QSize size;
    for (const QLayoutItem *item : FItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TovFlowLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (const QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        // Everything on one row; the width includes a spacing after the last item.
        width += item->sizeHint().width() + spacing();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TovFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Rows are filled first and then placed, each item centred in its row's height.
int TovFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    QList<QLayoutItem *> row;
    int rowWidth = 0, rowHeight = 0;
    const auto place = [&] {
        int x = area.x();
        for (QLayoutItem *item : std::as_const(row)) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + spacing();
        }
        if (!row.isEmpty())
            y += rowHeight + spacing();
        row.clear();
        rowWidth = rowHeight = 0;
    };
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // rowWidth carries a spacing after each item. With width 100, spacing 2 and items 40 wide,
        // two items give 84, and the third (84+40 > 100) starts a new row. An item wider than the
        // area still gets a row of its own.
        if (!row.isEmpty() && rowWidth + hint.width() > area.width())
            place();
        row << item;
        rowWidth += hint.width() + spacing();
        rowHeight = qMax(rowHeight, hint.height());
    }
    place();
    // The spacing added after the last row is taken off, and the bottom margin is added. With a
    // top margin of 2, one row 20 high and spacing 2: y=24, giving 22 + 2 = 24.
    return qMax(0, y - spacing()) - rect.y() + contentsMargins().bottom();
}
