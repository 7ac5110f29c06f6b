#pragma once

// "Find free", a sub-form in the reservations window's tab: the free stretches of at least a given
// length over a period, of the chosen resources (all when none is chosen), across resources and days;
// a stretch is reserved for the customer with one activation.

#include "shell/uAdvancedForm.h"
#include "TReservePeriods.h"

#include <QDate>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TReservesData;

class TfFindFree : public TAdvancedForm
{
    Q_OBJECT

public:
    TfFindFree(TReservesData *data, const QDate &from, QWidget *parent = nullptr);

    void Search();
    // Reserves the stretch of the result row; true when something was written (the form returns).
    bool ReserveRow(int row);

    bool Reserved() const { return FReserved; }
    qint64 ResourceId() const { return FResourceId; }
    QDate Day() const { return FDay; }
    QList<TReservePeriods::FreeStretch> Found() const { return FFound; }

    QDateEdit *FromBox() const { return deFrom; }
    QDateEdit *ToBox() const { return deTo; }
    QSpinBox *MinutesBox() const { return seMinutes; }
    QListWidget *ResourceList() const { return lbResources; }
    QLineEdit *CustomerBox() const { return edCustomer; }
    QTableWidget *ResultList() const { return tvFound; }

private:
    QWidget *buildCriteria();
    QList<qint64> chosenResources() const;

    TReservesData *FData;
    bool FReserved = false;
    qint64 FResourceId = 0;
    QDate FDay;
    QList<TReservePeriods::FreeStretch> FFound;
    QDateEdit *deFrom = nullptr;
    QDateEdit *deTo = nullptr;
    QSpinBox *seMinutes = nullptr;
    QListWidget *lbResources = nullptr;
    QLineEdit *edCustomer = nullptr;
    QTableWidget *tvFound = nullptr;
    QPushButton *btSearch = nullptr;
    QPushButton *btRent = nullptr;
    QPushButton *btExit = nullptr;
};
