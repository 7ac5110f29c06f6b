// The grid printout.
#include "TGridPrintout.h"

#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"

#include <algorithm>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace
{
// Visible columns in the order the screen shows them: the frozen band first, each band in its order.
QList<TovColumn *> shownColumns(const TovDBGrid &grid)
{
    QList<TovColumn *> columns;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        if (grid.Columns(i)->Visible())
            columns << grid.Columns(i);
    std::stable_sort(columns.begin(), columns.end(), [](const TovColumn *a, const TovColumn *b) {
        return std::pair(a->BandIndex(), a->BandColumnIndex()) <
               std::pair(b->BandIndex(), b->BandColumnIndex());
    });
    return columns;
}

// What a cell shows on paper: marks for check boxes; image columns show their pictures on the screen
// only, their codes mean nothing to a reader.
QString cellText(const TovColumn &column, const QVariant &value)
{
    if (column.isImageComboBox())
        return QString();
    if (column.isCheckBox())
        return value.toInt() == 1 ? QStringLiteral("✓") : QString();
    return value.toString();
}

void putCell(QTextTable *table, int row, int column, const QString &text, bool bold, Qt::Alignment align)
{
    QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(align & Qt::AlignHorizontal_Mask ? align & Qt::AlignHorizontal_Mask : Qt::AlignLeft);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    if (bold)
        chars.setFontWeight(QFont::Bold);
    cursor.insertText(text, chars);
}
} // namespace

std::unique_ptr<QTextDocument> TGridPrintout::Document(const TovDBGrid &grid, const QString &title)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(grid.GridFont());
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc.get());
    if (!title.isEmpty()) {
        QTextCharFormat big;
        big.setFontWeight(QFont::Bold);
        big.setFontPointSize(grid.GridFont().pointSizeF() * 1.4);
        cursor.insertText(title, big);
        cursor.insertBlock();
    }
    const QList<TovColumn *> columns = shownColumns(grid);
    const TovGridModel *model = grid.GridModel();
    const int rows = model ? model->rowCount() : 0;
    if (columns.isEmpty())
        return doc;
    QTextTableFormat format;
    format.setHeaderRowCount(1); // captions repeat on every page
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0x90, 0x90, 0x90));
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    int total = 0;
    for (const TovColumn *c : columns)
        total += qMax(1, c->Width());
    QList<QTextLength> widths;
    for (const TovColumn *c : columns)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 * qMax(1, c->Width()) / total);
    format.setColumnWidthConstraints(widths);
    QTextTable *table = cursor.insertTable(rows + 1, int(columns.size()), format);
    for (int c = 0; c < columns.size(); ++c)
        putCell(table, 0, c, columns.at(c)->Caption(), true, Qt::AlignHCenter);
    for (int r = 0; r < rows; ++r) {
        const auto kind = model->rowKind(r);
        if (kind == TovGridModel::GroupRow) {
            table->mergeCells(r + 1, 0, 1, int(columns.size()));
            putCell(table, r + 1, 0, model->data(model->index(r, 0)).toString(), true, Qt::AlignLeft);
            continue;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex index = model->index(r, columns.at(c)->Index());
            const auto align = Qt::Alignment(model->data(index, Qt::TextAlignmentRole).toInt());
            putCell(table, r + 1, c, cellText(*columns.at(c), model->data(index)),
                    kind == TovGridModel::FooterRow, align);
        }
    }
    return doc;
}

void TGridPrintout::Print(QTextDocument &document, QPrinter &printer, double marginMm)
{
    printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
    // A page size of its own makes the document lay itself out in pages of the printer's body, in the
    // document's units (the screen's logical dpi), without the default margins and page numbers.
    const QRectF body = printer.pageLayout().paintRect(QPageLayout::Inch);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96;
    document.setPageSize(body.size() * dpi);
    document.print(&printer);
}
