// The batch report run, on the same engine and manager as the desk client.
#include "TReportBatch.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/IniFile.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/StartupSettings.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/OvError.h"
#include "net/ServerTrust.h"
#include "net/WireProtocol.h"
#include "reports/core/TMailPDF.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
// The user's identifier, test flag and database name, as the login session reads them.
void readSession(TmHC &hc, TdHR &hr)
{
    // The token obtained at login identifies the user; the rights are loaded after the identifier
    // is known.
    hr.UserID = hc.Transport()
                    .callFunction(ovnet::kQueryService, ovnet::kServiceVersion,
                                  QStringLiteral("GetUserIDByToken"), {hc.Token()})
                    .toLongLong();
    hr.LoadUserRights();
    TovQuery &q = hc.qTmp();
    q.Close();
    q.SetSQLText(QStringLiteral("SELECT NAME, ISTEST FROM HOTEL_SETTINGS"));
    q.Open();
    hr.NameDataBase = q.FieldByName(QStringLiteral("NAME")).AsString();
    // HOTEL_SETTINGS.ISTEST holds 1 for the working database and 0 for a test one.
    hr.IsTestDatabase = !q.IsEmpty() && q.FieldByName(QStringLiteral("ISTEST")).AsInteger() == 0;
}

// Sources are tried in order: identifier, then server file, then local file. main lets exactly one
// through, so the local path is reached only when it is the chosen source.
bool load(TovReport &manager, const TReportBatchOptions &o)
{
    // A fresh report object has to exist before any of the loaders fill FfrxReport.
    manager.CreateNewfrxReport();
    if (o.reportId > 0)
        return manager.LoadReportById(o.reportId);
    if (!o.serverFile.isEmpty())
        return manager.LoadFromfile(o.serverFile);
    manager.FfrxReport->loadFromFile(o.localFile);
    return true;
}
} // namespace

// The prepared report as PDF to the recipients; throws with the mail server's or the export's message.
static void mail(const ovrep::ReportDocument &report, const TReportBatchOptions &o)
{
    // The temporary directory and the PDF inside it are removed when dir goes out of scope, which
    // happens after the attachment has been read into memory and sent.
    QTemporaryDir dir;
    const QString name = TMailPDF::FileName(dir.path(), report.definition().name, QString());
    report.exportTo(name, QStringLiteral("pdf"));
    QFile pdf(name);
    // This catches an export that left no readable file.
    if (!pdf.open(QIODevice::ReadOnly))
        throw ovnet::OvError(TextByKey(QStringLiteral("reperrwrite")) + QStringLiteral(": ") + name);
    TSmtpMessage message;
    message.To = o.mailTo;
    // With no --mail-subject, the report definition's name is used as the subject.
    message.Subject = o.mailSubject.isEmpty() ? report.definition().name : o.mailSubject;
    message.Text = o.mailText;
    message.AttachmentName = QFileInfo(name).fileName();
    message.Attachment = pdf.readAll();
    TSmtpMail::Send(o.smtp, message);
}

// The desk's trust: the servers pinned in its settings, and the fingerprint given on the command
// line for this server. Nothing is asked and nothing is written.
static void trustAsTheDesk(const TReportBatchOptions &o)
{
    if (!o.settingsPath.isEmpty()) {
        const TIniFile ini(o.settingsPath);
        // Every key of the certificates section is a server name. Entries whose text fromText
        // cannot turn into bytes come back empty and are skipped.
        for (const QString &server : ini.ReadSection(ovsettings::kCertificates)) {
            const QByteArray pinned =
                ovnet::ServerTrust::fromText(ini.ReadString(ovsettings::kCertificates, server, QString()));
            if (!pinned.isEmpty())
                ovnet::ServerTrust::pin(server, pinned);
        }
    }
    // The command-line fingerprint is pinned under serverName(host, port), so it applies only to
    // the server being logged into.
    if (!o.fingerprint.isEmpty())
        ovnet::ServerTrust::pin(ovnet::ServerTrust::serverName(o.host, o.port), o.fingerprint);
}

int TReportBatch::Run(const TReportBatchOptions &o, QString &error)
{
    TovLogDialogs dialogs;
    TmHC hc(dialogs);
    hc.SetHost(o.host, o.port);
    hc.SetIdentityPassword(o.identityPassword);
    hc.Transport().setPlainTcp(o.plainTcp);
    // Pins go in before the LOGIN call below, because that call is the first connection the
    // transport makes and it checks the server's certificate against them.
    trustAsTheDesk(o);
    try {
        // LOGIN answers with a session token string, and every later call on hc uses it.
        hc.SetToken(hc.Transport()
                        .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                      {o.login, o.password})
                        .toString());
    } catch (const ovnet::OvError &e) {
        // The prefix is added only when the message lacks it: a message that already begins with
        // the "canntconnect" text is kept as it is, and any other, say "timeout", becomes "<cannot
        // connect> (timeout)".
        const QString why = UserErrorText(e.message()),
                      cannot = TextByKey(QStringLiteral("canntconnect")).trimmed();
        error = why.startsWith(cannot) ? why : cannot + QStringLiteral(" (") + why + u')';
        // A server that offered a certificate during the failed connection leaves its fingerprint
        // here; it is printed in readable form and as text, so it can be passed back with
        // --fingerprint.
        const QByteArray seen = hc.Transport().offeredFingerprint();
        if (!seen.isEmpty()) // what a person compares with the administrator's word before trusting it
            error += u'\n' + TextByKey(QStringLiteral("repclifingerprintseen"))
                                 .arg(ovnet::ServerTrust::readable(seen), ovnet::ServerTrust::toText(seen));
        return 1;
    }
    // An empty token means the server answered but refused the login, which is a different case
    // from a failed connection.
    if (hc.Token().isEmpty()) {
        error = TextByKey(QStringLiteral("serverauthdenial"));
        return 1;
    }
    // Notices gathers the manager's messages and caught errors; it becomes `error` whether the run
    // succeeds or not, and main prints it only on failure.
    QStringList notices;
    // Stays 1 unless loading and preparing both succeed, so a false return from either gives exit
    // code 1.
    int result = 1;
    try {
        TdHR hr(hc.MainSettings());
        readSession(hc, hr);
        // The user identifier has to reach the main settings before the session is built from
        // them.
        hc.MainSettings().UserID = hr.UserID;
        TovSession session(hc.MainSettings(), dialogs, &hr);
        TovReport manager(session);
        // The lambda holds notices by reference, which is sound only because manager is destroyed
        // at the end of this try block, before notices.
        manager.Notice = [&notices](const QString &text) { notices << text; };
        if (load(manager, o)) {
            // Variables are set after loading and before PrepareReport, so they override values
            // stored in the report definition and are in place when it runs.
            for (auto it = o.variables.cbegin(); it != o.variables.cend(); ++it)
                manager.FfrxReport->definition().setVariable(it.key(), it.value());
            if (manager.PrepareReport()) {
                // Output is empty when the report is only mailed, and each destination is handled
                // independently of the other.
                if (!o.output.isEmpty())
                    manager.FfrxReport->exportTo(o.output, o.format);
                if (!o.mailTo.isEmpty())
                    mail(*manager.FfrxReport, o);
                result = 0;
            }
        }
    } catch (const ovnet::OvError &e) {
        // Only OvError is caught here, and its text joins the notices.
        notices << UserErrorText(e.message());
    }
    // Logout is reached both after success and after a caught OvError.
    hc.Logout();
    error = notices.join(u'\n');
    return result;
}
