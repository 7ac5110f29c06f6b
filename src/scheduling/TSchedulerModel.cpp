/*
 * Holds the scheduler's view state and answers layout questions from it. Columns are numbered
 * group by group, and each group spans DayCount days, so column = group × DayCount + day offset.
 * Setters bound their input, re-clamp the cell selection into the new grid through clampSelection,
 * and emit layoutChanged. SetEvents rebuilds three indexes (millisecond spans, event indexes per
 * resource, and the first index per id), which EventsInColumn, Overlaps and FindEvent read instead
 * of scanning the events. Selection changes emit selectionChanged, and moving the first day also
 * emits dateChanged.
 */
#include "TSchedulerModel.h"

#include <algorithm>

TSchedulerModel::TSchedulerModel(QObject *parent) : QObject(parent), FDate(QDate::currentDate()) {}

void TSchedulerModel::SetDate(const QDate &date)
{
    SetDays(date, FDayCount);
}

void TSchedulerModel::SetDays(const QDate &first, int count)
{
    // The count is clamped to 1..MaxDays first, so asking for 30 days shows 14. An unchanged first
    // day and count emit nothing.
    count = qBound(1, count, MaxDays);
    if (!first.isValid() || (first == FDate && count == FDayCount))
        return;
    // The selection stays on its resource and, where still shown, its day.
    const qint64 resource = SelectionResource();
    // The resource and day are read under the old layout, before FDate and FDayCount change the
    // meaning of FSelColumn.
    const QDate day = ColumnDate(FSelColumn);
    const bool moved = first != FDate;
    FDate = first;
    FDayCount = count;
    // Example: Mon–Wed are shown with the selection on Tue. SetDays(Tue, 3) keeps Tue;
    // SetDays(Thu, 3) drops Tue, so the selection moves to Thu. A resource that is not found gives
    // -1, which qMax turns into column 0.
    const int column = ColumnOf(resource, day < first || day > LastDate() ? first : day);
    FSelColumn = qMax(0, column);
    clampSelection();
    // A change of the count alone does not emit dateChanged; only a new first day does.
    if (moved)
        emit dateChanged(FDate);
    emit layoutChanged();
}

void TSchedulerModel::SetWorkTime(const QTime &start, const QTime &finish)
{
    FWorkStart = start.isValid() ? start : QTime(0, 0);
    // A finish not after the start would leave no day at all: show to the end of the day then.
    FWorkFinish = finish.isValid() && finish > FWorkStart ? finish : QTime(23, 59, 59);
    clampSelection();
    emit layoutChanged();
}

void TSchedulerModel::SetTimeScale(int minutes)
{
    // The scale is at least one minute and at most a whole day, which keeps the divisions in
    // RowCount and RowOf away from zero.
    FTimeScale = qBound(1, minutes, 24 * 60);
    clampSelection();
    emit layoutChanged();
}

void TSchedulerModel::SetResources(const QList<TSchedulerResource> &resources)
{
    FResources = resources;
    clampSelection();
    emit layoutChanged();
}

void TSchedulerModel::SetEvents(const QList<TSchedulerEvent> &events)
{
    FEvents = events;
    indexEvents();
    // Selected ids whose events are gone are dropped, and the first one left becomes
    // SelectedEvent().
    FSelectedEvents.removeIf([this](qint64 id) { return !FindEvent(id); });
    FSelectedEvent = FSelectedEvents.isEmpty() ? 0 : FSelectedEvents.first();
    emit layoutChanged();
}

void TSchedulerModel::indexEvents()
{
    FSpans.clear();
    FSpans.reserve(FEvents.size());
    FByResource.clear();
    FById.clear();
    FById.reserve(FEvents.size());
    for (int i = 0; i < FEvents.size(); ++i) {
        const TSchedulerEvent &e = FEvents.at(i);
        FSpans.append({e.start.toMSecsSinceEpoch(), e.finish.toMSecsSinceEpoch()});
        FByResource[e.resourceId].append(i);
        if (!FById.contains(e.id)) // the first of equal ids, as a scan from the front found it
            FById.insert(e.id, i);
    }
}

const TSchedulerEvent *TSchedulerModel::FindEvent(qint64 id) const
{
    const auto it = FById.constFind(id);
    return it == FById.cend() ? nullptr : &FEvents.at(*it);
}

void TSchedulerModel::SetGroupByResource(bool on)
{
    if (on == FGroupByResource)
        return;
    const qint64 resource = SelectionResource();
    const QDate day = ColumnDate(FSelColumn);
    FGroupByResource = on;
    // In the single group, ColumnOf ignores the resource, so 0 is passed. When grouping is
    // switched on, the selection goes back to its former resource's column for the same day.
    FSelColumn = qMax(0, ColumnOf(on ? resource : 0, day));
    clampSelection();
    emit layoutChanged();
    emit selectionChanged();
}

int TSchedulerModel::GroupCount() const
{
    // Grouping with no resources still counts as one group, so ColumnCount is never zero and
    // clampSelection's upper bound never goes negative.
    return FGroupByResource ? qMax(1, int(FResources.size())) : 1;
}

qint64 TSchedulerModel::ColumnResource(int column) const
{
    // Example: with 3 days shown, column 7 is group 2 (the third resource) on day offset 1.
    const int group = column < 0 ? -1 : column / FDayCount;
    if (!FGroupByResource || group < 0 || group >= FResources.size())
        return 0;
    return FResources.at(group).id;
}

QDate TSchedulerModel::ColumnDate(int column) const
{
    // A negative column is treated as column 0, the first shown day.
    return FDate.addDays(qMax(0, column) % FDayCount);
}

int TSchedulerModel::ColumnOfResource(qint64 resourceId) const
{
    return ColumnOf(resourceId, FDate);
}

int TSchedulerModel::ColumnOf(qint64 resourceId, const QDate &date) const
{
    // Example: the first day is Mon and 3 days are shown. Wed of the second resource is 1 × 3 + 2
    // = 5; Thu, or a resource missing from the list, gives -1.
    const qint64 day = FDate.daysTo(date);
    if (day < 0 || day >= FDayCount)
        return -1;
    if (!FGroupByResource)
        return int(day);
    for (int i = 0; i < FResources.size(); ++i)
        if (FResources.at(i).id == resourceId)
            return i * FDayCount + int(day);
    return -1;
}

QString TSchedulerModel::ColumnCaption(int column) const
{
    const int group = column < 0 ? -1 : column / FDayCount;
    if (FGroupByResource && group >= 0 && group < FResources.size())
        return FResources.at(group).name;
    return {};
}

int TSchedulerModel::RowCount() const
{
    // Minutes are rounded up, then rows are rounded up. Example: 08:00–17:50 at 15 minutes is 590
    // minutes and 40 rows, the last one partly past the finish; the default 00:00–23:59:59 gives
    // 1440 minutes and 96 rows.
    const int minutes = (FWorkStart.secsTo(FWorkFinish) + 59) / 60;
    return qMax(1, (minutes + FTimeScale - 1) / FTimeScale);
}

QDateTime TSchedulerModel::CellStart(int column, int row) const
{
    return QDateTime(ColumnDate(column), FWorkStart).addSecs(qint64(row) * FTimeScale * 60);
}

QDateTime TSchedulerModel::DayFinish(int column) const
{
    return QDateTime(ColumnDate(column), FWorkFinish);
}

int TSchedulerModel::RowOf(const QDateTime &time) const
{
    const qint64 secs = DayStart().secsTo(time);
    // The time is measured from the first shown day's start. Example: a start of 08:00, 15-minute
    // cells and 10:40 give 9600 s / 900 = row 10; times outside the day go to the first or last
    // row.
    return int(std::clamp<qint64>(secs / (FTimeScale * 60), 0, RowCount() - 1));
}

QList<int> TSchedulerModel::EventsInColumn(int column) const
{
    QList<int> result;
    const qint64 from = DayStart(column).toMSecsSinceEpoch(), to = DayFinish(column).toMSecsSinceEpoch();
    // The overlap is half-open, so an event that ends exactly at the working day's start is left
    // out.
    const auto within = [&](int i) { return FSpans.at(i).from < to && FSpans.at(i).to > from; };
    if (FGroupByResource) {
        // When grouped, only the column resource's events are tested. In the single group, every
        // event is tested for every column.
        for (int i : FByResource.value(ColumnResource(column)))
            if (within(i))
                result << i;
    } else {
        for (int i = 0; i < FEvents.size(); ++i)
            if (within(i))
                result << i;
    }
    return result;
}

bool TSchedulerModel::Overlaps(qint64 ignoreId, qint64 resourceId, const QDateTime &from,
                               const QDateTime &to) const
{
    const qint64 a = from.toMSecsSinceEpoch(), b = to.toMSecsSinceEpoch();
    // ignoreId lets an event being moved skip itself. The same half-open test applies, so events
    // that only touch do not overlap.
    for (int i : FByResource.value(resourceId))
        if (FEvents.at(i).id != ignoreId && FSpans.at(i).from < b && FSpans.at(i).to > a)
            return true;
    return false;
}

void TSchedulerModel::SetSelection(int column, int anchorRow, int row)
{
    FSelColumn = column;
    FSelAnchor = anchorRow;
    FSelRow = row;
    clampSelection();
    emit selectionChanged();
}

QDateTime TSchedulerModel::SelectionStart() const
{
    return CellStart(FSelColumn, qMin(FSelAnchor, FSelRow));
}

QDateTime TSchedulerModel::SelectionFinish() const
{
    // The finish is the start of the row after the last one selected. Example: anchor 5 and row 2
    // select from row 2's start to row 6's start, in either drag direction.
    return CellStart(FSelColumn, qMax(FSelAnchor, FSelRow) + 1);
}

void TSchedulerModel::SetSelectedEvent(qint64 id)
{
    SetSelectedEvents(id == 0 ? QList<qint64>{} : QList<qint64>{id});
}

void TSchedulerModel::SetSelectedEvents(const QList<qint64> &ids)
{
    // The comparison depends on order, so the same ids in another order emit selectionChanged
    // again.
    if (ids == FSelectedEvents)
        return;
    FSelectedEvents = ids;
    FSelectedEvent = ids.isEmpty() ? 0 : ids.first();
    emit selectionChanged();
}

void TSchedulerModel::clampSelection()
{
    // Every setter that can shrink the grid calls this, so the selection always names an existing
    // cell.
    FSelColumn = qBound(0, FSelColumn, ColumnCount() - 1);
    FSelAnchor = qBound(0, FSelAnchor, RowCount() - 1);
    FSelRow = qBound(0, FSelRow, RowCount() - 1);
}
