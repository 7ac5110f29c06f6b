// The report manager of a login session: finds a report's file by identifier in the user's report
// table, fetches it once per run from the server's file service into a per-user cache folder and a
// memory cache, prepares it with the system variables, and sends files saved in the designer back.
#pragma once

#include <functional>
#include <memory>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <vector>

class TfrmovReport;
class TovMemTable;
class TovSession;
namespace ovnet
{
class WireClient;
}
namespace ovrep
{
class ReportDocument;
struct PreparedObject;
} // namespace ovrep

// A file of the server's report folder as the selection window lists it.
struct TServerFile {
    QString name;
    QDateTime changed; // invalid when the server does not say
};

class TovReport : public QObject
{
    Q_OBJECT
public:
    // The manager of the session: its connection, user, report table and ways of telling the user.
    explicit TovReport(TovSession &session, QObject *owner = nullptr);
    ~TovReport() override;

    // What the session gives, replaceable by tests: the user's report table and the file service's
    // client; the cache is per user.
    void SetSession(TovMemTable *reports, ovnet::WireClient *fileClient, qint64 idUser, bool isTestDatabase,
                    const QString &nameDatabase);

    TfrmovReport *FfrmReport;
    QHash<QString, QByteArray> slCashe; // file name -> bytes, for the life of the object
    TovMemTable *FReportsDataSet = nullptr;
    ovnet::WireClient *FkbmFileclient = nullptr;
    ovrep::ReportDocument *FfrxReport = nullptr;
    QString ReportsLocalPath;
    QString ReportsServerPath = QStringLiteral("Reports\\");
    QString ReportsTemplateServerPath = QStringLiteral("Reports\\");
    QString ReportsTemplateLocalPath;

    ovrep::ReportDocument *CreateNewfrxReport();
    void ShowReport(qint64 AId, bool preview, bool isDesign);
    // The first half of ShowReport: the report's file into the current report (notices on failure).
    bool LoadReportById(qint64 AId, bool isDesign = false);
    void ShowReportByNAme(const QString &AReportNAme, const QString &aFileName, bool isDesign, bool preview);
    bool LoadFromfile(const QString &aFileName);
    bool LoadReport(ovrep::ReportDocument &AReport, const QString &AFilename);
    bool SaveReportEvent(ovrep::ReportDocument &Report, bool SaveAs);
    bool LoadReportEvent(ovrep::ReportDocument &Report);
    void GetTemplates(QStringList &List);
    // True when the template was loaded; a missing one is told in the notice window.
    bool LoadTemplate(ovrep::ReportDocument &Report, const QString &TemplateName);
    void frxReportClickObject(const ovrep::PreparedObject &object);
    void ClearCashe() { slCashe.clear(); }
    // Prepares the current report; a failure is shown (naming object and line) and gives false.
    bool PrepareReport();
    bool PrepareReport(ovrep::ReportDocument &report);
    // The report's questions asked (AskVariables); true when there is no one to ask.
    bool Answered(ovrep::ReportDocument &report);

    // Where the manager reaches the user: notices and questions go to the session's dialogs; the
    // windows are the desk's (InstallReportWindows) and stay empty in a batch run.
    std::function<void(const QString &text)> Notice;                 // the notice window
    std::function<void(ovrep::ReportDocument &report)> ShowPrepared; // the preview
    // The report's own questions (its period...) before preparing; false when the user cancelled.
    std::function<bool(ovrep::ReportDocument &report)> AskVariables;
    std::function<void(ovrep::ReportDocument &report)> OpenDesigner;   // modal designer
    std::function<QString(ovrep::ReportDocument &report)> AskSavePath; // "" when cancelled
    // The selection window: 1 with a chosen name, 6 with a chosen local file, anything else: cancelled.
    // The report files of the server with when each changed; 1: `chosen` names one of them, 6: the user
    // went for a local file, its path in `chosen` (empty when he cancelled the file dialog).
    std::function<int(const QList<TServerFile> &files, QString &chosen)> SelectReport;
    QList<TServerFile> ListServerFilesDated(const QString &mask);
    std::function<bool(const QString &question)> Confirm;
    // A report script's SELECTDIRECTORY; empty: nobody to ask, the script gets "".
    std::function<QString(const QString &caption, const QString &start)> ChooseDirectory;

    int FetchCount = 0; // files fetched from the server in this run

private:
    static bool IsBareFileName(const QString &name);
    bool Fetch(const QString &serverPath, const QString &localPath);
    bool Upload(const QString &localPath);
    QStringList ListServerFiles(const QString &mask);
    bool LoadCached(ovrep::ReportDocument &report, const QString &name, const QString &serverFolder,
                    const QString &localFolder, const QString &missingKey);
    void ApplySystemVariables(ovrep::ReportDocument &report) const;
    bool FindReport(qint64 AId, QString *fileName);
    void Designer(ovrep::ReportDocument &report);

    TovSession &FSession;
    std::vector<std::unique_ptr<ovrep::ReportDocument>> FReports;
    qint64 FIdUser = 0;
    bool FIsTestDatabase = false;
    QString FNameDatabase;
};
