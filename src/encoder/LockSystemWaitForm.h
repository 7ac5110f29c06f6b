#pragma once

#include <QDialog>

class QTimer;
class TLockSystem;

// The small borderless window shown while the encoder waits for a card: it checks the link every
// 300 ms and closes once the answer is in, the link failed or its time ran out; "Отмена" cancels
// the encoder's operation.
class TLockSystemWaitForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 300;

    explicit TLockSystemWaitForm(TLockSystem &lock, QWidget *parent = nullptr);

    // The encoder's wait window hook: modal, centred on the active window.
    static void Exec(TLockSystem &lock);

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Poll();
    void CancelClicked();

    TLockSystem &FLock;
    QTimer *FTimer;
};
