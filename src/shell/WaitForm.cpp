#include "WaitForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

namespace
{
constexpr Qt::WindowFlags kFloating = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

QWidget *makeCover(QWidget *owner, const QRect &bounds)
{
    auto *cover = new QWidget(owner, kFloating);
    cover->setObjectName(QStringLiteral("WaitCover"));
    cover->setWindowOpacity(TWaitThread::kCoverAlpha / 255.0);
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

    FBox = new QWidget(FMainWindow, kFloating);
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
    FExitButton = new QPushButton(QStringLiteral("Завершить приложение"), FBox);
    connect(FExitButton, &QPushButton::clicked, this, [this] { FTerminate(); });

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
    FBox->setFocus();
    FBox->raise();
    FBox->repaint();
}

void TWaitThread::Remove()
{
    delete FBox.data();
    delete FCover.data();
    FText = nullptr;
    FBar = nullptr;
    FExitButton = nullptr;
}
