#pragma once

// The month calendar beside the day scheduler: choosing a day shows it, and the scheduler's day
// (changed from its menu) is shown here.

#include <QCalendarWidget>

class TSchedulerModel;

class TSchedulerDateNavigator : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit TSchedulerDateNavigator(TSchedulerModel *model, QWidget *parent = nullptr);
};
