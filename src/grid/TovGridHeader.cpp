/*
 * Paints the list grid's header sections itself. The style first draws an empty section frame. A
 * horizontal header then draws the column's caption, wrapped into lines, and a sort triangle. A
 * vertical header draws the current row's arrow and the DF_SELECTED image for rows the grid marks.
 * CaptionHeight wraps with the same wrappedLines routine as the painting, so a measured height
 * matches the line count painted at a similar width.
 */
#include "TovGridHeader.h"

#include "dataaccess/TovRowWindow.h"

#include "ovDbGrid.h"
#include "TovGridImages.h"

#include <QPainter>
#include <QTableView>
#include <QTextLayout>

namespace
{
constexpr int Border = 2;
constexpr int SortMarkWidth = 10;

// Lines of a caption wrapped into width; the last one that fits is cut with an ellipsis.
QStringList wrappedLines(const QFontMetrics &fm, const QString &caption, int width, int maxLines)
{
    QStringList lines;
    QString rest = caption.simplified();
    while (!rest.isEmpty() && lines.size() < maxLines) {
        // Once only one line is left, or the rest fits, the whole rest becomes the last line,
        // elided if too wide. Nothing is left over, so the result never has more than maxLines
        // lines. An empty caption gives an empty list.
        if (lines.size() == maxLines - 1 || fm.horizontalAdvance(rest) <= width) {
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int cut = int(rest.size());
        // Walks back word by word until the head fits. For example, with "Unit price net" and room
        // for "Unit price", cut goes from 14 to the space at 10. The line is "Unit price" and the
        // rest is "net". lastIndexOf gives -1 when no space remains, which ends the loop below.
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > width)
            cut = int(rest.lastIndexOf(u' ', cut - 1));
        if (cut <= 0) { // one word wider than the column
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << rest.left(cut);
        rest = rest.mid(cut + 1);
    }
    return lines;
}
} // namespace

TovGridHeader::TovGridHeader(TovDBGrid *grid, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

int TovGridHeader::CaptionHeight(const QFontMetrics &fm, const QString &caption, int width)
{
    // Wraps at up to 20 lines into the width inside the borders, never narrower than 8 pixels. An
    // empty caption still counts as one line. For example, two lines at a line spacing of 15 give
    // 2 * 15 + 2 * 2 + 4 = 38.
    const int lines = int(wrappedLines(fm, caption, qMax(8, width - 2 * Border), 20).size());
    return qMax(1, lines) * fm.lineSpacing() + 2 * Border + 4;
}

void TovGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const TovRowWindow::PaintScope painting; // the indicator reads the row: not from the server here
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // The text is cleared so the style draws only the frame and background; the caption is drawn
    // below with wrapping.
    opt.text.clear();
    opt.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->setClipRect(rect); // the header's own drawing leaves an empty clip behind
    if (orientation() == Qt::Horizontal)
        paintCaption(painter, rect, logicalIndex);
    else
        paintIndicator(painter, rect, logicalIndex);
}

void TovGridHeader::paintCaption(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const TovColumn *column = m_grid->Columns(logicalIndex);
    if (!column)
        return;
    const bool sorted = column->Sort() != TovColumn::SortOrder::None;
    // When the column is sorted, the text area gives up SortMarkWidth pixels on the right so the
    // caption never runs under the triangle.
    QRect text = rect.adjusted(Border + 1, Border, -Border - (sorted ? SortMarkWidth : 0), -Border);
    const QFontMetrics fm(font());
    // As many lines as the section's height holds, at least one, so a short header still shows an
    // elided first line.
    const int maxLines = qMax(1, text.height() / fm.lineSpacing());
    const QStringList lines = wrappedLines(fm, column->Caption(), text.width(), maxLines);
    painter->save();
    painter->setPen(palette().color(QPalette::ButtonText));
    for (int i = 0; i < lines.size(); ++i)
        painter->drawText(
            QRect(text.left(), text.top() + i * fm.lineSpacing(), text.width(), fm.lineSpacing()),
            Qt::AlignHCenter | Qt::AlignTop, lines[i]);
    if (sorted) { // ascending: a small triangle pointing up at the right
        const int x = rect.right() - SortMarkWidth + 1, y = rect.center().y();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(QPolygon{{x, y + 3}, {x + 7, y + 3}, {x + 3, y - 3}});
    }
    painter->restore();
}

void TovGridHeader::paintIndicator(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    const auto *view = qobject_cast<const QTableView *>(parentWidget());
    // On the vertical header a section index is a view row, so it is compared with the table's
    // current row.
    if (view && view->currentIndex().row() == logicalIndex) { // the focused row's arrow
        const QPoint c = rect.center();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(QPolygon{{c.x() - 3, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 3, c.y() + 4}});
    }
    // Any positive indicator value shows the one image; it is centred by subtracting half of the
    // 16-pixel glyph size.
    if (m_grid->IndicatorImage(logicalIndex) > 0) {
        const QPixmap pm = TovGridImages::Instance().image(TovGridImages::DF_SELECTED);
        painter->drawPixmap(rect.center().x() - 8, rect.center().y() - 8, pm);
    }
    painter->restore();
}
