// The grid's export and copy commands, with the file dialog and the progress of a long export.
#include "ovDbGrid.h"

#include "shell/TWidgetDialogs.h"
#include "text/TextLoading.h"
#include "TovGridExport.h"
#include "TovGridModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

// Creates the copy and export actions on the grid itself with WidgetWithChildrenShortcut, so their
// keys work while focus is in either band. The same actions then go onto the end of the corner
// menu after a separator, so FIndicatorMenu must already be built when this runs.
void TovDBGrid::buildExportActions()
{
    auto *copy = new QAction(TextByKey(QStringLiteral("gridcopy")), this);
    copy->setObjectName(QStringLiteral("actGridCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &TovDBGrid::CopySelection);
    addAction(copy);
    auto *exportAll = new QAction(TextByKey(QStringLiteral("gridexport")), this);
    exportAll->setObjectName(QStringLiteral("actGridExport"));
    exportAll->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    exportAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(exportAll, &QAction::triggered, this, [this] { ExportWithDialog(); });
    addAction(exportAll);
    FIndicatorMenu->addSeparator();
    FIndicatorMenu->addAction(exportAll);
    FIndicatorMenu->addAction(copy);
}

void TovDBGrid::CopySelection()
{
    // With no model or no rows the clipboard is left untouched.
    if (GridModel() && GridModel()->rowCount() > 0)
        QApplication::clipboard()->setMimeData(TovGridExport::SelectionMime(*this));
}

bool TovDBGrid::ExportWithDialog(const QString &fileName)
{
    // Without a grid model nothing is exported and the result is false.
    if (!GridModel())
        return false;
    QString path = fileName;
    // A file name passed by the caller is used exactly as given, with no suffix check.
    if (path.isEmpty()) {
        QString chosen;
        path =
            QFileDialog::getSaveFileName(this, TextByKey(QStringLiteral("gridexport")), QString(),
                                         TextByKey(QStringLiteral("repfilterxlsx")) + QStringLiteral(";;") +
                                             TextByKey(QStringLiteral("gridfiltercsv")),
                                         &chosen);
        if (path.isEmpty())
            return false;
        // The suffix is compared case-insensitively. For example, "report" with the CSV filter
        // chosen becomes "report.csv", "report.txt" with the XLSX filter becomes
        // "report.txt.xlsx", and "Data.CSV" stays as it is.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("csv"))
            path +=
                chosen.contains(QLatin1String("*.csv")) ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    }
    // `rows` stays default-constructed unless the form returns a marked-row filter and the user
    // answers yes. When the form's function returns an empty filter, no question is asked.
    TovGridExport::RowFilter rows;
    if (ExportMarkedRows)
        if (auto marked = ExportMarkedRows();
            marked && DialogsFor(this).AskYesNo(TextByKey(QStringLiteral("gridexport")),
                                                TextByKey(QStringLiteral("gridexportmarked"))))
            rows = marked;
    // A long export shows how far it is and may be stopped; nothing is left of a stopped one.
    QProgressDialog progress(TextByKey(QStringLiteral("gridexporting")),
                             TextByKey(QStringLiteral("gridcancel")), 0, GridModel()->rowCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog is window-modal and appears only once the export has run for 500 ms, so short
    // exports show no dialog.
    progress.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The callback resets the maximum to the export's own total on each call. It returns false
    // once Cancel is pressed, which is the signal Export gets to stop.
    const bool ok = TovGridExport::Export(*this, path, &error, rows, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    // The wait cursor is restored and the progress dialog closed before any error message is
    // shown.
    QApplication::restoreOverrideCursor();
    progress.close();
    // A failure without an error text shows no message.
    if (!ok && !error.isEmpty())
        DialogsFor(this).Message(error + QStringLiteral(": ") + path);
    return ok;
}
