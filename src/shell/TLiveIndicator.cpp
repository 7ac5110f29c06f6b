/*
 * Shows a coloured dot and label for the live-update state, redrawn on every change the live
 * object reports.
 */
#include "TLiveIndicator.h"

#include "dataaccess/TovLiveUpdates.h"
#include "text/TextLoading.h"

TLiveIndicator::TLiveIndicator(TovLiveUpdates *live, QWidget *parent) : QLabel(parent), FLive(live)
{
    setObjectName(QStringLiteral("lbLiveUpdates"));
    setContentsMargins(6, 0, 6, 0);
    connect(live, &TovLiveUpdates::activeChanged, this, &TLiveIndicator::refresh);
    // live must be non-null here, because it is used directly.
    refresh(live->Active());
}

void TLiveIndicator::refresh(bool active)
{
    FOn = active;
    // Once the live object is gone, the QPointer reads null and the label stays hidden.
    setVisible(FLive && FLive->Wanted());
    const QString color = active ? QStringLiteral("#1d9a3a") : QStringLiteral("#9a9a9a");
    setText(QStringLiteral("<span style=\"color:%1\">\u25CF</span> %2")
                .arg(color, TextByKey(QStringLiteral("liveindicator"))));
    setToolTip(TextByKey(active ? QStringLiteral("liveupdateson") : QStringLiteral("liveupdatesoff")));
}
