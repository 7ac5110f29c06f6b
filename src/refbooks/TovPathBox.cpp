/*
 * A line edit limited to maxLength with a browse button beside it. The edit takes the widget's
 * focus, and its text changes are passed on as changed. Browse opens a file dialog at the current
 * text and writes the chosen name with native separators.
 */
#include "TovPathBox.h"

#include "text/TextLoading.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TovPathBox::TovPathBox(int maxLength, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FEdit = new QLineEdit(this);
    FEdit->setMaxLength(maxLength);
    setFocusProxy(FEdit);
    row->addWidget(FEdit, 1);
    FBrowse = new QToolButton(this);
    FBrowse->setObjectName(QStringLiteral("browse"));
    FBrowse->setText(QStringLiteral("…"));
    FBrowse->setToolTip(TextByKey(QStringLiteral("kartpathbrowse")));
    // Tab-only focus lets a click open the dialog without taking focus from the edit.
    FBrowse->setFocusPolicy(Qt::TabFocus);
    row->addWidget(FBrowse);
    connect(FEdit, &QLineEdit::textChanged, this, &TovPathBox::changed);
    connect(FBrowse, &QToolButton::clicked, this, &TovPathBox::Browse);
}

QString TovPathBox::Text() const
{
    return FEdit->text();
}

void TovPathBox::SetText(const QString &text)
{
    FEdit->setText(text);
}

void TovPathBox::SetReadOnly(bool readOnly)
{
    FEdit->setReadOnly(readOnly);
    FBrowse->setEnabled(!readOnly);
}

void TovPathBox::Browse()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, TextByKey(QStringLiteral("kartpathbrowse")), FEdit->text());
    if (chosen.isEmpty())
        return; // cancelled: the name stays
    if (chosen.size() > FEdit->maxLength())
        return; // would be cut: the box keeps what it had
    // Converting separators keeps the length, so the check above still holds. Focus returns to the
    // edit afterwards.
    FEdit->setText(QDir::toNativeSeparators(chosen));
    FEdit->setFocus();
}
