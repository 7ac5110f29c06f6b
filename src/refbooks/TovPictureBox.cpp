/*
 * Holds an image as raw bytes and shows it scaled in a label, with load, paste, clear and save
 * buttons in a bar above it. Every change of value goes through SetValue, which ignores equal
 * bytes, redraws and emits changed. Loading and pasting check size and format first and return a
 * message, empty on success, which Report passes to OnRefused. ShowPicture draws from the bytes
 * again on each value change and resize.
 */
#include "TovPictureBox.h"

#include "text/TextLoading.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The patterns are put into the translated filter text of both file dialogs.
const QString kFilter = QStringLiteral("*.png *.jpg *.jpeg *.bmp");
}

TovPictureBox::TovPictureBox(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    column->addLayout(bar);
    FView = new QLabel(this);
    FView->setObjectName(QStringLiteral("picture"));
    FView->setAlignment(Qt::AlignCenter);
    FView->setMinimumSize(160, 120);
    FView->setFrameShape(QFrame::StyledPanel);
    FView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(FView, 1);
    connect(AddButton(QStringLiteral("load"), QStringLiteral("kartpicload")), &QToolButton::clicked, this,
            [this] {
                const QString path =
                    QFileDialog::getOpenFileName(this, TextByKey(QStringLiteral("kartpicload")), QString(),
                                                 TextByKey(QStringLiteral("kartpicfilter")).arg(kFilter));
                if (!path.isEmpty())
                    Report(LoadFile(path));
            });
    connect(AddButton(QStringLiteral("paste"), QStringLiteral("kartpicpaste")), &QToolButton::clicked, this,
            [this] { Report(Paste()); });
    // Clearing sets empty bytes, which shows the no-picture text and emits changed if a picture
    // was held.
    connect(AddButton(QStringLiteral("clear"), QStringLiteral("kartdateclear")), &QToolButton::clicked, this,
            [this] { SetValue(QByteArray()); });
    connect(AddButton(QStringLiteral("save"), QStringLiteral("kartpicsave")), &QToolButton::clicked, this,
            [this] {
                const QString path =
                    QFileDialog::getSaveFileName(this, TextByKey(QStringLiteral("kartpicsave")), QString(),
                                                 TextByKey(QStringLiteral("kartpicfilter")).arg(kFilter));
                if (!path.isEmpty())
                    Report(SaveFile(path));
            });
    // The stretch comes after the buttons, which keeps them at the left.
    bar->addStretch(1);
    ShowPicture();
}

QToolButton *TovPictureBox::AddButton(const QString &name, const QString &textKey)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(TextByKey(textKey));
    // The bar is the column's first item, added before the view. AddButton therefore works only
    // after the constructor has added the bar.
    static_cast<QBoxLayout *>(layout()->itemAt(0)->layout())->addWidget(b);
    FButtons << b;
    return b;
}

QToolButton *TovPictureBox::Button(const QString &name) const
{
    for (QToolButton *b : FButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TovPictureBox::SetValue(const QByteArray &bytes)
{
    // Equal bytes cause no redraw and no changed signal.
    if (bytes == FBytes)
        return;
    FBytes = bytes;
    ShowPicture();
    emit changed();
}

void TovPictureBox::SetReadOnly(bool readOnly)
{
    FReadOnly = readOnly;
    // Read-only still allows saving the picture to a file.
    for (QToolButton *b : std::as_const(FButtons))
        b->setEnabled(!readOnly || b->objectName() == QLatin1String("save"));
}

QString TovPictureBox::LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextByKey(QStringLiteral("kartpicunreadable")).arg(path, file.errorString());
    // The size is checked before reading. Sizes in the message are whole kilobytes: 3000000 bytes
    // shows as 2929.
    if (file.size() > kMaxBytes)
        return TextByKey(QStringLiteral("kartpictoolarge"))
            .arg(path)
            .arg(file.size() / 1024)
            .arg(kMaxBytes / 1024);
    const QByteArray bytes = file.readAll();
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    // The format is taken from the content, not the file name. It must be one of four, and the
    // image must also decode. The bytes are then kept as read.
    const QByteArray kind = QImageReader::imageFormat(&probe);
    QImage image;
    if (!QList<QByteArray>{"png", "jpeg", "jpg", "bmp"}.contains(kind) || !image.loadFromData(bytes))
        return TextByKey(QStringLiteral("kartpicnotimage")).arg(path);
    SetValue(bytes);
    return QString();
}

QString TovPictureBox::SaveFile(const QString &path) const
{
    if (FBytes.isEmpty())
        return TextByKey(QStringLiteral("kartpicempty"));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(FBytes) < 0 || !file.commit())
        return TextByKey(QStringLiteral("kartpicunwritable")).arg(path, file.errorString());
    return QString();
}

// A pasted image is kept as PNG.
QString TovPictureBox::Paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // No clipboard data, or no image in it, gives a null image and the message.
    const QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (image.isNull())
        return TextByKey(QStringLiteral("kartpicnoclipboard"));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // The image is encoded as PNG first, then checked against the same limit as a loaded file.
    image.save(&out, "PNG");
    if (bytes.size() > kMaxBytes)
        return TextByKey(QStringLiteral("kartpictoolarge"))
            .arg(TextByKey(QStringLiteral("kartpicpaste")))
            .arg(bytes.size() / 1024)
            .arg(kMaxBytes / 1024);
    SetValue(bytes);
    return QString();
}

void TovPictureBox::Report(const QString &message) const
{
    // An empty message means success, and nothing is reported without a callback.
    if (!message.isEmpty() && OnRefused)
        OnRefused(message);
}

void TovPictureBox::ShowPicture()
{
    QImage image;
    // Empty bytes show the no-picture text and bytes that do not decode show the damaged text. The
    // pixmap is cleared so that the text is visible.
    if (FBytes.isEmpty() || !image.loadFromData(FBytes)) {
        FView->setPixmap(QPixmap());
        FView->setText(TextByKey(QLatin1String(FBytes.isEmpty() ? "kartpicnone" : "kartpicdamaged")));
        return;
    }
    // The image is scaled down to fit, never up. An 800×600 image in a 400×400 label gets a room
    // of 400×400 and is drawn at 400×300, while a 100×80 image stays 100×80.
    const QSize room = FView->contentsRect().size().boundedTo(image.size());
    FView->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TovPictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Redrawing after a resize fits the picture to the new size.
    ShowPicture();
}
