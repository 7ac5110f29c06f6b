#pragma once

// The main window's small sign that live updates are on: green while the server holds this
// desk's subscription, grey while it is being re-established, hidden while no window watches.

#include <QLabel>
#include <QPointer>

class TovLiveUpdates;

class TLiveIndicator : public QLabel
{
    Q_OBJECT
public:
    TLiveIndicator(TovLiveUpdates *live, QWidget *parent = nullptr);
    bool IsOn() const { return FOn; }

private:
    void refresh(bool active);

    QPointer<TovLiveUpdates> FLive;
    bool FOn = false;
};
