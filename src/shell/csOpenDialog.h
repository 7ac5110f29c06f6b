#pragma once

#include <QFileDialog>
#include <QPointer>

class QCheckBox;

// The program's open and save dialogs: they can carry an extra check box at the bottom, and the one
// being shown is known so that the main window can bring it back to the top on activation.
class TcsFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit TcsFileDialog(QWidget *parent, QFileDialog::AcceptMode mode);

    // A non-empty caption adds the check box; set it before showing.
    void setCheckBoxCaption(const QString &caption);
    QString CheckBoxCaption() const { return FCheckBoxCaption; }
    // False when there is no check box; set before showing, presets it.
    bool isChecked() const;
    void setChecked(bool checked);

    // The program's file dialog on screen, or nullptr.
    static QWidget *ShownDialog();
    // Raises the shown file dialog, if any (called when the program is activated again).
    static void RaiseShownDialog();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString FCheckBoxCaption;
    QCheckBox *FCheckBox = nullptr;
    bool FPresetChecked = false;
};

class TcsOpenDialog : public TcsFileDialog
{
    Q_OBJECT

public:
    explicit TcsOpenDialog(QWidget *parent = nullptr);
};

class TcsSaveDialog : public TcsFileDialog
{
    Q_OBJECT

public:
    explicit TcsSaveDialog(QWidget *parent = nullptr);
};
