#pragma once

// Cancelling reservations, a sub-form in the reservations window's tab: the resources by name (a name
// equal to the one before it shown once, the entry standing for all of them), the chosen entry's
// reservations, several of which may be chosen and cancelled.

#include "shell/uAdvancedForm.h"
#include "TBookingChange.h"
#include "TReservationList.h"

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;
class TReservesData;

class TfCancelReserve : public TAdvancedForm
{
    Q_OBJECT

public:
    TfCancelReserve(TReservesData *data, const QList<TSchedulerResource> &resources,
                    QWidget *parent = nullptr);

    void ChooseEntry(int index);
    // Deletes the chosen reservations that still exist and returns; false when none was chosen.
    // When one belongs to a series, asks whether for it, it and the following or the whole series.
    bool CancelChosen();
    // 0 these, 1 these and the following, 2 the whole series, -1 none; tests answer instead.
    std::function<int(const QString &question)> AskScope;
    // A series cancelled, for the window's Ctrl+Z.
    const std::optional<TBookingChange> &WrittenSeries() const { return FWritten; }
    QList<qint64> ChosenIds() const;

    bool Cancelled() const { return FCancelled; }
    QList<TReservationList::ResourceEntry> Entries() const { return FEntries; }
    QListWidget *ResourceList() const { return lbResources; }
    QListWidget *ReservationList() const { return lbReservations; }
    QPushButton *CancelButton() const { return btCancel; }

private:
    void updateButton();
    bool cancel(const QList<qint64> &ids);

    TReservesData *FData;
    bool FCancelled = false;
    std::optional<TBookingChange> FWritten;
    QList<TReservationList::ResourceEntry> FEntries;
    QListWidget *lbResources = nullptr;
    QListWidget *lbReservations = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btExit = nullptr;
};
