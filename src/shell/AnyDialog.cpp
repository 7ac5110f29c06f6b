/*
 * Shows a modal choice dialog that can be left only through one of its numbered buttons. AskChoice
 * builds it by setting the message and image, turning a ";"-separated text into buttons, sizing
 * the window and centering it on the host, and then returns the exec result, which is the number
 * of the pressed button. The AClose flag gates reject and closeEvent, and ButtonClicked raises it
 * just before done. The dialog images are loaded once from the DialogButtons glyphs and shared by
 * number.
 */
#include "AnyDialog.h"

#include "GlyphLoading.h"
#include "ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int ImageSize = 24;

// The order of names fixes the image numbers, so Save is 1 and Save2 is 7. A glyph that fails to
// load still takes its slot as a null pixmap, so later numbers do not shift.
QList<QPixmap> BuildDialogImages()
{
    const QStringList names{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Back"),
                            QStringLiteral("Exit"), QStringLiteral("Ok"),     QStringLiteral("Info"),
                            QStringLiteral("Save2")};
    QList<QPixmap> images;
    for (const QString &name : names) {
        QPixmap pixmap;
        if (LoadGlyph(QStringLiteral("DialogButtons"), name, pixmap))
            pixmap = pixmap.scaled(ImageSize, ImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        images << pixmap;
    }
    return images;
}

} // namespace

QPixmap DialogImage(int number)
{
    // Built on the first call and kept for the life of the program.
    static const QList<QPixmap> images = BuildDialogImages();
    // Number 3 gives images.at(2), the Back image, while 0, 8 or a negative number give a null
    // pixmap.
    return number >= 1 && number <= images.size() ? images.at(number - 1) : QPixmap();
}

QStringList SplitChoiceButtons(const QString &buttonTexts)
{
    QStringList items = buttonTexts.split(u';');
    // "Yes;No;" splits into "Yes", "No" and an empty item, and only that trailing empty item is
    // dropped. An empty string gives an empty list.
    if (items.constLast().isEmpty())
        items.removeLast();
    return items;
}

TfAnyDialog::TfAnyDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfAnyDialog"));
    FImage = new QLabel(this);
    // Kept at the same size as the scaled images; it stays hidden until SetImage gets a nonzero
    // number.
    FImage->setFixedSize(ImageSize, ImageSize);
    FImage->hide();
    FMessage = new QLabel(this);
    QFont bold = FMessage->font();
    bold.setBold(true);
    FMessage->setFont(bold);
    auto *top = new QHBoxLayout;
    top->addWidget(FImage, 0, Qt::AlignTop);
    top->addWidget(FMessage, 1);
    FButtons = new QHBoxLayout;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(FButtons);
    // Content plus 16 on each side and 5 below the buttons.
    layout->setContentsMargins(16, 12, 16, 5);
    // The window follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfAnyDialog::SetMessage(const QString &message)
{
    FMessage->setText(message);
}

void TfAnyDialog::SetImage(int imageNumber)
{
    // A number other than 0 outside 1..7 shows the image area with an empty pixmap.
    FImage->setVisible(imageNumber != 0);
    FImage->setPixmap(DialogImage(imageNumber));
}

void TfAnyDialog::AddButtons(const QStringList &texts, const QList<int> &imageNumbers)
{
    for (int i = 0; i < texts.size(); ++i) {
        auto *button = new QPushButton(texts[i], this);
        // The 1-based number becomes both the object name suffix (B_1, B_2, ...) and the dialog's
        // result.
        const int number = i + 1;
        button->setObjectName(QStringLiteral("B_%1").arg(number));
        button->setAutoDefault(true); // Enter presses the button that has the focus
        button->setFixedHeight(ButtonHeight);
        const int textWidth = button->fontMetrics().horizontalAdvance(texts[i]);
        // A text 40 pixels wide needs 104, so the button gets the minimum of 150; a text 120
        // pixels wide gets 184.
        button->setFixedWidth(qMax(MinButtonWidth, textWidth + ButtonTextPadding));
        // Buttons beyond the end of imageNumbers get image 0, a null pixmap, and so no icon.
        const QPixmap image = DialogImage(i < imageNumbers.size() ? imageNumbers[i] : 0);
        if (!image.isNull()) {
            button->setIcon(image);
            button->setIconSize(image.size());
        }
        connect(button, &QPushButton::clicked, this, [this, number] { ButtonClicked(number); });
        FButtons->addWidget(button);
    }
}

void TfAnyDialog::FitToContent()
{
    // Activating the layout first makes adjustSize see the buttons that were just added.
    layout()->activate();
    adjustSize();
}

void TfAnyDialog::reject()
{
    // Esc arrives here and is ignored until a button has set AClose.
    if (AClose)
        QDialog::reject();
}

void TfAnyDialog::closeEvent(QCloseEvent *event)
{
    if (AClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// A question raised while the user types elsewhere (a reply arriving) must take the keyboard, or
// some window managers leave Enter going to the window behind it.
void TfAnyDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void TfAnyDialog::ButtonClicked(int number)
{
    // AClose must be set before done so that reject and closeEvent no longer refuse the close;
    // done then ends exec with the button number.
    AClose = true;
    done(number);
}

int AskChoice(const QString &caption, const QString &message, int imageNumber, const QList<int> &buttonImages,
              const QString &buttonTexts)
{
    TfAnyDialog dialog(DialogHostWindow());
    dialog.setWindowTitle(caption);
    dialog.SetMessage(message);
    dialog.SetImage(imageNumber);
    QStringList texts = SplitChoiceButtons(buttonTexts);
    // Without a button the dialog could never close.
    if (texts.isEmpty())
        texts << TextByKey(QStringLiteral("dlgok"));
    dialog.AddButtons(texts, buttonImages);
    dialog.FitToContent();
    CenterOnHostWindow(&dialog);
    // Since Esc and close are refused, the result is the number of the pressed button.
    return dialog.exec();
}

int AskYesNo(const QString &caption, const QString &message)
{
    // The first button gets image 5 (Ok) and the second image 2 (Cancel); the result follows the
    // order of the texts in dlgyesno.
    return AskChoice(caption, message, 0, {5, 2}, TextByKey(QStringLiteral("dlgyesno")));
}
