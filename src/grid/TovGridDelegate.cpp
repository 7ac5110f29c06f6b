/*
 * Paints each cell of the grid's view. Group and footer rows have their own painters and bypass
 * the content style. Other cells start from the view's style option, take colour and font from the
 * grid's content-style hook, and are drawn with the widget's style. Columns with a non-text editor
 * draw only the cell background, then a check box or an image. Text cells in the search column of
 * the current row get the typed prefix drawn over them.
 */
#include "TovGridDelegate.h"

#include "dataaccess/ovValue.h"
#include "ovDbGrid.h"
#include "TovGridImages.h"
#include "TovGridModel.h"
#include "TovGridView.h"

#include <QApplication>
#include <QPainter>

// The grid is both the delegate's QObject parent and the source of its columns, styles and search
// state.
TovGridDelegate::TovGridDelegate(TovDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TovGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // The row kind is read first so that group and footer rows never reach the content-style hook.
    const int kind = index.data(TovGridModel::RowKindRole).toInt();
    if (kind == TovGridModel::GroupRow)
        return paintGroupRow(painter, option, index);
    if (kind == TovGridModel::FooterRow)
        return paintFooter(painter, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    TovColumn *column = m_grid->Columns(index.column());
    TovGridStyle style;
    bool styled = false;
    try {
        styled = column && m_grid->dfGetContentStyle(index.row(), column, style);
    } catch (const std::exception &) {
        styled = false; // a form's painter hook that fails leaves the cell as the view draws it
    }
    // A styled cell always takes style.Font, while colours are applied only when they are valid.
    if (styled) {
        if (style.Color.isValid())
            opt.backgroundBrush = style.Color;
        if (style.TextColor.isValid())
            opt.palette.setColor(QPalette::Text, style.TextColor);
        opt.font = style.Font;
    }
    if (m_grid->IncSearch()) // the search's own selection colour
        opt.palette.setColor(QPalette::Highlight, ColorFromTColor(0xAA0000));
    // The edit value, not the display text, drives the check box and the image choice.
    const QVariant value = index.data(Qt::EditRole);
    // Drawn here rather than by the base class, which would read the style from the model again.
    QStyle *s = opt.widget ? opt.widget->style() : QApplication::style();
    // The text is cleared so the style draws only the background, selection and focus, with
    // nothing under the check box or image.
    if (column && column->EditorKind() != TovColumn::Kind::Text) {
        opt.text.clear();
        s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (column->isCheckBox())
            paintCheckBox(painter, opt, column, value);
        else if (const int image = column->ImageForValue(value); image >= 0)
            painter->drawPixmap(opt.rect.center() - QPoint(7, 7), TovGridImages::Instance().image(image));
        return;
    }
    s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // The highlight is drawn only in the search column, only while search text exists, and only on
    // the view's current row.
    if (column && column == m_grid->SearchColumn() && !m_grid->SearchText().isEmpty() &&
        index.row() == m_grid->View()->currentIndex().row())
        paintSearchMatch(painter, opt);
}

void TovGridDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &opt,
                                    const TovColumn *column, const QVariant &value) const
{
    // A null value is drawn unchecked and without State_Enabled. Only text that reads "1" after
    // trimming counts as checked, so " 1 " is checked and "0" or "yes" is not.
    const bool isNull = ovvalue::isNull(value);
    const bool checked = !isNull && ovvalue::toString(value).trimmed() == QLatin1String("1");
    // A column with an image index uses a pair of images: the index itself for checked, and the
    // index plus 1 for unchecked.
    if (column->CheckBoxImageIndex() >= 0) {
        const QPixmap pm = TovGridImages::Instance().image(column->CheckBoxImageIndex() + (checked ? 0 : 1));
        painter->drawPixmap(opt.rect.center() - QPoint(7, 7), pm);
        return;
    }
    QStyleOptionButton box;
    box.rect = QRect(opt.rect.center() - QPoint(7, 7), QSize(14, 14));
    box.state = (checked ? QStyle::State_On : QStyle::State_Off) |
                (isNull ? QStyle::State_None : QStyle::State_Enabled);
    QStyle *s = opt.widget ? opt.widget->style() : QApplication::style();
    s->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

// The group's caption runs across the whole row from its first visible cell.
void TovGridDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Only the cell in the first visible section paints; every other cell of the group row returns
    // without drawing so the band is not overdrawn. Outside a TovGridView, nothing is drawn.
    const auto *view = qobject_cast<const TovGridView *>(option.widget);
    if (!view || view->firstVisibleSection() != index.column())
        return;
    QRect row = option.rect;
    // The band reaches the viewport's right edge, past the cell's own width.
    row.setRight(view->viewport()->width());
    painter->fillRect(row, option.palette.color(QPalette::Midlight));
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(row.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
}

void TovGridDelegate::paintFooter(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The fill and top rule are drawn even when the footer cell has no text.
    painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    const QString text = index.data().toString();
    if (text.isEmpty())
        return;
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, text);
}

// What the user has typed so far, on white in bold black at the start of the cell's text.
void TovGridDelegate::paintSearchMatch(QPainter *painter, const QStyleOptionViewItem &opt) const
{
    QFont f = opt.font;
    f.setBold(true);
    const QFontMetrics fm(f);
    // The prefix is taken from the cell's own text, as long as the typed text. Typing "ab" over
    // "Abcd" shows "Ab", in the cell's casing.
    const QString typed = opt.text.left(m_grid->SearchText().size());
    // The box starts 3 pixels in and 1 pixel down, and is 2 pixels wider than the bold prefix.
    const QRect r(opt.rect.left() + 3, opt.rect.top() + 1, fm.horizontalAdvance(typed) + 2,
                  opt.rect.height() - 2);
    painter->fillRect(r, Qt::white);
    painter->setFont(f);
    painter->setPen(Qt::black);
    painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, typed);
}
