#include "TSchedulerDateNavigator.h"

#include "TSchedulerModel.h"

TSchedulerDateNavigator::TSchedulerDateNavigator(TSchedulerModel *model, QWidget *parent)
    : QCalendarWidget(parent)
{
    setLocale(QLocale()); // month and day names in the program's language
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setSelectedDate(model->Date());
    // The calendar's own hint leaves its sixth week half hidden: a line more, and no stretching.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height() + fontMetrics().height());
    connect(this, &QCalendarWidget::selectionChanged, model,
            [this, model] { model->SetDate(selectedDate()); });
    connect(model, &TSchedulerModel::dateChanged, this, [this](const QDate &date) {
        if (selectedDate() != date)
            setSelectedDate(date);
    });
}
