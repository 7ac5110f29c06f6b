/*
 * A combo box that is editable but read-only: its edit line lists the checked item texts joined by
 * "; ", and pressing an item in the pop-up toggles it. Check states live in the model's
 * CheckStateRole. SetChecked is the one path that changes a state; it refreshes the text and emits
 * EditValueChanged with the bit mask.
 */
#include "ovCheckComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStandardItemModel>

namespace
{
// Limiting the mask to bits 0 to 30 keeps 1 << i positive in a signed int.
constexpr int MaxValueBits = 31;
}

TovCheckComboBox::TovCheckComboBox(QWidget *parent) : QComboBox(parent)
{
    setModel(new QStandardItemModel(this));
    // The edit line shows the checked texts; the user changes them only in the list.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    connect(view(), &QAbstractItemView::pressed, this, &TovCheckComboBox::ItemPressed);
    // Choosing an item would put its text in the edit line; keep the checked texts there.
    connect(this, &QComboBox::activated, this, [this] { ShowCheckedTexts(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ShowCheckedTexts(); });
}

void TovCheckComboBox::AddCheckItem(const QString &text, bool checked)
{
    auto *item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    static_cast<QStandardItemModel *>(model())->appendRow(item);
    ShowCheckedTexts();
}

bool TovCheckComboBox::IsChecked(int index) const
{
    // An item with no check data reads as unchecked.
    return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TovCheckComboBox::SetChecked(int index, bool checked)
{
    // An index out of range, or a state that is already set, changes nothing and emits no signal.
    if (index < 0 || index >= count() || IsChecked(index) == checked)
        return;
    setItemData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    ShowCheckedTexts();
    emit EditValueChanged(EditValue());
}

int TovCheckComboBox::EditValue() const
{
    int value = 0;
    for (int i = 0; i < count() && i < MaxValueBits; ++i) {
        if (IsChecked(i))
            value |= 1 << i;
    }
    return value;
}

void TovCheckComboBox::SetEditValue(int value)
{
    for (int i = 0; i < count() && i < MaxValueBits; ++i)
        SetChecked(i, (value >> i) & 1);
}

void TovCheckComboBox::ItemPressed(const QModelIndex &index)
{
    // Pressing toggles the item, whether or not the press lands on the check indicator.
    SetChecked(index.row(), !IsChecked(index.row()));
}

void TovCheckComboBox::ShowCheckedTexts()
{
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        if (IsChecked(i))
            texts << itemText(i);
    }
    lineEdit()->setText(texts.join(QStringLiteral("; ")));
}
