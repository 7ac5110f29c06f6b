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

TSchedulerEvent EventOfRow(const TovDataSet &rows)
{
    TSchedulerEvent e;
    e.id = rows.FieldByName(QStringLiteral("ID")).AsInteger();
    e.resourceId = rows.FieldByName(QStringLiteral("IDRESOURCE")).AsInteger();
    e.start = rows.FieldByName(QStringLiteral("DATESTART")).AsDateTime();
    e.finish = rows.FieldByName(QStringLiteral("DATEEND")).AsDateTime();
    e.eventType = int(rows.FieldByName(QStringLiteral("EVENTTYPE")).AsInteger());
    e.options = int(rows.FieldByName(QStringLiteral("OPTIONS")).AsInteger());
    return e;
}

void ShowError(TovDialogs &dialogs, const std::exception &error)
{
    dialogs.Message(UserErrorText(QString::fromUtf8(error.what())));
}

bool RunOrReload(TovDialogs &dialogs, const std::function<void()> &action,
                 const std::function<void()> &reload)
{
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
    return pressed >= 1 && pressed <= (onlyThisOne ? 1 : 3) ? pressed - 1 : -1;
}
} // namespace SchedulingRun
