#include "TSchedulerDateNavigator.h"

#include "TSchedulerModel.h"

TSchedulerDateNavigator::TSchedulerDateNavigator(TSchedulerModel *model, QWidget *parent)
    : QCalendarWidget(parent)
{
    setLocale(QLocale(QLocale::Russian, QLocale::Russia)); // month and day names as the rest of the program
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setSelectedDate(model->Date());
    connect(this, &QCalendarWidget::selectionChanged, model,
            [this, model] { model->SetDate(selectedDate()); });
    connect(model, &TSchedulerModel::dateChanged, this, [this](const QDate &date) {
        if (selectedDate() != date)
            setSelectedDate(date);
    });
}
