/*
 * Extends the toolkit's own file dialog with an optional check box, placed in a panel added as a
 * new bottom row of the dialog's grid layout. The caption and the preset state are stored, so they
 * work whether they are set before or after the box exists. One static guarded pointer records
 * which dialog is on screen: showEvent sets it and hideEvent clears it.
 */
#include "csOpenDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>

namespace
{

// This is a function-local static, so a single pointer is shared by every dialog; being a
// QPointer, it turns null when that dialog is destroyed.
QPointer<QWidget> &Shown()
{
    static QPointer<QWidget> shown;
    return shown;
}

} // namespace

TcsFileDialog::TcsFileDialog(QWidget *parent, QFileDialog::AcceptMode mode) : QFileDialog(parent)
{
    // The toolkit's own dialog, so that a check box can be added to it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(mode);
    // An open dialog accepts only an existing file; a save dialog accepts any name.
    setFileMode(mode == AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

void TcsFileDialog::setCheckBoxCaption(const QString &caption)
{
    FCheckBoxCaption = caption;
    // An empty caption hides the panel but keeps the box, so a later caption reuses it.
    if (caption.isEmpty()) {
        if (FCheckBox)
            FCheckBox->parentWidget()->hide();
        return;
    }
    if (!FCheckBox) {
        auto *panel = new QWidget(this);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        FCheckBox = new QCheckBox(panel);
        FCheckBox->setFixedWidth(200);
        FCheckBox->setChecked(FPresetChecked);
        row->addWidget(FCheckBox);
        row->addStretch();
        // When the layout is not a grid, the panel stays a child with no place in the layout.
        if (auto *grid = qobject_cast<QGridLayout *>(layout()))
            grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
    }
    FCheckBox->setText(caption);
    FCheckBox->parentWidget()->show();
}

bool TcsFileDialog::isChecked() const
{
    // A hidden box reports false even when it is checked.
    return FCheckBox && !FCheckBoxCaption.isEmpty() && FCheckBox->isChecked();
}

void TcsFileDialog::setChecked(bool checked)
{
    // The state is stored so that a box created later starts with it.
    FPresetChecked = checked;
    if (FCheckBox)
        FCheckBox->setChecked(checked);
}

QWidget *TcsFileDialog::ShownDialog()
{
    return Shown();
}

void TcsFileDialog::RaiseShownDialog()
{
    if (QWidget *dialog = Shown()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void TcsFileDialog::showEvent(QShowEvent *event)
{
    Shown() = this;
    QFileDialog::showEvent(event);
}

void TcsFileDialog::hideEvent(QHideEvent *event)
{
    // Only the dialog that is recorded clears the pointer, so hiding an older dialog does not
    // forget a newer one.
    if (Shown() == this)
        Shown() = nullptr;
    QFileDialog::hideEvent(event);
}

TcsOpenDialog::TcsOpenDialog(QWidget *parent) : TcsFileDialog(parent, QFileDialog::AcceptOpen) {}

TcsSaveDialog::TcsSaveDialog(QWidget *parent) : TcsFileDialog(parent, QFileDialog::AcceptSave) {}
