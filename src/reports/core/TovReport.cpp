// The report manager: report files from the server, the memory cache, the system variables.
#include "TovReport.h"

#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/OvError.h"
#include "net/WireClient.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportError.h"
#include "text/TextLoading.h"
#include "TfrmovReport.h"
#include "TfrxOVQuery.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{
// Category under which the session's system variables are filed in each report.
const QString kCategory = QStringLiteral(" Hotel_variables");
// Upload block size: a 20000-byte file goes up as 8192, 8192 and 3616 bytes, the last one flagged
// as final.
constexpr int kBlockSize = 8192;
} // namespace

TovReport::TovReport(TovSession &session, QObject *owner)
    : QObject(owner), FfrmReport(new TfrmovReport), FSession(session)
{
    // The holder has no Qt parent; this manager deletes it in its destructor.
    FfrmReport->setParent(nullptr);
    // The default notice and yes/no question go through the session's dialogs; both are plain
    // members and can be replaced.
    Notice = [&session](const QString &text) { session.Dialogs().Notice(text, true); };
    Confirm = [&session](const QString &question) {
        return session.Dialogs().AskYesNo(TextByKey(QStringLiteral("repattention")), question);
    };
    // Without hotel resources there is no reports table, the database counts as not a test one and
    // its name is empty.
    const TdHR *hr = session.HR();
    SetSession(hr ? hr->UserRightsReports() : nullptr, &session.Client(), session.UserID(),
               hr && hr->IsTestDatabase, hr ? hr->NameDataBase : QString());
}

TovReport::~TovReport()
{
    delete FfrmReport;
}

// Rebinds the manager to a user: the local cache folder depends on the user id, and the memory
// cache, keyed by file name alone, is cleared.
void TovReport::SetSession(TovMemTable *reports, ovnet::WireClient *fileClient, qint64 idUser,
                           bool isTestDatabase, const QString &nameDatabase)
{
    FReportsDataSet = reports;
    FkbmFileclient = fileClient;
    FIdUser = idUser;
    FIsTestDatabase = isTestDatabase;
    FNameDatabase = nameDatabase;
    // The program's folder is read-only here: each user gets a cache folder of his own.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // For user 42 this is <cache location>/user42/Reports/; templates share the same folder.
    ReportsLocalPath = base + QStringLiteral("/user%1/Reports/").arg(idUser);
    ReportsTemplateLocalPath = ReportsLocalPath;
    ClearCashe();
}

// Written on each load, new document and prepare, so a prepared report carries the values of the
// current session.
void TovReport::ApplySystemVariables(ovrep::ReportDocument &report) const
{
    ovrep::ReportDefinition &d = report.definition();
    d.setVariable(QStringLiteral("IdUser"), FIdUser, kCategory);
    d.setVariable(QStringLiteral("IsTestDatabase"), FIsTestDatabase, kCategory);
    d.setVariable(QStringLiteral("NAMEDatabase"), FNameDatabase, kCategory);
}

ovrep::ReportDocument *TovReport::CreateNewfrxReport()
{
    // Every document made here stays owned by FReports until the manager goes; only the newest
    // becomes the current one.
    FReports.push_back(std::make_unique<ovrep::ReportDocument>());
    FfrxReport = FReports.back().get();
    FfrxReport->definition().variables.clear();
    ApplySystemVariables(*FfrxReport);
    // The five mail variables start as empty strings in the document's script variables.
    for (const char *name :
         {"SENDMAIL_ADDRESS", "SENDMAIL_FILENAME", "SENDMAIL_SUBJECT", "SENDMAIL_TEXT", "SENDMAIL_FROM"})
        FfrxReport->ScriptVariables.insert(QLatin1String(name), QString());
    return FfrxReport;
}

// Accepts "a.fr3" but rejects "sub/a.fr3", "..\a.fr3", "C:a.fr3" and the empty name.
bool TovReport::IsBareFileName(const QString &name)
{
    // A name from the server must not lead out of the cache folder.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(u':');
}

// Blocks are read from the running offset until the server's total is reached or an empty block
// comes; QSaveFile replaces the local file only on commit, so a network error drops the partial
// copy and keeps the old one.
bool TovReport::Fetch(const QString &serverPath, const QString &localPath)
{
    if (!FkbmFileclient)
        return false;
    try {
        QSaveFile file(localPath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        qint64 offset = 0, total = 0;
        do {
            const QByteArray block = FkbmFileclient->fileGetBlock(serverPath, offset, &total);
            if (block.isEmpty())
                break;
            file.write(block);
            offset += block.size();
        } while (offset < total);
        // Counted before the commit, so a download whose commit fails is still counted.
        ++FetchCount;
        return file.commit();
    } catch (const ovnet::OvError &) {
        return false;
    }
}

// Reads the whole file and sends it in kBlockSize pieces; an empty file still makes one call with
// an empty block flagged as final, since 0 >= 0.
bool TovReport::Upload(const QString &localPath)
{
    QFile file(localPath);
    if (!FkbmFileclient || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The server name keeps only the file name; the local folder is dropped.
    const QString target = ReportsServerPath + QFileInfo(localPath).fileName();
    try {
        qint64 offset = 0;
        do {
            const QByteArray block = bytes.mid(offset, kBlockSize);
            FkbmFileclient->filePutBlock(target, offset, block, offset + block.size() >= bytes.size());
            offset += block.size();
        } while (offset < bytes.size());
        return true;
    } catch (const ovnet::OvError &e) {
        // A network error is shown and gives false; a file that cannot be opened gives false
        // without a notice.
        Notice(e.message());
        return false;
    }
}

QList<TServerFile> TovReport::ListServerFilesDated(const QString &mask)
{
    QList<TServerFile> files;
    if (!FkbmFileclient)
        return files;
    // A network error gives an empty list without a notice.
    try {
        QList<QDateTime> changed;
        const QStringList names = FkbmFileclient->fileList(mask, &changed);
        // Server names may use backslashes; they become slashes so QFileInfo yields the bare name.
        // A missing change time becomes an invalid QDateTime.
        for (qsizetype i = 0; i < names.size(); ++i)
            files.append({QFileInfo(QString(names[i]).replace(u'\\', u'/')).fileName(), changed.value(i)});
    } catch (const ovnet::OvError &) {
    }
    return files;
}

QStringList TovReport::ListServerFiles(const QString &mask)
{
    QStringList names;
    if (!FkbmFileclient)
        return names;
    try {
        for (const QString &name : FkbmFileclient->fileList(mask))
            names << QFileInfo(QString(name).replace(u'\\', u'/')).fileName();
    } catch (const ovnet::OvError &) {
    }
    return names;
}

// Serves a report or template from the memory cache, keyed by bare file name whatever folder it
// came from; on a miss it downloads into the local folder, reads the copy into the cache and loads
// the document from the cached bytes.
bool TovReport::LoadCached(ovrep::ReportDocument &report, const QString &name, const QString &serverFolder,
                           const QString &localFolder, const QString &missingKey)
{
    const QString missing = TextByKey(missingKey) + QStringLiteral(": ") + localFolder + name;
    // Unsafe names are refused before any path is built from them.
    if (!IsBareFileName(name)) {
        Notice(missing);
        return false;
    }
    try {
        if (!slCashe.contains(name)) {
            QDir().mkpath(localFolder);
            QFile file(localFolder + name);
            // The copy is opened only after Fetch has committed it, so it reads the fresh
            // download.
            if (!Fetch(serverFolder + name, localFolder + name) || !file.open(QIODevice::ReadOnly)) {
                Notice(missing);
                return false;
            }
            slCashe.insert(name, file.readAll());
        }
        // Parse errors are shown and give false; the cached bytes stay for the next attempt.
        report.load(slCashe.value(name));
    } catch (const ovrep::ReportError &e) {
        Notice(e.message());
        return false;
    }
    report.FileName = name;
    // Applied after loading so the session's values replace those saved in the file.
    ApplySystemVariables(report);
    return true;
}

bool TovReport::LoadReport(ovrep::ReportDocument &AReport, const QString &AFilename)
{
    // " a.fr3 " is looked up as "a.fr3"; an empty name gives false without a notice.
    const QString name = AFilename.trimmed();
    if (name.isEmpty())
        return false;
    return LoadCached(AReport, name, ReportsServerPath, ReportsLocalPath, QStringLiteral("repfilenotfound"));
}

bool TovReport::LoadFromfile(const QString &aFileName)
{
    if (!FfrxReport)
        CreateNewfrxReport();
    // Cleared first, so a failed load leaves the current document empty rather than holding the
    // previous report.
    FfrxReport->clear();
    return LoadReport(*FfrxReport, aFileName);
}

bool TovReport::LoadTemplate(ovrep::ReportDocument &Report, const QString &TemplateName)
{
    if (TemplateName.trimmed().isEmpty())
        return false;
    // Only the last path part is used: "x/t.fr3" is looked up as "t.fr3" in the template folders.
    return LoadCached(Report, QFileInfo(TemplateName).fileName(), ReportsTemplateServerPath,
                      ReportsTemplateLocalPath, QStringLiteral("reptemplatenotfound"));
}

void TovReport::GetTemplates(QStringList &List)
{
    List = ListServerFiles(ReportsTemplateServerPath + QStringLiteral("*.*"));
}

bool TovReport::PrepareReport()
{
    // Needs a current document: call a load or CreateNewfrxReport first.
    return PrepareReport(*FfrxReport);
}

// Both handlers are replaced on every call and capture this manager, which must outlive the
// preparation; only cancellation and network errors are caught, other exceptions reach the caller.
bool TovReport::PrepareReport(ovrep::ReportDocument &report)
{
    // Whatever brought the report in (the server, a local file, the designer), it sees the session.
    ApplySystemVariables(report);
    // The report's queries go to this manager's session, whoever made the document.
    report.OnQueryCreated = [this](ovrep::ReportQuery &query) {
        if (auto *ov = dynamic_cast<TfrxOVQuery *>(&query))
            ov->SetSession(&FSession);
    };
    report.OnScriptCreated = [this](ovrep::ReportScript &script) {
        script.ChooseDirectory = ChooseDirectory;
    };
    try {
        report.prepare();
        return true;
    } catch (const ovrep::ReportCancelled &) {
        return false; // the user asked for it: nothing to tell
    } catch (const ovnet::OvError &e) {
        Notice(e.message());
        return false;
    }
}

void TovReport::Designer(ovrep::ReportDocument &report)
{
    // Without a designer callback the call does nothing.
    if (!OpenDesigner)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    OpenDesigner(report);
}

// Requires a reports table. If the current row is not the wanted id, the table is refiltered to
// that id and moved to its first row; an inactive or empty table reads as id 0, so the search
// fails.
bool TovReport::FindReport(qint64 AId, QString *fileName)
{
    TovMemTable &t = *FReportsDataSet;
    const auto current = [&t] {
        return t.Active() && !t.IsEmpty() ? t.FieldByName(QStringLiteral("IDREPORT")).AsInteger() : qint64(0);
    };
    if (t.Active() && current() != AId) {
        t.SetFiltered(false);
        t.SetFilter(QStringLiteral("IDREPORT = %1").arg(AId));
        t.SetFiltered(true);
        t.First();
    }
    if (current() != AId)
        return false;
    *fileName = t.FieldByName(QStringLiteral("FILENAME")).AsString();
    return true;
}

// At design time the load result is ignored, so the designer opens on an empty document named
// after a missing file; otherwise a failed load adds this notice to the one LoadCached already
// gave.
bool TovReport::LoadReportById(qint64 AId, bool isDesign)
{
    if (AId <= 0 || !FReportsDataSet)
        return false;
    const QString key = QStringLiteral("ovReportNotFindReportDefinition");
    QString fileName;
    if (!FindReport(AId, &fileName)) {
        Notice(TextByKey(QStringLiteral("ovReportNotFindReportDescription")) +
               QStringLiteral(" (Id = %1)").arg(AId));
        return false;
    }
    if (!FfrxReport)
        CreateNewfrxReport();
    if (isDesign) {
        FfrxReport->clear();
        LoadFromfile(fileName);
        FfrxReport->FileName = fileName;
        return true;
    }
    if (LoadFromfile(fileName))
        return true;
    Notice(TextByKey(key) + QStringLiteral(" (Id = %1)").arg(AId));
    return false;
}

void TovReport::ShowReport(qint64 AId, bool preview, bool isDesign)
{
    Q_UNUSED(preview);
    if (!LoadReportById(AId, isDesign))
        return;
    // Each step runs only if the one before succeeded: answers, then prepare, then show.
    if (isDesign)
        Designer(*FfrxReport);
    else if (Answered(*FfrxReport) && PrepareReport() && ShowPrepared)
        ShowPrepared(*FfrxReport);
}

// With no question callback the report runs without asking.
bool TovReport::Answered(ovrep::ReportDocument &report)
{
    return !AskVariables || AskVariables(report);
}

void TovReport::ShowReportByNAme(const QString &AReportNAme, const QString &aFileName, bool isDesign,
                                 bool preview)
{
    Q_UNUSED(AReportNAme);
    Q_UNUSED(preview);
    if (!FfrxReport)
        CreateNewfrxReport();
    FfrxReport->clear();
    // Design mode opens the designer even when the file could not be loaded.
    if (isDesign) {
        LoadFromfile(aFileName);
        FfrxReport->FileName = aFileName;
        Designer(*FfrxReport);
    } else if (LoadFromfile(aFileName)) {
        FfrxReport->FileName = aFileName;
        if (Answered(*FfrxReport) && PrepareReport() && ShowPrepared)
            ShowPrepared(*FfrxReport);
    } else {
        Notice(TextByKey(QStringLiteral("ovReportNotFindReportDescription")) + QStringLiteral(" (") +
               aFileName + u')');
    }
}

// A new or Save As report takes its path from AskSavePath; otherwise a bare name goes into the
// local cache folder, "a.fr3" becoming ReportsLocalPath + "a.fr3", and a path is used as it is.
// The saved file is uploaded under its bare name.
bool TovReport::SaveReportEvent(ovrep::ReportDocument &Report, bool SaveAs)
{
    QString target;
    if (SaveAs || Report.FileName.isEmpty()) {
        target = AskSavePath ? AskSavePath(Report) : QString();
        if (target.isEmpty())
            return false; // cancelled: nothing is saved or sent
        Report.FileName = target;
    } else {
        target = QFileInfo(Report.FileName).fileName() == Report.FileName ? ReportsLocalPath + Report.FileName
                                                                          : Report.FileName;
    }
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        Report.saveToFile(target);
    } catch (const ovrep::ReportError &e) {
        Notice(e.message());
        return false;
    }
    if (QFile::exists(target))
        Upload(target);
    // The result is true only when the name was already in the memory cache, whose entry then gets
    // the saved text, so a later load uses the new version.
    if (!slCashe.contains(Report.FileName))
        return false;
    slCashe.insert(Report.FileName, Report.save());
    return true;
}

// The callback gets the dated template list; result 1 loads the chosen name from the server,
// result 6 takes a local file, and anything else loads nothing.
bool TovReport::LoadReportEvent(ovrep::ReportDocument &Report)
{
    if (!SelectReport)
        return false;
    QString chosen;
    const int result =
        SelectReport(ListServerFilesDated(ReportsTemplateServerPath + QStringLiteral("*.*")), chosen);
    if (result == 1)
        return LoadReport(Report, chosen);
    if (result != 6 || chosen.isEmpty()) // the file dialog cancelled: nothing to send
        return false;
    const QString question = TextByKey(QStringLiteral("repcopyfile")) + u' ' + chosen + u'\r' + u' ' +
                             TextByKey(QStringLiteral("repwillcopy"));
    // A local file is used only after the user agrees and if it still exists.
    if (!Confirm || !Confirm(question) || !QFile::exists(chosen))
        return false;
    // The document is loaded from the local file whether or not the upload succeeded.
    Upload(chosen);
    try {
        Report.loadFromFile(chosen);
    } catch (const ovrep::ReportError &e) {
        Notice(e.message());
        return false;
    }
    return true;
}

void TovReport::frxReportClickObject(const ovrep::PreparedObject &object)
{
    // Clicking a prepared object whose source has a tag shows that tag in a session message.
    if (object.source && !object.source->tag.isEmpty())
        FSession.Dialogs().Message(object.source->tag);
}
