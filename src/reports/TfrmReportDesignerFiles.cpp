// The designer's queries page, open, save and preview.
#include "TfrmReportDesigner.h"

#include "dataaccess/TovDialogs.h"
#include "net/OvError.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportFile.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TWidgetDialogs.h"
#include "text/TextLoading.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

// Shows the query at index in the SQL editor and the parameter grid. An index out of range, such
// as -1, clears and disables the SQL editor and empties the grid, but FQuery still takes that
// index, so StoreEditors later writes nothing back to any query.
void TfrmReportDesigner::LoadQuery(int index)
{
    FQuery = index;
    // FFilling stays true only while the editors are being filled from the definition and is
    // cleared at the end, so other members can tell this fill from a user's edit.
    FFilling = true;
    const auto &queries = FReport.definition().queries;
    const bool valid = index >= 0 && index < queries.size();
    // The statement is kept as a list of lines. StoreEditors splits the text on '\n' again, so the
    // lines survive the round trip.
    FSql->setPlainText(valid ? queries.at(index).sql.join(u'\n') : QString());
    FSql->setEnabled(valid);
    FParams->setRowCount(0);
    if (valid) {
        const auto &params = queries.at(index).params;
        // With two parameters the grid gets three rows. StoreEditors drops any row without a name,
        // so the free row only becomes a parameter once a name is typed into it.
        FParams->setRowCount(int(params.size()) + 1); // a free row adds a parameter
        for (int r = 0; r < params.size(); ++r) {
            FParams->setItem(r, 0, new QTableWidgetItem(params.at(r).name));
            FParams->setItem(r, 1, new QTableWidgetItem(params.at(r).dataType));
            FParams->setItem(r, 2, new QTableWidgetItem(params.at(r).expression));
        }
        FQueries->setCurrentRow(index);
    }
    FFilling = false;
}

// The editors' texts into the definition (before a snapshot, a save or a preview).
void TfrmReportDesigner::StoreEditors()
{
    // The script is stored every time, even when no query is selected.
    ovrep::ReportDefinition &d = FReport.definition();
    d.script = FScript->toPlainText();
    if (FQuery < 0 || FQuery >= d.queries.size())
        return;
    ovrep::ReportQueryDef &q = d.queries[FQuery];
    // An empty editor gives a list holding one empty line, not an empty list.
    q.sql = FSql->toPlainText().split(u'\n');
    QList<ovrep::ReportParamItem> params;
    // The parameter list is rebuilt from the whole grid, and grid row order becomes parameter
    // order.
    for (int r = 0; r < FParams->rowCount(); ++r) {
        const auto text = [this, r](int c) {
            return FParams->item(r, c) ? FParams->item(r, c)->text().trimmed() : QString();
        };
        // A row whose name is blank is dropped. This covers the free row, and clearing a name
        // deletes that parameter.
        if (text(0).isEmpty())
            continue;
        ovrep::ReportParamItem item;
        item.name = text(0);
        // For example, the row "id", "", "x" becomes name id, type String, expression x.
        item.dataType = text(1).isEmpty() ? QStringLiteral("String") : text(1);
        item.expression = text(2);
        params.append(item);
    }
    q.params = params;
}

bool TfrmReportDesigner::Save(bool saveAs)
{
    // Editors go into the definition first so the written report holds the latest SQL, parameters
    // and script.
    StoreEditors();
    // With a manager, its result decides the outcome, and the saved state is recorded only when it
    // reports success.
    if (OnSave) {
        if (!OnSave(FReport, saveAs))
            return false;
        MarkSaved();
        return true;
    }
    QString path = FReport.FileName;
    // A local save asks for a path on "save as" or when the report has no file name yet.
    // Cancelling gives an empty path and returns false.
    if (saveAs || path.isEmpty())
        path = QFileDialog::getSaveFileName(this, windowTitle(), path,
                                            ToolkitFileFilter(TextByKey(QStringLiteral("repfilter"))));
    if (path.isEmpty())
        return false;
    try {
        // FileName and the saved state change only if saveToFile returns. On OvError the message
        // is shown and the file name stays as it was.
        FReport.saveToFile(path);
        FReport.FileName = path;
        MarkSaved();
        return true;
    } catch (const ovnet::OvError &e) {
        DialogsFor(this).Message(e.message());
        return false;
    }
}

void TfrmReportDesigner::NewFromTemplate()
{
    // Nothing happens unless both template callbacks are set. MayDiscardChanges may also save
    // first, or stop here if the user chooses to stay.
    if (!OnListTemplates || !OnLoadTemplate || !MayDiscardChanges())
        return;
    const QStringList names = OnListTemplates();
    if (names.isEmpty()) {
        DialogsFor(this).Message(TextByKey(QStringLiteral("repdnotemplates")));
        return;
    }
    // Without AskTemplate, Qt's item dialog offers the names as a fixed list with the first one
    // preselected.
    const QString chosen =
        AskTemplate ? AskTemplate(names)
                    : QInputDialog::getItem(this, TextByKey(QStringLiteral("repdnewfromtemplate")),
                                            TextByKey(QStringLiteral("::reporttemplates")), names, 0, false);
    if (chosen.isEmpty())
        return;
    // The template loads into a separate document, so a failed load leaves the open report
    // untouched.
    ovrep::ReportDocument made;
    if (!OnLoadTemplate(made, chosen))
        return; // the manager has said why
    FReport.setDefinition(made.definition());
    FReport.FileName.clear(); // a new report: saving asks where
    // The undo and redo stacks hold definitions of the previous report, so they are emptied.
    FUndo.clear();
    FRedo.clear();
    Reload();
    // This runs after Reload because MarkSaved first copies the editors' texts into the
    // definition. The template then counts as unchanged until it is edited.
    MarkSaved();
}

void TfrmReportDesigner::Open()
{
    if (!MayDiscardChanges())
        return;
    if (OnOpen) {
        // When the manager's open fails, the report, stacks and saved state all stay as they were.
        if (OnOpen(FReport)) {
            FUndo.clear();
            FRedo.clear();
            Reload();
            MarkSaved();
        }
        return;
    }
    const QString path = SelectFileToOpen(QString(), TextByKey(QStringLiteral("repfilter")));
    if (path.isEmpty())
        return;
    try {
        ovrep::ReportDocument loaded;
        loaded.loadFromFile(path); // a damaged file leaves the open report as it is
        FReport.setDefinition(loaded.definition());
        FReport.FileName = path;
        FUndo.clear();
        FRedo.clear();
        Reload();
        MarkSaved();
    } catch (const ovnet::OvError &e) {
        DialogsFor(this).Message(e.message());
    }
}

bool TfrmReportDesigner::Preview(QString *error)
{
    // A private copy is prepared so that preparing never changes the designed report. Script
    // variables are copied separately from the definition.
    StoreEditors();
    ovrep::ReportDocument copy;
    copy.setDefinition(FReport.definition());
    copy.ScriptVariables = FReport.ScriptVariables;
    try {
        copy.prepare();
    } catch (const ovnet::OvError &e) {
        // With an error pointer the caller gets the message and no dialog is shown.
        if (error)
            *error = e.message();
        else
            DialogsFor(this).Message(e.message());
        return false;
    }
    // When OnPreview is not set, a successful prepare still returns true without showing anything.
    if (OnPreview)
        OnPreview(copy);
    return true;
}

void TfrmReportDesigner::MarkSaved()
{
    StoreEditors();
    // The saved state is the serialized file text. HasUnsavedChanges compares a fresh
    // serialization with it, so editing a report back to its saved form counts as unchanged.
    FSavedText = ovrep::ReportFile::write(FReport.definition());
}

bool TfrmReportDesigner::HasUnsavedChanges()
{
    StoreEditors();
    return ovrep::ReportFile::write(FReport.definition()) != FSavedText;
}

bool TfrmReportDesigner::MayDiscardChanges()
{
    // With no AskSaveChanges set, unsaved changes are discarded without asking.
    if (!HasUnsavedChanges() || !AskSaveChanges)
        return true;
    switch (AskSaveChanges()) {
    case 0:
        // A cancelled or failed save returns false, so the caller keeps the report open.
        return Save(false);
    case 1:
        return true;
    default:
        return false;
    }
}

void TfrmReportDesigner::reject()
{
    if (MayDiscardChanges())
        QDialog::reject();
}
