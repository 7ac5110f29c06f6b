#include "WaitForm.h"
#include "text/TextLoading.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace
{
constexpr Qt::WindowFlags kFloating = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// The cover is a dimmed picture of the window under it, drawn here rather than left to window
// opacity, which a window manager without compositing ignores (the cover would turn opaque).
QPixmap dimmedPicture(QWidget *owner, const QRect &bounds)
{
    QPixmap picture(bounds.size());
    picture.fill(owner ? owner->palette().window().color() : QColor(Qt::gray)); // the frame's part
    QPainter painter(&picture);
    if (owner && owner->isVisible()) {
        const QPoint inner = owner->geometry().topLeft() - bounds.topLeft();
        painter.drawPixmap(inner, owner->grab());
    }
    painter.fillRect(picture.rect(), QColor(0, 0, 0, TWaitThread::kCoverAlpha));
    return picture;
}

QWidget *makeCover(QWidget *owner, const QRect &bounds)
{
    auto *cover = new QLabel(owner, kFloating);
    cover->setObjectName(QStringLiteral("WaitCover"));
    cover->setPixmap(dimmedPicture(owner, bounds));
    cover->setGeometry(bounds);
    return cover;
}
} // namespace

TWaitThread::TWaitThread(QWidget *mainWindow, QObject *parent)
    : QObject(parent), FMainWindow(mainWindow), FTerminate([] { std::_Exit(0); })
{
}

TWaitThread::~TWaitThread()
{
    Remove();
}

namespace
{
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
} // namespace

bool TWaitThread::eventFilter(QObject *watched, QEvent *event)
{
    if (!FExitButton || !isUserInput(event->type()))
        return QObject::eventFilter(watched, event);
    if (watched == FExitButton)
        return false;
    // Keys go to whichever window the window manager left active (often the main window, not the
    // box): the box owns the keyboard while it is shown, so they are handed to its button.
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // A key the button ignores travels on to its parents, and back here: handed over once.
        if (FForwardingKey)
            return true;
        const auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
        FForwardingKey = true;
        QCoreApplication::sendEvent(FExitButton, &copy);
        FForwardingKey = false;
        return true;
    }
    // The mouse: the box's own window passes it on to the child it hit; only the button may take it.
    return watched != static_cast<QObject *>(FBox->windowHandle());
}

QRect TWaitThread::MainBounds() const
{
    if (FMainWindow)
        return FMainWindow->frameGeometry();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, kBoxWidth, kBoxHeight);
}

void TWaitThread::Create()
{
    const QRect bounds = MainBounds();
    FCover = makeCover(FMainWindow, bounds);

    auto *box = new QFrame(FMainWindow, kFloating);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(2);
    FBox = box;
    FBox->setObjectName(QStringLiteral("WaitBox"));
    FBox->setFixedSize(kBoxWidth, kBoxHeight);
    FBox->move(bounds.x() + (bounds.width() - kBoxWidth) / 2,
               bounds.y() + (bounds.height() - kBoxHeight) / 2);
    FBox->setFocusPolicy(Qt::StrongFocus);

    FText = new QLabel(FBox);
    FText->setAlignment(Qt::AlignCenter);
    FText->setWordWrap(true);
    FBar = new QProgressBar(FBox);
    FBar->setTextVisible(false);
    FExitButton = new QPushButton(TextByKey(QStringLiteral("waitexitapp")), FBox);
    connect(FExitButton, &QPushButton::clicked, this, [this] { FTerminate(); });
    qApp->installEventFilter(this);

    auto *layout = new QVBoxLayout(FBox);
    layout->addWidget(FText, 1);
    layout->addWidget(FBar);
    layout->addWidget(FExitButton, 0, Qt::AlignHCenter);
}

void TWaitThread::Update(const QString &text, std::optional<int> position, int maximum)
{
    if (!FBox)
        Create();
    FBar->setVisible(position.has_value());
    if (position) {
        FBar->setRange(0, maximum);
        FBar->setValue(*position);
    }
    FText->setText(text);
    FCover->show();
    FBox->show();
    FBox->activateWindow();
    FExitButton->setFocus();
    FBox->raise();
    FBox->repaint();
    // A window manager may keep the keyboard on the main window (or its own) rather than give it to
    // a borderless tool box: take the keyboard outright for as long as the box is shown.
    FExitButton->grabKeyboard();
}

void TWaitThread::Remove()
{
    if (FExitButton)
        FExitButton->releaseKeyboard();
    if (qApp)
        qApp->removeEventFilter(this);
    delete FBox.data();
    delete FCover.data();
    FText = nullptr;
    FBar = nullptr;
    FExitButton = nullptr;
}
