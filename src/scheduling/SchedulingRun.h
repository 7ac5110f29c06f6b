#pragma once

// What the scheduling forms share around the data layer: queries bound to a connection's settings,
// and running a data operation that shows its error in the user's words and reloads, so a form never
// keeps a change the server refused.

#include "TSchedulerEvent.h"

#include <QStringList>

#include <exception>
#include <functional>

class QObject;
class TovDialogs;
class TovMainSettings;
class TovDataSet;
class TovField;
class TovQuery;

namespace SchedulingRun
{
// A query owned by `owner`, bound to `settings`, with the statement's lines.
TovQuery *BoundQuery(QObject *owner, const TovMainSettings &settings, const QStringList &sql);
// The columns an event is read from (ID, IDRESOURCE, DATESTART, DATEEND, EVENTTYPE, OPTIONS), found
// once for a pass over many rows.
struct EventColumns {
    explicit EventColumns(const TovDataSet &rows);
    TovField &id, &resource, &start, &finish, &type, &options;
};
// The event of the current row.
TSchedulerEvent EventOfRow(const EventColumns &columns);
void ShowError(TovDialogs &dialogs, const std::exception &error);
// False when the action threw: its error was shown and `reload` ran (its own error shown too).
bool RunOrReload(TovDialogs &dialogs, const std::function<void()> &action,
                 const std::function<void()> &reload);
// Which bookings of a series: 0 this one, 1 it and the following, 2 the whole series, -1 none.
int AskSeriesScope(const QString &caption, const QString &question, bool onlyThisOne);
} // namespace SchedulingRun
