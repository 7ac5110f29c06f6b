// The preview's commands: initialisation, full screen, find, printing, exports and mail.
#include "TfReportPreview.h"

#include "dataaccess/StartupSettings.h"
#include "dataaccess/TovDialogs.h"
#include "net/OvError.h"
#include "reports/core/TMailPDF.h"
#include "reports/core/TMailSettings.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportExport.h"
#include "reports/TfReportMail.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TWidgetDialogs.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

void TfReportPreview::Init()
{
    // Updates are off while items are added and hidden, so the toolbar repaints once at the end.
    ToolBar->setUpdatesEnabled(false);
    // Every export filter of the engine is an Export item; PDF and XLS are also quick exports.
    ExportPopup->clear();
    for (const ovrep::ReportExport::Filter &filter : ovrep::ReportExport::filters()) {
        QAction *item = ExportPopup->addAction(TextByKey(filter.textKey) + QStringLiteral("..."));
        item->setObjectName(QStringLiteral("Export_") + filter.suffix);
        connect(item, &QAction::triggered, this, [this, filter] { exportWithDialog(filter.suffix); });
    }
    Button(QStringLiteral("DesignerB"))->setVisible(bool(OnDesign));
    // The report's own wishes: fewer commands, another zoom (the window's size is the opener's).
    const ovrep::ReportPreviewOptions &options = frxReport1.definition().preview;
    // An empty list keeps every command. CancelB always stays. PageE and ZoomCB stay too, because
    // Button gives nullptr for them.
    if (!options.buttons.isEmpty())
        for (const QString &name : std::as_const(FNames))
            if (QAction *a = Button(name);
                a && name != QLatin1String("CancelB") && !options.buttons.contains(name))
                a->setVisible(false);
    if (options.zoomPercent > 0)
        SetZoom(options.zoomPercent / 100.0);
    // Only the default caption is replaced, so a title set by the opener is kept.
    if (!frxReport1.definition().name.isEmpty() &&
        windowTitle() == TextByKey(QStringLiteral("::TfReportPreview")))
        setWindowTitle(frxReport1.definition().name);
    updateControls();
    ToolBar->setUpdatesEnabled(true);
}

void TfReportPreview::SetMessageText(const QString &value, bool isHint)
{
    Panels[isHint ? 2 : 1]->setText(value);
    // repaint draws at once, without waiting for the event loop, so the text shows even in the
    // middle of a long task.
    Panels[isHint ? 2 : 1]->repaint();
}

void TfReportPreview::SetFullScreen(bool on)
{
    // A repeated call does nothing, so the saved window state is never overwritten by the
    // full-screen one.
    if (on == FFullScreen)
        return;
    FFullScreen = on;
    QWidget *w = window();
    ToolBar->setVisible(!on);
    StatusBar->setVisible(!on);
    if (on) {
        FOldState = w->windowState();
        w->setWindowState(w->windowState() | Qt::WindowFullScreen);
    } else {
        w->setWindowState(FOldState);
    }
}

bool TfReportPreview::Find(const QString &text)
{
    // An empty text asks the user, with the last search text offered. Cancel or an empty answer
    // returns false.
    QString wanted = text;
    if (wanted.isEmpty()) {
        bool ok = false;
        wanted = QInputDialog::getText(this, TextByKey(QStringLiteral("repfind")),
                                       TextByKey(QStringLiteral("repfindprompt")), QLineEdit::Normal,
                                       FFindText, &ok);
        if (!ok || wanted.isEmpty())
            return false;
    }
    // A new text starts again from the current page; the same text continues after the last object
    // found.
    if (wanted != FFindText)
        FFoundPage = FFoundObject = -1;
    FFindText = wanted;
    // For example, a match at page 2, object 5 makes the next search begin at page 2, object 6.
    // Moving to the next page resets the object index to 0.
    int p = FFoundPage < 0 ? FPage : FFoundPage;
    int o = FFoundPage < 0 ? 0 : FFoundObject + 1;
    for (; p < PageCount(); ++p, o = 0) {
        const auto &objects = page(p)->objects;
        for (; o < objects.size(); ++o) {
            if (objects.at(o).text.contains(wanted, Qt::CaseInsensitive)) {
                FFoundPage = p;
                FFoundObject = o;
                ShowPage(p);
                SetMessageText(QString(), false);
                return true;
            }
        }
    }
    // Nothing was found, so the next search starts again from the current page, and the current
    // page is redrawn.
    FFoundPage = FFoundObject = -1;
    SetMessageText(TextByKey(QStringLiteral("repnotfound")).arg(wanted), false);
    ShowPage(FPage);
    return false;
}

bool TfReportPreview::ExportTo(const QString &path)
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The scope guard restores the cursor both on return and when exportTo throws.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        frxReport1.exportTo(path);
        return true;
    } catch (const ovnet::OvError &e) {
        DialogsFor(this).Message(e.message());
        return false;
    }
}

void TfReportPreview::exportWithDialog(const QString &suffix)
{
    const auto &filters = ovrep::ReportExport::filters();
    const auto filter =
        std::find_if(filters.cbegin(), filters.cend(),
                     [&suffix](const ovrep::ReportExport::Filter &f) { return f.suffix == suffix; });
    if (filter == filters.cend())
        return;
    QString path = QFileDialog::getSaveFileName(this, windowTitle(), QString(), TextByKey(filter->textKey));
    if (path.isEmpty())
        return;
    // The extension is added only when the typed one is not an export format. For example,
    // "report" becomes "report.pdf", and "a.b" with an unknown "b" becomes "a.b.pdf".
    if (!ovrep::ReportExport::knows(QFileInfo(path).suffix()))
        path += u'.' + suffix;
    ExportTo(path);
    setEnabled(true);
}

bool TfReportPreview::OpenPrepared(const QString &path)
{
    const QString file = !path.isEmpty()
                             ? path
                             : QFileDialog::getOpenFileName(this, windowTitle(), QString(),
                                                            TextByKey(QStringLiteral("repfilterorp")));
    if (file.isEmpty())
        return false;
    try {
        frxReport1.openPrepared(file);
    } catch (const ovnet::OvError &e) {
        DialogsFor(this).Message(e.message());
        return false;
    }
    // The pages are no longer the definition's: nothing to design from them.
    OnDesign = nullptr;
    Button(QStringLiteral("DesignerB"))->setVisible(false);
    // The saved pages replace both the partly prepared pages and any search position.
    FSoFar.clear();
    FFoundPage = FFoundObject = -1;
    if (!frxReport1.definition().name.isEmpty())
        setWindowTitle(frxReport1.definition().name);
    fillOutline();
    fillThumbnails();
    ShowPage(0);
    updateControls();
    return true;
}

QString TfReportPreview::scriptText(const char *name) const
{
    // The running script's variable is preferred; without a script the value comes from
    // ScriptVariables. A null value gives an empty string.
    const QVariant v = frxReport1.script() ? frxReport1.script()->variable(QLatin1String(name))
                                           : frxReport1.ScriptVariables.value(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

namespace
{
// Sends on a thread of its own while the window waits (the mail server may take up to its time-out).
QString sendWaiting(QWidget *owner, const TSmtpSettings &settings, const TSmtpMessage &message)
{
    QString error;
    // An empty cancel text shows no cancel button, and the 0 to 0 range shows a busy indicator.
    QProgressDialog wait(TextByKey(QStringLiteral("repmailsending")), QString(), 0, 0, owner);
    wait.setWindowModality(Qt::WindowModal);
    wait.setMinimumDuration(0);
    wait.show();
    // The local loop keeps the window painting while the thread sends. It quits when the thread
    // finishes.
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            TSmtpMail::Send(settings, message);
        } catch (const ovnet::OvError &e) {
            // error is shared by reference. The thread writes it, and it is read only after wait
            // has returned.
            error = e.message();
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // wait joins the finished thread before the unique_ptr destroys it.
    thread->wait();
    return error;
}
} // namespace

bool TfReportPreview::EmailReport(const QString &settingsPath)
{
    // An empty settingsPath means the desk's own settings file.
    const QString ini = settingsPath.isEmpty() ? LocalSettingsPath() : settingsPath;
    TfReportMail dialog(this);
    dialog.SetSettings(TMailSettings::Read(ini));
    TSmtpMessage message;
    // The script variables fill the letter ahead of the dialog. Without a subject, the window
    // title is used.
    message.To = scriptText("SENDMAIL_ADDRESS").split(u',', Qt::SkipEmptyParts);
    message.Subject =
        scriptText("SENDMAIL_SUBJECT").isEmpty() ? windowTitle() : scriptText("SENDMAIL_SUBJECT");
    message.Text = scriptText("SENDMAIL_TEXT");
    dialog.SetMessage(message);
    dialog.adjustSize(); // its real height before it is centred
    // The dialog repeats until the letter goes, the user cancels, or the export fails. The server
    // settings are written before each attempt, so a failed attempt still keeps what was typed.
    for (;;) {
        CenterOnHostWindow(&dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const TSmtpSettings settings = dialog.Settings();
        TMailSettings::Write(ini, settings);
        const QString pdf =
            TMailPDF::FileName(TMailPDF::Folder(), windowTitle(), scriptText("SENDMAIL_FILENAME"));
        if (!ExportTo(pdf))
            return false;
        QFile file(pdf);
        message = dialog.Message();
        message.AttachmentName = QFileInfo(pdf).fileName();
        // A PDF that cannot be read is attached as an empty byte array.
        message.Attachment = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QString error = sendWaiting(this, settings, message);
        if (error.isEmpty()) {
            SetMessageText(
                TextByKey(QStringLiteral("repmailsent")).arg(message.To.join(QStringLiteral(", "))), false);
            return true;
        }
        DialogsFor(this).Message(error); // and the dialog again, with everything as typed
    }
}

void TfReportPreview::MailPDF()
{
    const auto var = [this](const char *name) { return scriptText(name); };
    const QString pdf = TMailPDF::FileName(TMailPDF::Folder(), windowTitle(), var("SENDMAIL_FILENAME"));
    if (!ExportTo(pdf))
        return;
    TMailPDF::TMessage message;
    message.Address = var("SENDMAIL_ADDRESS");
    // Subject and text are passed only when an address is set.
    if (!message.Address.isEmpty()) {
        message.Subject = var("SENDMAIL_SUBJECT");
        message.Text = var("SENDMAIL_TEXT");
    }
    const int result = QFile::exists(pdf) ? TMailPDF::Send(pdf, message) : 11;
    const QString text = TMailPDF::ResultText(result, pdf);
    if (!text.isEmpty())
        DialogsFor(this).Message(text);
    // The file stays: the mail program reads it after the hand-over; the next start clears the folder.
}

void TfReportPreview::Print()
{
    // The printer is created on first use and shared with PageSetup, so page settings carry over
    // to printing.
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(FPrinter.get(), this);
    dialog.setMinMax(1, PageCount());
    dialog.setFromTo(1, PageCount());
    if (dialog.exec() == QDialog::Accepted) {
        int from = FPrinter->fromPage(), to = FPrinter->toPage();
        // A zero fromPage means no range was chosen.
        if (from == 0) { // no range chosen: every page
            from = 1;
            to = PageCount();
        }
        QPainter painter;
        if (painter.begin(FPrinter.get())) {
            // At 1200 dpi this gives about 47.24 dots per millimetre.
            const double dotsPerMm = FPrinter->resolution() / 25.4;
            const QRectF room = FPrinter->pageLayout().paintRectPixels(FPrinter->resolution());
            // The i < PageCount() test limits the range to the pages that exist.
            for (int i = from - 1; i < to && i < PageCount(); ++i) {
                // A new sheet is started between pages only, never before the first.
                if (i > from - 1)
                    FPrinter->newPage();
                const QSizeF size = page(i)->size * dotsPerMm;
                // The page is only shrunk to fit the printable area, never enlarged. For example,
                // a page 210 mm wide is 9921 dots; with a 9449-dot area, fit is about 0.952.
                const double fit =
                    qMin(1.0, qMin(room.width() / size.width(), room.height() / size.height()));
                painter.save();
                painter.scale(fit, fit);
                ovrep::PageRenderer::render(painter, *page(i), dotsPerMm);
                painter.restore();
            }
            painter.end();
        }
    }
    setEnabled(true);
}

void TfReportPreview::PageSetup()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog(FPrinter.get(), this).exec();
}

void TfReportPreview::cancelOrClose()
{
    // Escape and the close button stop a running preparation instead of closing the window.
    if (FPreparing)
        CancelPreparation();
    else
        close();
}

void TfReportPreview::closeEvent(QCloseEvent *event)
{
    // The window cannot go while its report is being prepared: the request stops the preparation.
    if (FPreparing) {
        CancelPreparation();
        // Ignoring the event keeps the window open; the preparation stops at its next check of the
        // cancel flag.
        event->ignore();
        return;
    }
    TAdvancedTunableForm::closeEvent(event);
}
