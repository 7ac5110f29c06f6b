/*
 * A single notice window, a label in a titled group box, run by three timers that share the
 * opacity kept in FAlpha. ShowText resets it to full and starts the settling timer, which takes
 * off StartStep every 10 ms until SettledAlpha. With autoHide, the 1.5 s timer then starts the
 * fade, which takes off FadeStep every 10 ms and hides the window at zero. Losing activation also
 * starts the fade, and a click stops all three timers and hides at once.
 */
#include "TransparentMessage.h"

#include "ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

QTimer *MakeTimer(QObject *owner, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(interval);
    return timer;
}

} // namespace

TfTransparentMessage::TfTransparentMessage(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TfTransparentMessage"));
    setFixedSize(280, 130);
    auto *group = new QGroupBox(TextByKey(QStringLiteral("transparentcaption")), this);
    FText = new QLabel(group);
    FText->setWordWrap(true);
    FText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(FText);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);

    FTimerStart = MakeTimer(this, 10);
    FAutoHide = MakeTimer(this, 1500);
    FTimerAlpha = MakeTimer(this, 10);
    connect(FTimerStart, &QTimer::timeout, this, &TfTransparentMessage::TimerStartTimer);
    connect(FAutoHide, &QTimer::timeout, this, &TfTransparentMessage::AutoHideTimer);
    connect(FTimerAlpha, &QTimer::timeout, this, &TfTransparentMessage::TimerAlphaTimer);
}

TfTransparentMessage *TfTransparentMessage::Instance()
{
    // The QPointer clears itself if the window is deleted, and the next call then makes a new one,
    // with no parent.
    static QPointer<TfTransparentMessage> instance;
    if (!instance)
        instance = new TfTransparentMessage();
    return instance;
}

void TfTransparentMessage::ShowText(const QString &text, bool autoHide)
{
    SetAlpha(255);
    FTimerStart->start();
    FText->setText(text);
    FTimerAlpha->stop();
    // A repeated call restarts the pause and cancels a fade under way. The window is centred only
    // when it was hidden, so a visible notice does not jump.
    FAutoHide->stop();
    if (autoHide)
        FAutoHide->start();
    if (!isVisible()) {
        CenterOnHostWindow(this);
        show();
    }
    update();
    raise();
    activateWindow();
}

QString TfTransparentMessage::Text() const
{
    return FText->text();
}

void TfTransparentMessage::TimerStartTimer()
{
    // From 255 down to 210 takes 45 ticks, about 0.45 s.
    SetAlpha(FAlpha - StartStep);
    if (FAlpha <= SettledAlpha)
        FTimerStart->stop();
}

void TfTransparentMessage::AutoHideTimer()
{
    // Stopped in its own tick, so the pause fires once.
    FAutoHide->stop();
    FTimerAlpha->start();
}

void TfTransparentMessage::TimerAlphaTimer()
{
    // From 210 the fade takes 30 ticks; qMax holds the last one at zero.
    SetAlpha(qMax(0, FAlpha - FadeStep));
    if (FAlpha > 0)
        return;
    FTimerAlpha->stop();
    // A fade that overtakes the settling must not leave the settling timer to revive the window.
    FTimerStart->stop();
    hide();
}

void TfTransparentMessage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The fade starts once the user activates another window, and is not restarted while already
    // fading.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !FTimerAlpha->isActive())
        FTimerAlpha->start();
}

void TfTransparentMessage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    FTimerStart->stop();
    FAutoHide->stop();
    FTimerAlpha->stop();
    hide();
}

void TfTransparentMessage::SetAlpha(int alpha)
{
    FAlpha = alpha;
    // Maps 0–255 onto the window's 0.0–1.0 opacity.
    setWindowOpacity(FAlpha / 255.0);
}

TfTransparentMessage *ShowNotice(const QString &text, bool autoHide)
{
    TfTransparentMessage *notice = TfTransparentMessage::Instance();
    notice->ShowText(text, autoHide);
    return notice;
}
