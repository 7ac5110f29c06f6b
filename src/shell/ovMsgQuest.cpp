/*
 * Builds a question dialog whose buttons come from a description text. ParseQuestButtons turns the
 * text into TQuestButton records, and TfrmovQuest makes a push button for each one. The dialog
 * sizes itself from the message and the button count, using design sizes scaled for the screen's
 * DPI, and records the position of the pressed button. AskButtons is the usual entry point: it
 * sets the message and then the buttons (the layout reads the message size, so the message must
 * come first), centres the dialog, runs it and returns the position.
 */
#include "ovMsgQuest.h"

#include "dataaccess/ovStrUtils.h"
#include "dataaccess/ovSysUtils.h"
#include "ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

using ovutil::ScaleByDpi;

namespace
{

// Design sizes at 96 pixels per inch.
constexpr int Margin = 16;
constexpr int MessageLeft = 64;
constexpr int ImageSide = 32;
constexpr int BaseHeight = 135;
constexpr int ButtonWidth = 90;
constexpr int ButtonGap = 15;
constexpr int ButtonPitch = ButtonWidth + ButtonGap;
constexpr int ButtonHeight = 25;
constexpr int ButtonBottom = 12;

// Trims the text, treats "," as ";" and makes sure there is a boundary at each end, so "A,B"
// becomes ";A;B;". A lone ";" (or an empty text) becomes ";;", which holds no items.
QString NormalisedDescription(const QString &description)
{
    QString s = ovutil::Trim(description);
    s.replace(u',', u';');
    if (!s.startsWith(u';'))
        s.prepend(u';');
    if (!s.endsWith(u';') || s.size() == 1)
        s.append(u';');
    return s;
}

// The markers are read in a fixed order: "!" only at the very start, then "(kind)" is cut out,
// then "?". So "!?No(bkNo)" is a default, cancel button captioned "No", while "?!No" is a cancel
// button captioned "!No". Text after ")" is dropped together with the kind.
TQuestButton ParseItem(QString item, int position)
{
    TQuestButton button;
    button.position = position;
    if (item.startsWith(u'!')) {
        button.isDefault = true;
        item.remove(0, 1);
    }
    const qsizetype open = item.indexOf(u'(');
    // The ")" is searched for after the "("; an unclosed "(" stays in the caption.
    const qsizetype close = item.indexOf(u')', open + 1);
    if (open >= 0 && close > open) {
        button.kind = item.mid(open + 1, close - open - 1);
        item.truncate(open);
    }
    if (item.startsWith(u'?')) {
        button.isCancel = true;
        item.remove(0, 1);
    }
    button.caption = item;
    return button;
}

} // namespace

QList<TQuestButton> ParseQuestButtons(const QString &description)
{
    // Leading and trailing ";" are boundaries, so the items are the pieces between them.
    QStringList items = NormalisedDescription(description).split(u';');
    // Dropping the first and last pieces removes the empty strings outside the boundaries. Empty
    // items still count as positions, so "A,,B" gives A position 1 and B position 3.
    items = items.mid(1, items.size() - 2);
    QList<TQuestButton> buttons;
    for (int i = 0; i < items.size(); ++i) {
        if (!items[i].isEmpty())
            buttons << ParseItem(items[i], i + 1);
    }
    return buttons;
}

TfrmovQuest::TfrmovQuest(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmovQuest"));
    setWindowTitle(TextByKey(QStringLiteral("msgattention")));
    FImage = new QLabel(this);
    const int side = ScaleByDpi(ImageSide);
    FImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(side, side));
    FImage->setGeometry(ScaleByDpi(Margin), ScaleByDpi(Margin), side, side);
    FMessage = new QLabel(this);
    // Without word wrap, the message's full width drives the dialog's width.
    FMessage->setWordWrap(false);
    FMessage->move(ScaleByDpi(MessageLeft), ScaleByDpi(Margin));
}

void TfrmovQuest::SetMessage(const QString &message)
{
    FMessage->setText(message);
    FMessage->adjustSize();
}

QPushButton *TfrmovQuest::AddButton(const TQuestButton &item)
{
    auto *button = new QPushButton(item.caption, this);
    // The object name is built from the position, for example "B_3".
    button->setObjectName(QStringLiteral("B_%1").arg(item.position));
    button->setProperty("kind", item.kind);
    // With auto-default off, Enter goes to the button marked with "!" rather than to whichever
    // button has focus.
    button->setAutoDefault(false);
    button->setDefault(item.isDefault);
    button->setProperty("isCancel", item.isCancel);
    const int position = item.position;
    connect(button, &QPushButton::clicked, this, [this, position] {
        // The position is recorded before accept(), so PressedPosition is already set when exec()
        // returns.
        FPressed = position;
        accept();
    });
    return button;
}

void TfrmovQuest::SetButtons(const QList<TQuestButton> &buttons)
{
    // SetButtons can run again; the earlier buttons are deleted first.
    qDeleteAll(FButtons);
    FButtons.clear();
    FFocusButton = nullptr;
    for (const TQuestButton &item : buttons) {
        QPushButton *button = AddButton(item);
        FButtons << button;
        // The first button marked "!" gets the focus; if none is marked, the first button does.
        if (item.isDefault && !FFocusButton)
            FFocusButton = button;
    }
    if (!FFocusButton && !FButtons.isEmpty())
        FFocusButton = FButtons.constFirst();
    ArrangeButtons();
}

void TfrmovQuest::ArrangeButtons()
{
    const int n = int(FButtons.size());
    const QSize message = FMessage->sizeHint();
    // A caption longer than the usual button widens every button rather than being cut.
    int buttonWidth = ScaleByDpi(ButtonWidth);
    for (const QPushButton *button : FButtons)
        buttonWidth = qMax(buttonWidth, button->sizeHint().width());
    const int gap = ScaleByDpi(ButtonGap);
    // Three buttons 90 wide with a 15 gap make a row of 3 * 105 - 15 = 300 before scaling.
    const int row = n > 0 ? n * (buttonWidth + gap) - gap : 0;
    // With two buttons the test is 226 < message width + 84. A 200-pixel message passes it, so the
    // width is the message plus 84 scaled; a narrower message gets the scaled button width
    // instead.
    int width = n * ButtonPitch + 16 < message.width() + 84 ? message.width() + ScaleByDpi(84)
                                                            : ScaleByDpi(n * ButtonPitch + 30);
    width = qMax(width, row + ScaleByDpi(30));
    int height = ScaleByDpi(BaseHeight);
    // A message taller than 70 adds its height beyond 62 scaled to the base height.
    if (message.height() > 70)
        height += message.height() - ScaleByDpi(62);
    setFixedSize(width, height);
    const int top = height - ScaleByDpi(ButtonBottom + ButtonHeight);
    // The row is centred, then moved 2 pixels to the left.
    int left = (width - row) / 2 - 2;
    for (QPushButton *button : FButtons) {
        button->setGeometry(left, top, buttonWidth, ScaleByDpi(ButtonHeight));
        left += buttonWidth + gap;
    }
}

void TfrmovQuest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow(); // see TfAnyDialog::showEvent
    if (FFocusButton)
        FFocusButton->setFocus();
}

void TfrmovQuest::keyPressEvent(QKeyEvent *event)
{
    // Esc with no modifiers clicks the first cancel button. With no cancel button, the dialog's
    // own handling closes it and the position stays -1.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        for (QPushButton *button : FButtons) {
            if (button->property("isCancel").toBool()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

int AskButtons(const QString &caption, const QString &message, const QString &description)
{
    TfrmovQuest dialog(DialogHostWindow());
    dialog.SetMessage(message);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.SetButtons(ParseQuestButtons(description));
    CenterOnHostWindow(&dialog);
    dialog.exec();
    return dialog.PressedPosition();
}
