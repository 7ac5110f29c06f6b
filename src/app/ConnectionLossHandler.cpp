/*
 * Follows the connection's reconnect signals. Each attempt updates the wait box, and a successful
 * connection removes it. At the last attempt the box gives way to a yes/no question, which either
 * reconnects or ends the process through the replaceable actions.
 */
#include "ConnectionLossHandler.h"

#include "dataaccess/HotelConnection.h"
#include "net/WireClient.h"
#include "shell/AnyDialog.h"
#include "text/TextLoading.h"

#include <QCoreApplication>

#include <cstdlib>

QString TConnectionLossHandler::WaitText(int attemptsLeft)
{
    return TextByKey(QStringLiteral("connbroken")) + QStringLiteral("\n\r") +
           TextByKey(QStringLiteral("connattemptsleft")) + QString::number(attemptsLeft);
}

// The default ending is std::_Exit(0), which skips destructors and exit handlers. The default
// reconnect goes through hc, which must outlive this object.
TConnectionLossHandler::TConnectionLossHandler(TmHC &hc, QWidget *mainWindow, QObject *parent)
    : QObject(parent), FHC(hc), FWaitBox(mainWindow), FAsk(&AskYesNo), FTerminate([] { std::_Exit(0); }),
      FReconnect([&hc] { hc.Reconnect(); })
{
    connect(&hc, &TmHC::reconnecting, this, &TConnectionLossHandler::OnReconnecting);
    connect(&hc, &TmHC::connected, this, &TConnectionLossHandler::OnConnected);
    // Calls FTerminate at the moment of use, so a later SetTerminate also changes what the box's
    // exit button does.
    FWaitBox.SetTerminate([this] { FTerminate(); });
}

void TConnectionLossHandler::OnReconnecting(int attemptsLeft)
{
    FHC.Transport().setUserInputAllowed(true); // the box lets only its exit button take it
    FWaitBox.Update(WaitText(attemptsLeft), attemptsLeft, TmHC::kMaxReconnectAttempts);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // let the system repaint
    if (attemptsLeft == 1)
        AskToReconnect();
}

void TConnectionLossHandler::OnConnected()
{
    FWaitBox.Remove();
    FHC.Transport().setUserInputAllowed(false);
}

void TConnectionLossHandler::AskToReconnect()
{
    FWaitBox.Remove();
    FHC.Transport().setUserInputAllowed(false);
    const int answer =
        FAsk(TextByKey(QStringLiteral("connectionlost")), TextByKey(QStringLiteral("reconnect?")));
    if (answer != 1) {
        FTerminate();
        return;
    }
    FReconnect();
}
