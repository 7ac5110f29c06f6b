// The designer inspector's editor for the "Font" property: the families reports lay out the same on
// every desk, in a list, with any other name still typed by hand.
#pragma once

#include <QStyledItemDelegate>

class ReportFontDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    static bool IsFontRow(const QModelIndex &index);
};
