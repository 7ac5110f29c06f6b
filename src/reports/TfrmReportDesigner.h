// The report designer: the band tree, the page with its objects, an inspector of the selected
// object's, band's or page's properties, the queries with their SQL and parameters, the script,
// undo and redo, a preview, and open and save through the report manager or local files.
#pragma once

#include "reports/engine/ReportDefinition.h"

#include <functional>
#include <QDialog>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;
class TReportDesignCanvas;
namespace ovrep
{
class ReportDocument;
}

class TfrmReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportDesigner(ovrep::ReportDocument &report, QWidget *parent = nullptr);

    // The manager's save (with "save as") and open commands; without them local files are used.
    std::function<bool(ovrep::ReportDocument &, bool saveAs)> OnSave;
    std::function<bool(ovrep::ReportDocument &)> OnOpen;
    // The manager's templates: their names, and one loaded into a report (false when it failed).
    std::function<QStringList()> OnListTemplates;
    std::function<bool(ovrep::ReportDocument &, const QString &name)> OnLoadTemplate;
    // Asks which template to start from; "" when none is chosen.
    std::function<QString(const QStringList &names)> AskTemplate;
    // Shows a prepared copy of the report; a failure is shown and the designer keeps its report.
    std::function<void(ovrep::ReportDocument &)> OnPreview;
    // Asked before unsaved changes would be lost: 0 save, 1 discard, anything else stay.
    std::function<int()> AskSaveChanges;

    TReportDesignCanvas *Canvas() const { return FCanvas; }
    QTreeWidget *Tree() const { return FTree; }
    QTableWidget *Inspector() const { return FInspector; }
    QPlainTextEdit *ScriptEditor() const { return FScript; }
    QPlainTextEdit *SqlEditor() const { return FSql; }

    void Undo();
    void Redo();
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    void AddObject(ovrep::ObjectKind kind);
    void AddBand(ovrep::BandKind kind);
    void AddQuery();
    void DeleteSelected();
    bool Save(bool saveAs);
    void Open();
    // A new report made from a template of the server: a copy, without the template's file name.
    void NewFromTemplate();
    bool HasUnsavedChanges();
    // Closing (the close box, Esc) asks first when something is unsaved.
    void reject() override;
    // Prepares a copy; false (and the message shown) when it fails.
    bool Preview(QString *error = nullptr);
    // The inspector's edit of one property of the selection (object, band, or page without one).
    void SetProperty(const QString &name, const QString &value);

private:
    ovrep::ReportPage &Page();
    void Snapshot();
    void DropSnapshotIfUnchanged();
    void Reload();
    void RefreshTree();
    void RefreshInspector();
    void LoadQuery(int index);
    void StoreEditors();
    QWidget *CreateQueriesPage();
    void CreateActions(class QToolBar *bar);
    void MarkSaved();
    bool MayDiscardChanges();

    ovrep::ReportDocument &FReport;
    std::vector<ovrep::ReportDefinition> FUndo, FRedo;
    TReportDesignCanvas *FCanvas;
    QTreeWidget *FTree;
    QTableWidget *FInspector;
    QListWidget *FQueries = nullptr;
    QPlainTextEdit *FSql = nullptr;
    QTableWidget *FParams = nullptr;
    QPlainTextEdit *FScript;
    QByteArray FSavedText; // the report as last loaded or saved
    int FQuery = -1;
    bool FFilling = false;
};
