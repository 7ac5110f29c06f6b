// Font choice in the report designer's inspector.
#include "ReportFontDelegate.h"

#include "reports/engine/ReportFonts.h"

#include <QComboBox>

// Only the value column (1) of a row whose column 0 reads exactly "Font" counts; every other cell
// keeps the default editor.
bool ReportFontDelegate::IsFontRow(const QModelIndex &index)
{
    return index.column() == 1 && index.siblingAtColumn(0).data().toString() == QLatin1String("Font");
}

QWidget *ReportFontDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    if (!IsFontRow(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("FontFamilyEditor"));
    // Editable so a family missing from the offered list can still be typed.
    combo->setEditable(true);
    combo->addItems(ovrep::ReportFonts::offered());
    return combo;
}

void ReportFontDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Both checks are needed: a combo box made by the default delegate for another row still goes
    // to the base.
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && IsFontRow(index))
        combo->setCurrentText(index.data().toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void ReportFontDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    // The typed name is trimmed first, so surrounding spaces never reach the model.
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && IsFontRow(index))
        model->setData(index, combo->currentText().trimmed());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}
