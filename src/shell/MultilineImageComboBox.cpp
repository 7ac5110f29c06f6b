/*
 * A combo box whose popup is a grid of pictures, optionally with their names, instead of a list.
 * showPopup builds a Qt::Popup widget around a QTableWidget. The table's shape comes from
 * SkinPickerGrid and its size is fixed to the cells. A clicked cell's row and column are turned
 * back into an item index with the same grid width; that sets the current item and closes the
 * popup. FPopup and FGrid refer to the open popup only, and hidePopup clears them.
 */
#include "MultilineImageComboBox.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

QSize SkinPickerGrid(int n)
{
    if (n <= 0)
        return QSize(0, 0);
    // s ends as the integer square root of n: for n = 7 it stops at 2, since 3 × 3 > 7.
    int s = 1;
    while ((s + 1) * (s + 1) <= n)
        ++s;
    if (s * s == n)
        return QSize(s, s);
    // The grid always holds all n items. 5 gives 2 columns and 3 rows, 7 gives 3 × 3, and 8 gives
    // 4 × 2.
    const int columns = n / s;
    const int rows = s + (s * columns < n ? 1 : 0);
    return QSize(columns, rows);
}

namespace
{
// The picture above its name, both centred: the name gets the cell's whole width.
class TPictureAboveName : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Picture at the top and name at the bottom, so the name is not squeezed beside the
        // picture.
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    }
};
} // namespace

TMultilineImageComboBox::TMultilineImageComboBox(QWidget *parent) : QComboBox(parent)
{
    // Sets the icon size of the closed box only; the grid sets its own.
    setIconSize(QSize(16, 16));
}

QSize TMultilineImageComboBox::CellSize() const
{
    // Without descriptions a cell is just the picture's square.
    if (!FShowDescriptions)
        return QSize(ImageSize, ImageSize);
    // Wide enough for the longest name in the bold font the cells use, whatever the font size.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int textWidth = 0;
    for (int i = 0; i < count(); ++i)
        textWidth = qMax(textWidth, metrics.horizontalAdvance(itemText(i)));
    // The larger of a fixed minimum and what the longest name needs, plus margins on both sides
    // and below the picture.
    return QSize(qMax(ImageSize + DescriptionExtraWidth, textWidth + 2 * CellTextMargin),
                 qMax(ImageSize + DescriptionExtraHeight, ImageSize + metrics.height() + 2 * CellTextMargin));
}

QTableWidget *TMultilineImageComboBox::BuildGrid(QWidget *popup)
{
    const QSize grid = SkinPickerGrid(count());
    auto *table = new QTableWidget(grid.height(), grid.width(), popup);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setIconSize(QSize(ImageSize, ImageSize));
    table->setItemDelegate(new TPictureAboveName(table));
    table->setMouseTracking(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize cell = CellSize();
    for (int c = 0; c < grid.width(); ++c)
        table->setColumnWidth(c, cell.width());
    for (int r = 0; r < grid.height(); ++r)
        table->setRowHeight(r, cell.height());
    QFont bold = table->font();
    bold.setBold(true);
    // Cells beyond the last item stay empty.
    for (int i = 0; i < count(); ++i) {
        // With descriptions off the cell shows only the picture; the DescriptionRole text still
        // appears as its tooltip.
        auto *item = new QTableWidgetItem(itemIcon(i), FShowDescriptions ? itemText(i) : QString());
        item->setFont(bold);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        item->setToolTip(itemData(i, DescriptionRole).toString());
        // Row-major placement; CellReleased inverts it with row × width + column.
        table->setItem(i / grid.width(), i % grid.width(), item);
        if (i == currentIndex())
            table->setCurrentItem(item);
    }
    // The table is fixed to exactly its cells plus its frame, which is why both scroll bars can
    // stay off.
    table->setFixedSize(grid.width() * cell.width() + 2 * table->frameWidth(),
                        grid.height() * cell.height() + 2 * table->frameWidth());
    connect(table, &QTableWidget::cellClicked, this, &TMultilineImageComboBox::CellReleased);
    return table;
}

void TMultilineImageComboBox::showPopup()
{
    // Closes any popup already open, so only one exists at a time.
    hidePopup();
    // An empty box opens nothing.
    if (count() == 0)
        return;
    auto *popup = new QWidget(this, Qt::Popup);
    // Closing the popup deletes it together with its grid.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = BuildGrid(popup);
    layout->addWidget(FGrid);
    FPopup = popup;
    // Opens right under the box, aligned to its left edge.
    popup->move(mapToGlobal(rect().bottomLeft()));
    popup->show();
}

void TMultilineImageComboBox::hidePopup()
{
    // close() deletes the popup through WA_DeleteOnClose, so both pointers are cleared right
    // after.
    if (FPopup)
        FPopup->close();
    FPopup = nullptr;
    FGrid = nullptr;
}

void TMultilineImageComboBox::CellReleased(int row, int column)
{
    // Same grid width as BuildGrid: with 5 items the grid is 2 wide, and row 1, column 1 gives
    // index 3.
    const int index = row * SkinPickerGrid(count()).width() + column;
    // The empty cells after the last item give an index of count or more; they leave the selection
    // alone and only close the popup.
    if (index < count())
        setCurrentIndex(index);
    hidePopup();
}
