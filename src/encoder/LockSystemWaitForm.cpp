// The encoder's wait window.
#include "LockSystemWaitForm.h"

#include "ovLockSystem.h"
#include "text/TextLoading.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TLockSystemWaitForm::TLockSystemWaitForm(TLockSystem &lock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FLock(lock), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LockSystemWaitForm"));
    setModal(true);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 16, 24, 16);
    // One centred label per text key; each key also becomes its label's object name.
    for (const char *key : {"putkeyonencoder", "offkeyonencoder", "waitingHAMS"}) {
        auto *label = new QLabel(TextByKey(QStringLiteral("::") + QLatin1String(key)), frame);
        label->setObjectName(QLatin1String(key));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto *cancel = new QPushButton(TextByKey(QStringLiteral("::cancel")), frame);
    cancel->setObjectName(QStringLiteral("bCancel"));
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    connect(cancel, &QPushButton::clicked, this, &TLockSystemWaitForm::CancelClicked);
    FTimer->setInterval(PollIntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TLockSystemWaitForm::Poll);
}

void TLockSystemWaitForm::Exec(TLockSystem &lock)
{
    QWidget *owner = QApplication::activeWindow();
    // The form lives on the stack, and exec blocks until Poll accepts or reject runs.
    TLockSystemWaitForm form(lock, owner);
    form.adjustSize();
    // Without an active window, the dialog keeps its default position.
    if (owner)
        form.move(owner->geometry().center() - form.rect().center());
    form.exec();
}

void TLockSystemWaitForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FTimer->start();
    // The zero-delay shot polls once right after showing, rather than only after the first 300 ms
    // interval.
    QTimer::singleShot(0, this, &TLockSystemWaitForm::Poll);
}

void TLockSystemWaitForm::Poll()
{
    // Any state other than Waiting closes the window through accept, whatever the outcome was.
    if (FLock.PollAnswer() == TLockSystem::TWaitState::Waiting)
        return;
    FTimer->stop();
    accept();
}

void TLockSystemWaitForm::CancelClicked()
{
    reject();
}

// Esc and "Отмена" alike: the encoder is told to stop waiting for a card, or it would go on waiting
// while the desk believes the operation cancelled.
void TLockSystemWaitForm::reject()
{
    // The timer stops first so that no Poll can accept the dialog while it is cancelling.
    FTimer->stop();
    // Only an operation that is still waiting is cancelled; one already answered is left as it is.
    if (FLock.PollAnswer() == TLockSystem::TWaitState::Waiting)
        FLock.CancelCurrentOperation();
    QDialog::reject();
}
