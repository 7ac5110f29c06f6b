#pragma once

// Reserving one resource, a sub-form in the reservations window's tab: a month with the resource's
// busy days in bold, the day's free periods, the customer, and a one-day scheduler whose selection is
// booked. A selection crossing existing rows becomes several reservations around them, written in
// one request; when nothing in it is free, or no resource was chosen, nothing is written and the form
// stays open.

#include "shell/uAdvancedForm.h"
#include "TBookingSeries.h"
#include "TReservePeriods.h"

#include <QDate>

#include <optional>

class QCalendarWidget;
class QLineEdit;
class QListWidget;
class QPushButton;
class TReservesData;
class TSchedulerModel;
class TSchedulerView;
class TSeriesRuleEditor;

class TfDoReserve : public TAdvancedForm
{
    Q_OBJECT

public:
    TfDoReserve(TReservesData *data, qint64 resourceId, const TReservePeriods::Span &selection,
                QWidget *parent = nullptr);

    static constexpr int CustomerLength = 100;

    void ChooseDay(const QDate &day);
    void ChoosePeriod(int index);
    // Books the one-day scheduler's selection; true when something was written (the form returns).
    // With the repeat part on, the selection's time is booked on every date of the rule instead.
    bool Rent();
    TSeriesRuleEditor *RepeatBox() const { return gbRepeat; }
    // The series written, for the window's Ctrl+Z.
    const std::optional<TBookingChange> &WrittenSeries() const { return FWritten; }
    // The dates a series would meet other reservations on: true leaves them out.
    TBookingSeries::Chooser ChooseOnCollisions;

    bool Reserved() const { return FReserved; }
    qint64 ResourceId() const { return FResourceId; }
    QDate Day() const;
    QList<TReservePeriods::Span> Periods() const { return FPeriods; }

    QCalendarWidget *Navigator() const { return FNavigator; }
    QListWidget *PeriodList() const { return lbPeriods; }
    QLineEdit *CustomerBox() const { return edCustomer; }
    TSchedulerModel *DayModel() const { return FDayModel; }

private:
    void buildLayout();
    void markBusyDays();
    void selectSpan(const TReservePeriods::Span &span);
    void showDay(const QDate &day);
    bool rentSeries(const TReservePeriods::Span &selection, QString *message);

    TReservesData *FData;
    qint64 FResourceId;
    bool FReserved = false;
    QList<TReservePeriods::Span> FPeriods;
    QCalendarWidget *FNavigator = nullptr;
    QListWidget *lbPeriods = nullptr;
    QLineEdit *edCustomer = nullptr;
    TSchedulerModel *FDayModel = nullptr;
    TSchedulerView *FDayView = nullptr;
    QPushButton *btRent = nullptr;
    QPushButton *btExit = nullptr;
    TSeriesRuleEditor *gbRepeat = nullptr;
    std::optional<TBookingChange> FWritten;
};
