// The report commands of the main menu.
#include "ReportMenu.h"

#include "dataaccess/HotelResources.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/TovSession.h"
#include "reports/core/TfrxOVComponents.h"
#include "reports/core/TFunctions.h"
#include "reports/core/TMailPDF.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "reports/ReportWindows.h"
#include "reports/TSystemPrintButton.h"
#include "shell/TabManager.h"
#include "shell/uAdvancedForm.h"
#include "text/TextLoading.h"

#include <QMenu>

namespace
{
constexpr int kRightsModule = 1;
}

// Runs once from main after the start-up check succeeds and before any main window exists, so the
// report data components and script functions are in place before the first session's report
// manager is made.
void TReportMenu::RegisterReportComponents()
{
    TfrxOVComponents::RegisterComponents();
    TFunctions::Install();
    TMailPDF::CleanFolder(); // PDFs handed to the mail program in earlier runs
}

// The submenu goes in just before the logout item of the main popup and stays hidden until Rebuild
// finds something the user may run.
TReportMenu::TReportMenu(TfTabManager &window, QObject *parent) : QObject(parent)
{
    FMenu = new QMenu(TextByKey(QStringLiteral("::reportsmenu")), &window);
    FMenu->setObjectName(QStringLiteral("ReportMenu"));
    FMenuAction = window.MainPopup()->insertMenu(window.MenuItem(QStringLiteral("::logout")), FMenu);
    FMenuAction->setVisible(false);
}

// FReport is a child of the data module, so destroying that module deletes the manager and the
// QPointer turns null. A new manager is therefore made only when there is none or the current one
// belongs to another data module.
void TReportMenu::SetSession(TovSession *session)
{
    FHR = session ? session->HR() : nullptr;
    if (FHR && (!FReport || FReport->parent() != FHR)) {
        FReport = new TovReport(*session, FHR); // the data module owns the session's report manager
        InstallReportWindows(*FReport);
        FHR->ovReport = FReport.data();
    }
    // The print button is installed for each non-null session with whatever FReport holds at this
    // point.
    if (session)
        TSystemPrintButton::Install(*session, FReport.data());
    Rebuild();
}

void TReportMenu::Rebuild()
{
    FMenu->clear();
    TovMemTable *reports = FHR ? FHR->UserRightsReports() : nullptr;
    if (!FReport || !reports || !reports->Active()) {
        FMenuAction->setVisible(false);
        return;
    }
    // The filter is lifted so that all rows are walked. Several rows with the same IDREPORT give
    // one menu item, named from the first of them.
    reports->SetFiltered(false);
    QList<qint64> seen;
    for (reports->First(); !reports->Eof(); reports->Next()) {
        const qint64 id = reports->FieldByName(QStringLiteral("IDREPORT")).AsInteger();
        if (seen.contains(id))
            continue;
        seen << id;
        QAction *a = FMenu->addAction(reports->FieldByName(QStringLiteral("NAME")).AsString());
        a->setObjectName(QStringLiteral("report%1").arg(id));
        // FReport is checked again when the item fires, because the data module that owns the
        // manager may be gone by then.
        connect(a, &QAction::triggered, this, [this, id] {
            if (FReport) {
                FReport->CreateNewfrxReport();
                FReport->ShowReport(id, true, false);
            }
        });
    }
    // The designer item needs a rights level of at least 1 for task 17, function 2.
    if (FHR->FunctionAllowed(ReportsTask, DesignerFunction, kRightsModule) >= 1) {
        FMenu->addSeparator();
        QAction *designer = FMenu->addAction(TextByKey(QStringLiteral("::reportdesigner")));
        designer->setObjectName(QStringLiteral("reportdesigner"));
        connect(designer, &QAction::triggered, this, [this] {
            if (FReport && FReport->OpenDesigner)
                FReport->OpenDesigner(*FReport->CreateNewfrxReport());
        });
    }
    // The menu stays hidden when there are no report rows and no designer right.
    FMenuAction->setVisible(!FMenu->isEmpty());
}
