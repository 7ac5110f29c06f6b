#include "TSchedulerModel.h"

#include <algorithm>

TSchedulerModel::TSchedulerModel(QObject *parent) : QObject(parent), FDate(QDate::currentDate()) {}

void TSchedulerModel::SetDate(const QDate &date)
{
    if (!date.isValid() || date == FDate)
        return;
    FDate = date;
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
    if (FSelectedEvent != 0 && !FindEvent(FSelectedEvent))
        FSelectedEvent = 0;
    emit layoutChanged();
}

const TSchedulerEvent *TSchedulerModel::FindEvent(qint64 id) const
{
    for (const TSchedulerEvent &e : FEvents)
        if (e.id == id)
            return &e;
    return nullptr;
}

void TSchedulerModel::SetGroupByResource(bool on)
{
    if (on == FGroupByResource)
        return;
    const qint64 resource = SelectionResource();
    FGroupByResource = on;
    FSelColumn = on ? qMax(0, ColumnOfResource(resource)) : 0;
    clampSelection();
    emit layoutChanged();
    emit selectionChanged();
}

int TSchedulerModel::ColumnCount() const
{
    return FGroupByResource ? qMax(1, int(FResources.size())) : 1;
}

qint64 TSchedulerModel::ColumnResource(int column) const
{
    if (!FGroupByResource || column < 0 || column >= FResources.size())
        return 0;
    return FResources.at(column).id;
}

int TSchedulerModel::ColumnOfResource(qint64 resourceId) const
{
    if (!FGroupByResource)
        return 0;
    for (int i = 0; i < FResources.size(); ++i)
        if (FResources.at(i).id == resourceId)
            return i;
    return -1;
}

QString TSchedulerModel::ColumnCaption(int column) const
{
    if (FGroupByResource && column >= 0 && column < FResources.size())
        return FResources.at(column).name;
    return {};
}

int TSchedulerModel::RowCount() const
{
    const int minutes = (FWorkStart.secsTo(FWorkFinish) + 59) / 60;
    return qMax(1, (minutes + FTimeScale - 1) / FTimeScale);
}

QDateTime TSchedulerModel::RowStart(int row) const
{
    return QDateTime(FDate, FWorkStart).addSecs(qint64(row) * FTimeScale * 60);
}

QDateTime TSchedulerModel::DayFinish() const
{
    return QDateTime(FDate, FWorkFinish);
}

int TSchedulerModel::RowOf(const QDateTime &time) const
{
    const qint64 secs = DayStart().secsTo(time);
    return int(std::clamp<qint64>(secs / (FTimeScale * 60), 0, RowCount() - 1));
}

QList<int> TSchedulerModel::EventsInColumn(int column) const
{
    QList<int> result;
    const qint64 resource = ColumnResource(column);
    const QDateTime from = DayStart(), to = DayFinish();
    for (int i = 0; i < FEvents.size(); ++i) {
        const TSchedulerEvent &e = FEvents.at(i);
        if ((!FGroupByResource || e.resourceId == resource) && e.overlaps(from, to))
            result << i;
    }
    return result;
}

bool TSchedulerModel::Overlaps(qint64 ignoreId, qint64 resourceId, const QDateTime &from,
                               const QDateTime &to) const
{
    for (const TSchedulerEvent &e : FEvents)
        if (e.id != ignoreId && e.resourceId == resourceId && e.overlaps(from, to))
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
    return RowStart(qMin(FSelAnchor, FSelRow));
}

QDateTime TSchedulerModel::SelectionFinish() const
{
    return RowStart(qMax(FSelAnchor, FSelRow) + 1);
}

void TSchedulerModel::SetSelectedEvent(qint64 id)
{
    if (id == FSelectedEvent)
        return;
    FSelectedEvent = id;
    emit selectionChanged();
}

void TSchedulerModel::clampSelection()
{
    FSelColumn = qBound(0, FSelColumn, ColumnCount() - 1);
    FSelAnchor = qBound(0, FSelAnchor, RowCount() - 1);
    FSelRow = qBound(0, FSelRow, RowCount() - 1);
}
