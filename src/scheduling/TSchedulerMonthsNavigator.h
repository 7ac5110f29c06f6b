#pragma once

// Four months, two by two, beside a scheduler that shows several days: a click chooses a day, a drag or
// a Shift+click a range of days, and the scheduler shows them; the arrows and the wheel move by a
// month. Days that carry rows are drawn bold.

#include <QDate>
#include <QSet>
#include <QWidget>

class TSchedulerModel;

class TSchedulerMonthsNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit TSchedulerMonthsNavigator(TSchedulerModel *model, QWidget *parent = nullptr);

    // The first day of the top left month, and the last day of the bottom right one.
    QDate FirstMonth() const { return FFirstMonth; }
    QDate LastShownDate() const { return FFirstMonth.addMonths(Months).addDays(-1); }
    void SetFirstMonth(const QDate &date);
    void MoveMonths(int months);
    void SetBoldDays(const QSet<QDate> &days);
    bool IsBold(const QDate &day) const { return FBold.contains(day); }
    // Choosing as the mouse does: from `anchor` to `day`, at most the scheduler's limit of days.
    void ChooseDays(const QDate &anchor, const QDate &day);

    // Geometry, in widget coordinates.
    QRect DayRect(const QDate &date) const; // empty when the day is not shown
    QDate DateAt(const QPoint &pos) const;
    QRect PreviousRect() const;
    QRect NextRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void monthsChanged(const QDate &first, const QDate &last);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int Months = 4;
    static constexpr int Across = 2;
    QSize cellSize(bool natural = false) const;
    QRect monthRect(int index, bool natural = false) const;
    int titleHeight() const;
    void paintMonth(QPainter &p, int index) const;
    void showModelDays();

    TSchedulerModel *FModel;
    QDate FFirstMonth;
    QDate FAnchor;
    QSet<QDate> FBold;
};
