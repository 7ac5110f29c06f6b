// The report manager's windows: preview, designer, selection, questions and the save dialog.
#include "TovReport.h"

#include "ovCommonDialogs.h"
#include "ReportDocument.h"
#include "TextLoading.h"
#include "TfReportPreview.h"
#include "TfrmovReport.h"
#include "TfrmReportDesigner.h"
#include "TfSelectReport.h"

#include <QFileDialog>
#include <QMessageBox>

void TovReport::InstallDialogs()
{
    ShowPrepared = [this](ovrep::ReportDocument &report) {
        // Outside a form's tab (the main menu, the designer): a window of its own above the caller.
        auto *preview = new TfReportPreview(report, DialogHostWindow());
        preview->setWindowFlag(Qt::Window);
        preview->setWindowModality(Qt::ApplicationModal);
        // Clicks on prepared objects go to the manager's click handler.
        preview->OnClickObject = [this](const ovrep::PreparedObject &o) { frxReportClickObject(o); };
        preview->Init();
        preview->show();
    };
    OpenDesigner = [this](ovrep::ReportDocument &report) {
        // The designer lives on the stack and exec blocks until it closes. No template callbacks
        // or AskSaveChanges are set here, so NewFromTemplate returns at once and closing never
        // asks about unsaved changes.
        TfrmReportDesigner designer(report, DialogHostWindow());
        designer.OnSave = [this](ovrep::ReportDocument &r, bool saveAs) {
            return SaveReportEvent(r, saveAs);
        };
        designer.OnOpen = [this](ovrep::ReportDocument &r) { return LoadReportEvent(r); };
        // A preview from the designer opens in the same window type as any other prepared report.
        designer.OnPreview = ShowPrepared;
        designer.exec();
    };
    SelectReport = &TfSelectReport::Select;
    Confirm = [](const QString &question) {
        return QMessageBox::question(DialogHostWindow(), TextByKey(QStringLiteral("repattention")),
                                     question) == QMessageBox::Yes;
    };
    AskSavePath = [this](ovrep::ReportDocument &report) {
        const QString plain = TextByKey(QStringLiteral("repfilterplain"));
        const QString compressed = TextByKey(QStringLiteral("repfiltercompressed"));
        // The filter is preselected from the report's Compressed flag. After a choice, the flag
        // follows the chosen filter and the folder is remembered for the next save.
        QString chosenFilter = report.Compressed ? compressed : plain;
        const QString path =
            QFileDialog::getSaveFileName(DialogHostWindow(), QString(), FfrmReport->SaveFolder,
                                         plain + QStringLiteral(";;") + compressed, &chosenFilter);
        if (!path.isEmpty()) {
            report.Compressed = chosenFilter == compressed;
            FfrmReport->SaveFolder = QFileInfo(path).absolutePath();
        }
        // The extension is added unless the path already ends in it: "C:/r/sales" becomes
        // "C:/r/sales.fr3". A cancelled dialog returns the empty path unchanged.
        return path.isEmpty() || path.endsWith(QLatin1String(".fr3")) ? path : path + QStringLiteral(".fr3");
    };
}
