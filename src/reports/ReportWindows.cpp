// The report manager's windows: preview, designer, selection, questions and the save dialog.
#include "ReportWindows.h"

#include "reports/core/TovReport.h"

#include "reports/core/TfrmovReport.h"
#include "reports/engine/ReportDocument.h"
#include "shell/ovCommonDialogs.h"
#include "text/TextLoading.h"
#include "TfReportPreview.h"
#include "TfReportVariables.h"
#include "TfrmReportDesigner.h"
#include "TfSelectReport.h"

#include <QFileDialog>

// Routes every designer request to the manager through a captured pointer, so the manager must
// outlive the designer.
void ConnectDesigner(TfrmReportDesigner &designer, TovReport &manager)
{
    TovReport *self = &manager;
    designer.OnSave = [self](ovrep::ReportDocument &r, bool saveAs) {
        return self->SaveReportEvent(r, saveAs);
    };
    designer.OnOpen = [self](ovrep::ReportDocument &r) { return self->LoadReportEvent(r); };
    designer.OnListTemplates = [self] {
        QStringList names;
        self->GetTemplates(names);
        return names;
    };
    designer.OnLoadTemplate = [self](ovrep::ReportDocument &r, const QString &name) {
        return self->LoadTemplate(r, name);
    };
    // Copies ShowPrepared as it stands now, so InstallReportWindows must set it before any
    // designer is connected.
    designer.OnPreview = self->ShowPrepared;
}

void InstallReportWindows(TovReport &manager)
{
    TovReport *self = &manager;
    // Returns at once, but the preview stays application-modal and deletes itself on close.
    manager.ShowPrepared = [self](ovrep::ReportDocument &report) {
        // Outside a form's tab (the main menu, the designer): a window of its own above the caller.
        auto *preview = new TfReportPreview(report, DialogHostWindow());
        preview->setWindowFlag(Qt::Window);
        preview->setWindowModality(Qt::ApplicationModal);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->OnClickObject = [self](const ovrep::PreparedObject &o) { self->frxReportClickObject(o); };
        preview->Init();
        FitAndCenterOnHostWindow(preview, QSize(1275, 900));
        // The first page is laid out before the window appears, maximized only when the report's
        // preview settings ask for it.
        preview->ShowPage(0);
        report.definition().preview.maximized ? preview->showMaximized() : preview->show();
    };
    manager.AskVariables = [](ovrep::ReportDocument &report) {
        return TfReportVariables::Ask(report, DialogHostWindow());
    };
    manager.OpenDesigner = [self](ovrep::ReportDocument &report) {
        // Lives on the stack; exec blocks until the designer closes, so its handlers cannot
        // outlast this call.
        TfrmReportDesigner designer(report, DialogHostWindow());
        ConnectDesigner(designer, *self);
        designer.exec();
    };
    manager.SelectReport = &TfSelectReport::Select;
    manager.ChooseDirectory = [](const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(DialogHostWindow(), caption, start);
    };
    // The filter starts from the report's Compressed flag. A chosen path sets Compressed from the
    // picked filter and remembers its folder. Cancel returns an empty path, and "reports/sales"
    // becomes "reports/sales.fr3".
    manager.AskSavePath = [self](ovrep::ReportDocument &report) {
        const QString plain = TextByKey(QStringLiteral("repfilterplain"));
        const QString compressed = TextByKey(QStringLiteral("repfiltercompressed"));
        QString chosenFilter = report.Compressed ? compressed : plain;
        const QString path =
            QFileDialog::getSaveFileName(DialogHostWindow(), QString(), self->FfrmReport->SaveFolder,
                                         plain + QStringLiteral(";;") + compressed, &chosenFilter);
        if (!path.isEmpty()) {
            report.Compressed = chosenFilter == compressed;
            self->FfrmReport->SaveFolder = QFileInfo(path).absolutePath();
        }
        return path.isEmpty() || path.endsWith(QLatin1String(".fr3")) ? path : path + QStringLiteral(".fr3");
    };
}
