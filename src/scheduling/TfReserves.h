#pragma once

#include <QSet>

// The reservations window: the rows of every resource from the date in the date box on, in a day
// scheduler grouped by resource, a list of resources to show one or all of them, and the reservation
// list in the corner. Reserving and cancelling open sub-forms in the same tab; after each that did
// something the window reloads, so it shows the server's rows.

#include "shell/uAdvancedForm.h"
#include "TBookingSeries.h"

#include <QDate>

#include <functional>
#include <optional>

class QDateEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TovLiveSubscription;
class QSplitter;
class QTableWidget;
class TovMainSettings;
class TReservesData;
class TSchedulerMonthsNavigator;
class TSchedulerModel;
class TSchedulerView;

class TfReserves : public TAdvancedForm
{
    Q_OBJECT

public:
    // The data binds to `settings` (the program's when null): a test runs two desks side by side.
    explicit TfReserves(TovSession &session, QWidget *parent = nullptr);

    void InitTask() override { IDTask = 23; }

    // The date box; an invalid date when it is empty (every row is loaded then).
    QDate AtDate() const;
    void SetAtDate(const QDate &date);
    void LoadReservations();
    // Another desk's change: reload keeping the selection and where the scheduler was scrolled.
    void ReloadReservations();
    TovLiveSubscription *Live() const { return FLive; }
    void ShowAllResources();
    void ShowOnlyResource(int row);
    void ChooseListRow(int row);
    void OpenReserve();
    void OpenCancel();
    void OpenFindFree();
    bool MoveReservation(qint64 id, const QDateTime &start, const QDateTime &finish);
    // How a series is asked about (see TfAppointment); tests answer instead of a user.
    std::function<int(const QString &question, bool onlyThisOne)> AskScope;
    TBookingSeries::Chooser ChooseOnCollisions;
    // Ctrl+Z: the last series operation of this window goes back, unless its rows changed since.
    void UndoSeries();

    // The print button's target: printing (built elsewhere) prints the scheduler.
    QWidget *PrintTarget() const;

    TReservesData *Data() const { return FData; }
    TSchedulerModel *SchedulerModel() const { return FModel; }
    TSchedulerView *Scheduler() const { return FScheduler; }
    TSchedulerMonthsNavigator *Navigator() const { return FNavigator; }
    QTableWidget *ReservationList() const { return tvReserves; }
    QListWidget *ResourceList() const { return lbResources; }
    QDateEdit *DateBox() const { return deAtDate; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<TBookingChange> FLastChange;
    bool moveSeriesItem(TBookingSeries &series, const TBookingRow &item, const QDateTime &start,
                        const QDateTime &finish);
    QWidget *buildTopBar();
    QWidget *buildResourceSide();
    QWidget *buildReservationList();
    void connectScheduler();
    void showResources(const QList<qint64> &ids);
    void refreshScheduler();
    void fitListColumns();
    void measureListColumns();
    int FContentWidths[4] = {0, 0, 0, 0}; // the list's texts, measured at the last rebuild
    void rebuildList();
    void focusReservation(qint64 id, qint64 resourceId, const QDate &day);
    void focusResource(qint64 resourceId);
    void showDay(const QDate &day);
    void markBusyDays();
    void navigatorMoved(const QDate &date);
    void afterReserve(qint64 resourceId, const QDate &day, const QSet<qint64> &before);
    QSet<qint64> reservationIds() const;
    bool run(const std::function<void()> &action);

    TReservesData *FData;
    QList<qint64> FVisible; // empty: every resource
    bool FRebuildingList = false;
    bool FSplitPlaced = false;
    QSplitter *spBody = nullptr;
    QDateEdit *deAtDate = nullptr;
    QPushButton *btRent = nullptr;
    QPushButton *btDeleteRent = nullptr;
    QPushButton *btFindFree = nullptr;
    QToolButton *btPrint = nullptr;
    QPushButton *btAllResources = nullptr;
    QListWidget *lbResources = nullptr;
    QTableWidget *tvReserves = nullptr;
    TSchedulerModel *FModel = nullptr;
    TSchedulerView *FScheduler = nullptr;
    TSchedulerMonthsNavigator *FNavigator = nullptr;
    TovLiveSubscription *FLive = nullptr;
};

void RegisterReserves();
