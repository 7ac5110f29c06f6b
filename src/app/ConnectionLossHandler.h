#pragma once

#include "shell/WaitForm.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TmHC;

// Shows the connection's reconnect attempts in the wait box and, at the last attempt, lets the
// user choose between reconnecting and ending the program.
class TConnectionLossHandler : public QObject
{
    Q_OBJECT
public:
    using TAskYesNo = std::function<int(const QString &caption, const QString &message)>;

    // The wait text for a number of attempts left.
    static QString WaitText(int attemptsLeft);

    TConnectionLossHandler(TmHC &hc, QWidget *mainWindow, QObject *parent = nullptr);

    TWaitThread &WaitBox() { return FWaitBox; }

    // Replaceable actions: the question (AskYesNo), ending the process (at once) and reconnecting
    // (the connection's Reconnect).
    void SetAsk(TAskYesNo ask) { FAsk = std::move(ask); }
    void SetTerminate(std::function<void()> terminate) { FTerminate = std::move(terminate); }
    void SetReconnect(std::function<void()> reconnect) { FReconnect = std::move(reconnect); }

public slots:
    void OnReconnecting(int attemptsLeft);
    void OnConnected();

private:
    void AskToReconnect();

    TmHC &FHC;
    TWaitThread FWaitBox;
    TAskYesNo FAsk;
    std::function<void()> FTerminate;
    std::function<void()> FReconnect;
};
