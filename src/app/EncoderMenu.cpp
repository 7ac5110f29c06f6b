// The encoder client of a login session and its main-menu commands.
#include "EncoderMenu.h"

#include "dataaccess/TovDialogs.h"

#include "dataaccess/HotelResources.h"
#include "dataaccess/IniFile.h"
#include "encoder/LockSystemWaitForm.h"
#include "encoder/ovLockSystem.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TabManager.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"

#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

namespace
{
const QString kSection = QStringLiteral("LOCKSYSTEM");

// Reads whole seconds, raises anything below 1 to 1 and returns milliseconds: 0 or -3 gives 1000,
// and a missing key with default 60 gives 60000.
int seconds(const TIniFile &settings, const QString &key, int defaultSeconds)
{
    return qMax(1, settings.ReadInteger(kSection, key, defaultSeconds)) * 1000;
}

enum TCardKind { ckNew, ckCopy, ckSingleOpening };
} // namespace

// The client is parented to owner and also stored in owner.LockSystem, where TEncoderMenu::Lock
// reads it back.
TLockSystem *CreateLockSystem(const QString &host, quint16 port, const QString &encoder,
                              const TIniFile &settings, TdHR &owner)
{
    auto *lock = new TLockSystem(&owner);
    lock->SetShowWaitForm(true);
    lock->WaitWindow = &TLockSystemWaitForm::Exec;
    // With an empty host, host, port and encoder number are left as the client sets them; the
    // time-outs are set either way.
    if (!host.isEmpty()) {
        lock->SetHost(host);
        lock->SetPort(port);
        lock->SetEncoder(encoder);
    }
    lock->ConnectTimeoutMs = seconds(settings, QStringLiteral("CONNECTTIMEOUT"), 5);
    lock->StatusTimeoutMs = seconds(settings, QStringLiteral("STATUSTIMEOUT"), 5);
    lock->AnswerTimeoutMs = seconds(settings, QStringLiteral("ANSWERTIMEOUT"), 60);
    owner.LockSystem = lock;
    return lock;
}

TEncoderMenu::TEncoderMenu(TfTabManager &window, QObject *parent)
    : QObject(parent), FDialogs(window.Dialogs())
{
    FMenu = new QMenu(TextByKey(QStringLiteral("::encoder")), &window);
    FMenu->setObjectName(QStringLiteral("EncoderMenu"));
    // Each key serves both as the action's object name and, prefixed with "::", as its text key:
    // "encoderread" shows the text of "::encoderread".
    const auto add = [this](const char *key, auto slot) {
        QAction *action = FMenu->addAction(TextByKey(QStringLiteral("::") + QLatin1String(key)));
        action->setObjectName(QLatin1String(key));
        connect(action, &QAction::triggered, this, slot);
    };
    add("encoderread", [this] { ReadCard(); });
    add("encoderwrite", [this] { WriteCard(ckNew); });
    add("encodercopy", [this] { WriteCard(ckCopy); });
    add("encodersingle", [this] { WriteCard(ckSingleOpening); });
    add("encodercheckout", [this] { RoomCommand(true); });
    add("encoderlost", [this] { RoomCommand(false); });
    // Above the logout item, with the other session commands.
    QMenu *main = window.MainPopup();
    QAction *before = window.MenuItem(QStringLiteral("::logout"));
    FMenuAction = main->insertMenu(before, FMenu);
    // Hidden until SetSession finds a session that may use the encoder.
    FMenuAction->setVisible(false);
}

void TEncoderMenu::SetSession(TdHR *hr, bool allowed)
{
    FHR = hr;
    // Visible only when all of these hold: a session, the right, the workstation's encoder
    // switched on, and a LockSystem that is a TLockSystem.
    FMenuAction->setVisible(hr && allowed && hr->IsUseLockSystem && Lock());
}

TLockSystem *TEncoderMenu::Lock() const
{
    return FHR ? qobject_cast<TLockSystem *>(FHR->LockSystem.data()) : nullptr;
}

void TEncoderMenu::ShowResult(const QString &text, bool error, const QString &description)
{
    // On error only the description is shown, and the text is dropped.
    FDialogs.Message(error ? description : text);
}

void TEncoderMenu::ReadCard()
{
    if (TLockSystem *lock = Lock()) {
        TKeyCardData data = lock->ReadKeyData();
        // Turns each "\n\r" pair into one line break. On error the card text, when there is any,
        // follows the description after a blank line.
        const QString text = data.KeyCardDataText.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        ShowResult(text, data.Error,
                   text.isEmpty() ? data.ErrorDescription : data.ErrorDescription + "\n\n" + text);
    }
}

QString AskRoomNumber(QWidget *parent, const QString &title, TovDialogs &dialogs)
{
    for (;;) {
        bool ok = false;
        const QString room = QInputDialog::getText(parent, title, TextByKey(QStringLiteral("encoderroom")),
                                                   QLineEdit::Normal, QString(), &ok)
                                 .trimmed();
        // Cancel gives "". OK with only blanks is trimmed to empty, so the notice is shown and the
        // question is asked again.
        if (!ok || !room.isEmpty())
            return ok ? room : QString();
        dialogs.Notice(TextByKey(QStringLiteral("encoderroomempty")), true);
    }
}

QString TEncoderMenu::AskRoom() const
{
    return AskRoomNumber(DialogHostWindow(), FMenu->title(), FDialogs);
}

void TEncoderMenu::WriteCard(int kind)
{
    TLockSystem *lock = Lock();
    const QString room = AskRoom();
    if (!lock || room.isEmpty())
        return;
    TKeyCardData data;
    data.Room1 = room;
    data.GrantedAuth = QStringLiteral("1");
    const QDateTime now = QDateTime::currentDateTime();
    // The card runs from now (ddMMyyHHmm) until "1200" on the next day's date, that is, noon
    // tomorrow.
    data.StartingDate = now.toString(QStringLiteral("ddMMyyHHmm"));
    data.ExpirationDate = now.addDays(1).toString(QStringLiteral("ddMMyy")) + QStringLiteral("1200");
    data.OperatorName = FHR->UserName;
    // Any kind other than ckNew and ckCopy makes a single-opening key.
    if (kind == ckNew)
        lock->EncodeKeyCard(data);
    else if (kind == ckCopy)
        lock->CopyKeyCard(data);
    else
        lock->MakeSingleOpeningKey(data);
    ShowResult(TextByKey(QStringLiteral("encoderdone")) + "\n" +
                   data.KeyCardDataText.replace(QStringLiteral("\n\r"), QStringLiteral("\n")),
               data.Error, data.ErrorDescription);
}

void TEncoderMenu::RoomCommand(bool checkOut)
{
    TLockSystem *lock = Lock();
    const QString room = AskRoom();
    if (!lock || room.isEmpty())
        return;
    // checkOut false runs CancelLostKey, the command behind the encoderlost item.
    const TErrorData result = checkOut ? lock->CheckOut(room) : lock->CancelLostKey(room);
    ShowResult(TextByKey(QStringLiteral("encoderdone")), result.Error, result.ErrorDescription);
}
