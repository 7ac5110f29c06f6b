/*
 * Lays out a code edit, a clear button, an open button and a read-only name box in one row,
 * placing them by hand in Relayout. Both buttons report clicks through ButtonClick with their
 * index: 0 for clear, 1 for open.
 */
#include "TovCustomPanelCode.h"

#include "dataaccess/ovSysUtils.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"

#include <QLineEdit>
#include <QToolButton>

namespace
{
constexpr int kWidth = 250, kHeight = 22;
}

TovCustomPanelCode::TovCustomPanelCode(QWidget *parent) : QWidget(parent)
{
    FCodeEdit = new QLineEdit(this);
    FCodeEdit->setObjectName(QStringLiteral("CodeEdit"));
    const char *hints[] = {"sprpanelclear", "sprpanelopen"};
    for (int i = 0; i < 2; ++i) {
        FButtons[i] = new QToolButton(this);
        FButtons[i]->setFocusPolicy(Qt::NoFocus);
        FButtons[i]->setToolTip(TextByKey(QLatin1String(hints[i])));
        connect(FButtons[i], &QToolButton::clicked, this, [this, i] { ButtonClick(FButtons[i], i); });
    }
    FButtons[0]->setObjectName(QStringLiteral("btClear"));
    FButtons[0]->setIcon(GlyphIcon(QStringLiteral("Glyphs"), QStringLiteral("ov_PANELCODECLEAR")));
    // With no glyph found, the clear button shows a cross instead of a blank face.
    if (FButtons[0]->icon().isNull())
        FButtons[0]->setText(QStringLiteral("×"));
    FButtons[1]->setObjectName(QStringLiteral("btOpen"));
    FButtons[1]->setText(QStringLiteral("…"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("ReadOnlyEdit"));
    FEdit->setReadOnly(true);
    FEdit->setFocusPolicy(Qt::NoFocus);
    resize(kWidth, ovutil::ScaleByDpi(kHeight));
    setMinimumHeight(ovutil::ScaleByDpi(kHeight));
    setFocusProxy(FCodeEdit);
}

void TovCustomPanelCode::SetInnerEditTextWidth(int width)
{
    FInnerEditTextWidth = width;
    Relayout();
}

void TovCustomPanelCode::SetReadOnlyPanel(bool value)
{
    FReadOnlyPanel = value;
    FCodeEdit->setReadOnly(value);
    for (QToolButton *b : FButtons)
        b->setEnabled(!value);
}

void TovCustomPanelCode::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

// The code box takes its own width, the buttons follow it, the name box takes the rest.
void TovCustomPanelCode::Relayout()
{
    const int h = height();
    // The buttons are square, as wide as the panel is high.
    const int button = h;
    const bool nameShown = !FEdit->isHidden();
    int codeWidth = FInnerEditTextWidth > 0 ? FInnerEditTextWidth : width() - 2 * button;
    // The set code width is used only while the name box is visible; otherwise the code box fills
    // everything but the two buttons.
    if (!nameShown || FInnerEditTextWidth <= 0)
        codeWidth = width() - 2 * button;
    FCodeEdit->setGeometry(0, 0, qMax(codeWidth, 10), h);
    int x = FCodeEdit->geometry().right() + 1;
    for (QToolButton *b : FButtons) {
        b->setGeometry(x, 0, button, h);
        x += button;
    }
    // With a panel of 250 by 22 and a code width of 80, the code box spans 0 to 79, the buttons
    // start at 80 and 102, and the name box starts at 124 with width 126. With a code width of 0,
    // the code box is 206 wide and the name box gets 0.
    FEdit->setGeometry(x, 0, qMax(width() - x, 0), h);
}
