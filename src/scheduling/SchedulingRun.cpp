#include "SchedulingRun.h"

#include "baseMainSettings.h"
#include "ErrorTexts.h"
#include "ovMessages.h"
#include "ovQuery.h"

namespace SchedulingRun
{
TovQuery *BoundQuery(QObject *owner, TovMainSettings *settings, const QStringList &sql)
{
    auto *query = new TovQuery(owner);
    if (settings)
        settings->BindQuery(query);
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

void ShowError(const std::exception &error)
{
    TovMessages::ShowMessage(UserErrorText(QString::fromUtf8(error.what())));
}

bool RunOrReload(const std::function<void()> &action, const std::function<void()> &reload)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        ShowError(error);
    }
    try {
        reload();
    } catch (const std::exception &error) {
        ShowError(error);
    }
    return false;
}
} // namespace SchedulingRun
