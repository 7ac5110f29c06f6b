#pragma once

// The day scheduler's data, kept apart from painting: the shown days (one or a few side by side), their
// working hours and time scale, the resources and their events, the resources layout, and the selection
// of time cells or of an event.

#include "TSchedulerEvent.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTime>

class TSchedulerModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxDays = 14; // side by side; more would make columns too narrow to read

    explicit TSchedulerModel(QObject *parent = nullptr);

    // The first shown day; moving it keeps the number of days.
    QDate Date() const { return FDate; }
    void SetDate(const QDate &date);
    int DayCount() const { return FDayCount; }
    QDate LastDate() const { return FDate.addDays(FDayCount - 1); }
    void SetDays(const QDate &first, int count);
    QTime WorkStart() const { return FWorkStart; }
    QTime WorkFinish() const { return FWorkFinish; }
    void SetWorkTime(const QTime &start, const QTime &finish);
    int TimeScale() const { return FTimeScale; } // minutes a cell
    void SetTimeScale(int minutes);

    const QList<TSchedulerResource> &Resources() const { return FResources; }
    void SetResources(const QList<TSchedulerResource> &resources);
    const QList<TSchedulerEvent> &Events() const { return FEvents; }
    void SetEvents(const QList<TSchedulerEvent> &events);
    const TSchedulerEvent *FindEvent(qint64 id) const;
    // An event's times (by its index in Events()) as milliseconds since the epoch.
    qint64 EventStartMs(int index) const { return FSpans.at(index).from; }
    qint64 EventFinishMs(int index) const { return FSpans.at(index).to; }

    // One group of columns per resource, or every resource in a single group; a group has a column
    // for each shown day.
    bool GroupByResource() const { return FGroupByResource; }
    void SetGroupByResource(bool on);
    int GroupCount() const;
    int ColumnCount() const { return GroupCount() * FDayCount; }
    // The resource of a column; 0 in the single group.
    qint64 ColumnResource(int column) const;
    QDate ColumnDate(int column) const;
    // The column of the resource on the first shown day (or on `date`); -1 when not shown.
    int ColumnOfResource(qint64 resourceId) const;
    int ColumnOf(qint64 resourceId, const QDate &date) const;
    QString ColumnCaption(int column) const;

    // Time cells of the working day; without a column, of the first shown day.
    int RowCount() const;
    QDateTime RowStart(int row) const { return CellStart(0, row); }
    QDateTime CellStart(int column, int row) const;
    QDateTime DayStart(int column = 0) const { return CellStart(column, 0); }
    QDateTime DayFinish(int column = 0) const;
    // The row of a time, clamped to the first shown day.
    int RowOf(const QDateTime &time) const;

    // Events of one column that lie (in part) within the working day.
    QList<int> EventsInColumn(int column) const;
    // Another event of the resource in [from, to), except `ignoreId`.
    bool Overlaps(qint64 ignoreId, qint64 resourceId, const QDateTime &from, const QDateTime &to) const;

    // Cell selection: one column, rows from anchor to current (in either order).
    int SelectionColumn() const { return FSelColumn; }
    int SelectionAnchorRow() const { return FSelAnchor; }
    int SelectionRow() const { return FSelRow; }
    void SetSelection(int column, int anchorRow, int row);
    QDateTime SelectionStart() const;
    QDateTime SelectionFinish() const;
    qint64 SelectionResource() const { return ColumnResource(FSelColumn); }
    qint64 SelectedEvent() const { return FSelectedEvent; }
    void SetSelectedEvent(qint64 id);
    // Several events at once (the pieces of a split reservation); the first is SelectedEvent().
    void SetSelectedEvents(const QList<qint64> &ids);
    bool IsEventSelected(qint64 id) const { return id != 0 && FSelectedEvents.contains(id); }
    const QList<qint64> &SelectedEvents() const { return FSelectedEvents; }

signals:
    void layoutChanged(); // day, hours, scale, resources, events or layout
    void dateChanged(const QDate &date);
    void selectionChanged();

private:
    void clampSelection();
    void indexEvents();

    QDate FDate;
    QTime FWorkStart{0, 0};
    QTime FWorkFinish{23, 59, 59};
    int FDayCount = 1;
    int FTimeScale = 15;
    QList<TSchedulerResource> FResources;
    QList<TSchedulerEvent> FEvents;
    // Built with the events: a column's events are found by resource, and times compare as numbers
    // (comparing local times converts both each time, which made a relayout of 2,000 events slow).
    struct Span {
        qint64 from = 0;
        qint64 to = 0;
    };
    QList<Span> FSpans;
    QHash<qint64, QList<int>> FByResource;
    QHash<qint64, int> FById;
    bool FGroupByResource = true;
    int FSelColumn = 0;
    int FSelAnchor = 0;
    int FSelRow = 0;
    qint64 FSelectedEvent = 0;
    QList<qint64> FSelectedEvents;
};
