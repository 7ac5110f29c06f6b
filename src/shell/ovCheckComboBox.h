#pragma once

#include <QComboBox>
#include <QStringList>

// A drop-down of check boxes: its value is the combined check states, bit i for item i.
class TovCheckComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TovCheckComboBox(QWidget *parent = nullptr);

    void AddCheckItem(const QString &text, bool checked = false);
    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    // Items beyond the 31st cannot be expressed in the value and are left alone.
    int EditValue() const;
    void SetEditValue(int value);

signals:
    void EditValueChanged(int value);

private:
    void ItemPressed(const QModelIndex &index);
    void ShowCheckedTexts();
};
