// The batch report run, on the same engine and manager as the desk client.
#include "TReportBatch.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/OvError.h"
#include "net/WireProtocol.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "text/TextLoading.h"

namespace
{
// The user's identifier, test flag and database name, as the login session reads them.
void readSession(TmHC &hc, TdHR &hr)
{
    hr.UserID = hc.Transport()
                    .callFunction(ovnet::kQueryService, ovnet::kServiceVersion,
                                  QStringLiteral("GetUserIDByToken"), {hc.Token()})
                    .toLongLong();
    hr.LoadUserRights();
}

bool load(TovReport &manager, const TReportBatchOptions &o)
{
    manager.CreateNewfrxReport();
    if (o.reportId > 0)
        return manager.LoadReportById(o.reportId);
    if (!o.serverFile.isEmpty())
        return manager.LoadFromfile(o.serverFile);
    manager.FfrxReport->loadFromFile(o.localFile);
    return true;
}
} // namespace

int TReportBatch::Run(const TReportBatchOptions &o, QString &error)
{
    TovLogDialogs dialogs;
    TmHC hc(dialogs);
    hc.SetHost(o.host, o.port);
    hc.SetIdentityPassword(o.identityPassword);
    try {
        hc.SetToken(hc.Transport()
                        .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                      {o.login, o.password})
                        .toString());
    } catch (const ovnet::OvError &e) {
        error = TextByKey(QStringLiteral("canntconnect")) + QStringLiteral(" (") + e.message() + u')';
        return 1;
    }
    if (hc.Token().isEmpty()) {
        error = TextByKey(QStringLiteral("serverauthdenial"));
        return 1;
    }
    QStringList notices;
    int result = 1;
    try {
        TdHR hr(hc.MainSettings());
        readSession(hc, hr);
        hc.MainSettings().UserID = hr.UserID;
        TovSession session(hc.MainSettings(), dialogs, &hr);
        TovReport manager(session);
        manager.Notice = [&notices](const QString &text) { notices << text; };
        if (load(manager, o)) {
            for (auto it = o.variables.cbegin(); it != o.variables.cend(); ++it)
                manager.FfrxReport->definition().setVariable(it.key(), it.value());
            if (manager.PrepareReport()) {
                if (o.format == QLatin1String("xlsx"))
                    manager.FfrxReport->exportXlsx(o.output);
                else
                    manager.FfrxReport->exportPdf(o.output);
                result = 0;
            }
        }
    } catch (const ovnet::OvError &e) {
        notices << e.message();
    }
    hc.Logout();
    error = notices.join(u'\n');
    return result;
}
