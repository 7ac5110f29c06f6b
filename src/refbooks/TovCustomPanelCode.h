#pragma once

// A code box with a clear and an open button, and beside it a read-only box with the name.

#include <QWidget>

class QLineEdit;
class QToolButton;

class TovCustomPanelCode : public QWidget
{
    Q_OBJECT

public:
    explicit TovCustomPanelCode(QWidget *parent = nullptr);

    QLineEdit *CodeEdit() const { return FCodeEdit; }
    QLineEdit *ReadOnlyEdit() const { return FEdit; }
    QToolButton *Button(int index) const { return FButtons[index]; }
    int InnerEditTextWidth() const { return FInnerEditTextWidth; }
    void SetInnerEditTextWidth(int width);
    bool ReadOnlyPanel() const { return FReadOnlyPanel; }
    void SetReadOnlyPanel(bool value);

    // Button 0 clears, button 1 opens the book.
    virtual void ButtonClick(QObject *sender, int index) = 0;
    void Relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

    QLineEdit *FCodeEdit = nullptr;
    QLineEdit *FEdit = nullptr;
    QToolButton *FButtons[2] = {nullptr, nullptr};
    int FInnerEditTextWidth = 50;
    bool FReadOnlyPanel = false;
};
