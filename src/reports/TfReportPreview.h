// The report preview window: a tab tied to the form that ran the report, with the toolbar, status
// bar, zoom box, find, full screen, outline and thumbnails, printing and the PDF, spreadsheet and
// mail exports. Pages show while the report is still being prepared.
#pragma once

#include "shell/uAdvancedTunableForm.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrinter;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QToolBar;
namespace ovrep
{
class ReportDocument;
struct PreparedObject;
struct PreparedPage;
} // namespace ovrep

class TfReportPreview : public TAdvancedTunableForm
{
    Q_OBJECT
public:
    enum TZoomMode { zmDefault, zmPageWidth, zmWholePage };
    static constexpr double MinZoom = 0.25, MaxZoom = 4.0; // what the zoom box and keys may set

    explicit TfReportPreview(ovrep::ReportDocument &report, QWidget *parent = nullptr);
    ~TfReportPreview() override;

    ovrep::ReportDocument &frxReport1;
    QScrollArea *FPreview;
    QToolBar *ToolBar;
    QStatusBar *StatusBar;
    QLabel *Panels[3];
    QComboBox *ZoomCB;
    QLineEdit *PageE;
    QMenu *ExportPopup;
    QMenu *ContextMenu;

    // The toolbar's commands by their names (PrintB, PdfB, MailPDF, CancelB...), nullptr for others.
    QAction *Button(const QString &name) const;
    QStringList ButtonNames() const; // in toolbar order, the zoom box and page box included

    // Shows the window's state after the report was bound: caption, export filters, controls.
    void Init();
    // Runs `prepare` (the report manager's preparation) showing each page as it is laid out.
    // False when it failed or was cancelled; the window stays open either way.
    bool Prepare(const std::function<bool()> &prepare);
    bool Preparing() const { return FPreparing; }
    void CancelPreparation() { FCancelled = true; }

    int PageCount() const;
    int PageIndex() const { return FPage; }
    void ShowPage(int index);
    double Zoom() const { return FZoom; }
    TZoomMode ZoomMode() const { return FZoomMode; }
    void SetZoom(double zoom);
    void SetZoomMode(TZoomMode mode);
    // The zoom box after a choice or Enter: entries 7 and 8 are the modes, others are read as percent.
    void ZoomCBChosen();
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool on);
    // The next object whose text contains `text`, after the last one found; false when none.
    bool Find(const QString &text);
    void SetMessageText(const QString &value, bool isHint);

    // Writes the prepared report; the format follows the extension. False and a message on failure.
    bool ExportTo(const QString &path);
    // Pages saved earlier (.orp) replace the shown ones; false and a message when the file is refused.
    bool OpenPrepared(const QString &path = QString());
    // The prepared report as PDF in the mail folder, handed to the desktop's mail program.
    void MailPDF();
    // The prepared report as PDF to a mail server: asks whom to and the server (kept in the desk's
    // settings, the password only for this run); a failure says why and asks again with all typed.
    // `settingsPath` empty: the desk's settings.ini. True when the letter went.
    bool EmailReport(const QString &settingsPath = QString());
    void Print();
    void PageSetup();

    std::function<void(const ovrep::PreparedObject &)> OnClickObject;
    std::function<void(ovrep::ReportDocument &)> OnDesign; // the designer button; hidden without it

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void buildZoomBox();
    void buildPages();
    void buildStatusBar();
    void buildContextMenu();
    void connectKeys();
    QAction *addButton(const char *name, const QIcon &icon, const QString &hint);
    void updateControls();
    void updatePageInfo();
    void showZoomText();
    void applyZoomMode();
    void exportWithDialog(const QString &suffix);
    void cancelOrClose();
    void fillOutline();
    void fillThumbnails();
    void goToTypedPage();
    bool pageReady(const ovrep::PreparedPage &page, int index);
    const ovrep::PreparedPage *page(int index) const;
    QString scriptText(const char *name) const; // a variable of the report's script, empty when null

    QStackedWidget *FSidePanel;
    QListWidget *FOutline;
    QListWidget *FThumbnails;
    QLabel *FImage;
    std::unique_ptr<QPrinter> FPrinter;
    QList<ovrep::PreparedPage> FSoFar; // pages laid out while the preparation runs
    QStringList FNames;                // toolbar order
    int FPage = 0;
    double FZoom = 1.0;
    TZoomMode FZoomMode = zmDefault;
    bool FPreparing = false;
    bool FCancelled = false;
    bool FFullScreen = false;
    Qt::WindowStates FOldState;
    QString FFindText;
    int FFoundPage = -1, FFoundObject = -1;
    qint64 FLastEvents = 0; // when the preparation last let the window repaint
};
