/*
 * A colour field. The swatch button opens the colour dialog and the clear button sets the value to
 * null. Both paths go through SetValue, which repaints the swatch and emits changed only when the
 * value differs.
 */
#include "TovColorBox.h"

#include "grid/ovDbGrid.h"
#include "text/TextLoading.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

TovColorBox::TovColorBox(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FSwatch = new QToolButton(this);
    FSwatch->setObjectName(QStringLiteral("swatch"));
    FSwatch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FSwatch->setToolTip(TextByKey(QStringLiteral("kartcolorchoose")));
    FSwatch->setMinimumWidth(80);
    row->addWidget(FSwatch, 1);
    FClear = new QToolButton(this);
    FClear->setObjectName(QStringLiteral("clear"));
    FClear->setText(QStringLiteral("✕"));
    FClear->setToolTip(TextByKey(QStringLiteral("kartdateclear")));
    FClear->setFocusPolicy(Qt::TabFocus);
    row->addWidget(FClear);
    setFocusProxy(FSwatch);
    connect(FSwatch, &QToolButton::clicked, this, &TovColorBox::Choose);
    connect(FClear, &QToolButton::clicked, this, [this] { SetValue(std::nullopt); });
    ShowSwatch();
}

void TovColorBox::SetValue(std::optional<qint64> value)
{
    // The same value, including null to null, returns with no repaint and no changed signal.
    if (value == FValue)
        return;
    FValue = value;
    ShowSwatch();
    emit changed();
}

// The swatch stays enabled so that a read-only colour is still seen as it is.
void TovColorBox::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // Read-only is enforced for the swatch by the FReadOnly check in Choose.
    FClear->setEnabled(!readOnly);
}

void TovColorBox::Choose()
{
    if (FReadOnly)
        return;
    // The dialog opens on the current colour, or on white when the value is cleared; a cancelled
    // dialog returns an invalid colour and leaves the value as it was.
    const QColor start = FValue ? ColorFromTColor(*FValue) : QColor(Qt::white);
    const QColor chosen = QColorDialog::getColor(start, this, TextByKey(QStringLiteral("kartcolorchoose")));
    if (chosen.isValid())
        SetValue(TColorFromColor(chosen));
}

// The swatch shows the colour and its hex code; a cleared colour is an empty frame.
void TovColorBox::ShowSwatch()
{
    QPixmap chip(28, 14);
    chip.fill(Qt::transparent);
    QPainter p(&chip);
    p.setPen(palette().color(QPalette::WindowText));
    if (FValue)
        p.setBrush(ColorFromTColor(*FValue));
    // Shrunk by one pixel so that the outline's right and bottom edges stay inside the 28 by 14
    // chip.
    p.drawRect(chip.rect().adjusted(0, 0, -1, -1));
    p.end();
    FSwatch->setIcon(QIcon(chip));
    FSwatch->setIconSize(chip.size());
    // QColor::name gives "#rrggbb", so the text reads like "#FF8000".
    FSwatch->setText(FValue ? ColorFromTColor(*FValue).name().toUpper()
                            : TextByKey(QStringLiteral("kartcolornone")));
}
