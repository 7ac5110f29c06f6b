#pragma once

#include <QStyledItemDelegate>

class TovDBGrid;
class TovColumn;

// Paints the grid's cells: the content-style rule, check boxes and image combos, group and
// footer rows, and the text matched by type-ahead search.
class TovGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TovGridDelegate(TovDBGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    void paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFooter(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &opt, const TovColumn *column,
                       const QVariant &value) const;
    void paintSearchMatch(QPainter *painter, const QStyleOptionViewItem &opt) const;
    TovDBGrid *m_grid;
};
