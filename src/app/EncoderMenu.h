#pragma once

#include <QObject>

class QAction;
class QMenu;
class TdHR;
class TfTabManager;
class TovDialogs;
class TIniFile;
class TLockSystem;
class QWidget;

// The workstation's encoder client, made at login from hotel_lockparams and the time-outs of
// settings.ini ([LOCKSYSTEM] CONNECTTIMEOUT, STATUSTIMEOUT, ANSWERTIMEOUT in seconds); the data
// module owns it.
// An empty host leaves the client's defaults (the encoder is then off for this workstation).
TLockSystem *CreateLockSystem(const QString &host, quint16 port, const QString &encoder,
                              const TIniFile &settings, TdHR &owner);

// The room number for a card command, asked until it is given; "" when the user cancels.
QString AskRoomNumber(QWidget *parent, const QString &title, TovDialogs &dialogs);

// The encoder's commands in the main menu, until the guest forms that issue them exist; shown to
// users with the administrator task on a workstation that has an encoder.
class TEncoderMenu : public QObject
{
    Q_OBJECT
public:
    TEncoderMenu(TfTabManager &window, QObject *parent = nullptr);

    // After login (hr set) and logout (nullptr).
    void SetSession(TdHR *hr, bool allowed);

private:
    TovDialogs &FDialogs;
    QString AskRoom() const; // empty when the user cancels
    void ReadCard();
    void WriteCard(int kind);
    void RoomCommand(bool checkOut);
    void ShowResult(const QString &text, bool error, const QString &description);
    TLockSystem *Lock() const;

    QMenu *FMenu;
    QAction *FMenuAction;
    TdHR *FHR = nullptr;
};
