/*
 * Helpers the scheduling forms share around the data layer. BoundQuery creates a query with owner
 * as its QObject parent, binds it to the settings and sets its statement, without opening it.
 * EventColumns looks up the six event fields of a dataset once; EventOfRow then reads whatever row
 * the dataset is on through those field references, so one EventColumns serves a whole pass over
 * the rows. RunOrReload runs an action and, only when it throws a std::exception, shows that error
 * and runs reload, showing reload's own error too. AskSeriesScope turns the pressed button into a
 * scope index.
 */
#include "SchedulingRun.h"

#include "dataaccess/TovDialogs.h"
#include "shell/ovMsgQuest.h"
#include "text/TextLoading.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "text/ErrorTexts.h"

namespace SchedulingRun
{
TovQuery *BoundQuery(QObject *owner, const TovMainSettings &settings, const QStringList &sql)
{
    auto *query = new TovQuery(owner);
    settings.BindQuery(query);
    query->SetSQL(sql);
    return query;
}

EventColumns::EventColumns(const TovDataSet &rows)
    : id(rows.FieldByName(QStringLiteral("ID"))), resource(rows.FieldByName(QStringLiteral("IDRESOURCE"))),
      start(rows.FieldByName(QStringLiteral("DATESTART"))),
      finish(rows.FieldByName(QStringLiteral("DATEEND"))),
      type(rows.FieldByName(QStringLiteral("EVENTTYPE"))),
      options(rows.FieldByName(QStringLiteral("OPTIONS")))
{
}

TSchedulerEvent EventOfRow(const EventColumns &columns)
{
    TSchedulerEvent e;
    e.id = columns.id.AsInteger();
    e.resourceId = columns.resource.AsInteger();
    e.start = columns.start.AsDateTime();
    e.finish = columns.finish.AsDateTime();
    // Event type and options are narrowed from the field's integer to int.
    e.eventType = int(columns.type.AsInteger());
    e.options = int(columns.options.AsInteger());
    return e;
}

void ShowError(TovDialogs &dialogs, const std::exception &error)
{
    dialogs.Message(UserErrorText(QString::fromUtf8(error.what())));
}

bool RunOrReload(TovDialogs &dialogs, const std::function<void()> &action,
                 const std::function<void()> &reload)
{
    // Only std::exception is caught; anything else thrown leaves this function unhandled.
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        ShowError(dialogs, error);
    }
    try {
        reload();
    } catch (const std::exception &error) {
        ShowError(dialogs, error);
    }
    return false;
}
int AskSeriesScope(const QString &caption, const QString &question, bool onlyThisOne)
{
    // The buttons' positions count from 1.
    const int pressed = AskButtons(caption, question,
                                   TextByKey(onlyThisOne ? QStringLiteral("seriesscopeonebuttons")
                                                         : QStringLiteral("seriesscopebuttons")));
    // Buttons count from 1: with the three-button set, pressing 2 gives 1 (it and the following);
    // with onlyThisOne only 1 is accepted and gives 0; any other value gives -1.
    return pressed >= 1 && pressed <= (onlyThisOne ? 1 : 3) ? pressed - 1 : -1;
}
} // namespace SchedulingRun
