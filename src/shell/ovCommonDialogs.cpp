/*
 * Shared helpers for the program's dialogs: choosing the host window, centring on it, a text-list
 * window, file filter conversion, an open dialog, message boxes and error reports. The host
 * override and the application title are function-local statics; the setters write them and the
 * getters fall back when they are empty. ReportException gets its message from the exception being
 * handled, through std::current_exception, and so it must be called inside a catch block.
 */
#include "ovCommonDialogs.h"

#include "csOpenDialog.h"
#include "net/WireError.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace
{

// A QPointer, so once the override window is destroyed the host falls back to the main tabbed
// window or the active window.
QPointer<QWidget> &HostOverride()
{
    static QPointer<QWidget> host;
    return host;
}

// Rethrows the exception being handled to read its message by type. A WireError is caught first so
// that its own message is used, and anything unknown gives a table text. With no current exception
// the result is an empty string.
QString CurrentErrorMessage()
{
    try {
        if (std::current_exception())
            std::rethrow_exception(std::current_exception());
    } catch (const ovnet::WireError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return TextByKey(QStringLiteral("errunknownlower"));
    }
    return QString();
}

} // namespace

void SetDialogHostWindow(QWidget *window)
{
    HostOverride() = window;
}

QWidget *DialogHostWindow()
{
    if (HostOverride())
        return HostOverride();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Matches by class name string; the first such top-level widget is used.
        if (w->inherits("TfTabManager"))
            return w;
    }
    return QApplication::activeWindow();
}

namespace
{
QScreen *hostScreen(QWidget *host)
{
    QScreen *screen = host ? host->screen() : nullptr;
    // With no host, or a host without a screen, the primary screen is used; with no screen at all,
    // the free area below stays invalid.
    return screen ? screen : QGuiApplication::primaryScreen();
}
} // namespace

void CenterOnHostWindow(QWidget *window)
{
    QWidget *host = DialogHostWindow();
    QScreen *screen = hostScreen(host);
    const QRect free = screen ? screen->availableGeometry() : QRect();
    // The host's frame is used only when the host is visible and is not the window being placed;
    // otherwise the screen's free area is used.
    QRect area = host && host != window && host->isVisible() ? host->frameGeometry() : free;
    if (!area.isValid())
        return;
    // An area centred at (500,400) and a 200x100 window give a top-left corner of (400,350).
    QRect placed(area.center() - QPoint(window->width() / 2, window->height() / 2), window->size());
    if (free.isValid()) { // a host partly off screen must not push its dialogs off too
        // The right and bottom edges are clamped first and the left and top last, so a window
        // larger than the free area ends up aligned to its top-left corner.
        placed.moveRight(qMin(placed.right(), free.right()));
        placed.moveBottom(qMin(placed.bottom(), free.bottom()));
        placed.moveLeft(qMax(placed.left(), free.left()));
        placed.moveTop(qMax(placed.top(), free.top()));
    }
    window->move(placed.topLeft());
}

void FitAndCenterOnHostWindow(QWidget *window, const QSize &preferred)
{
    QSize size = preferred;
    if (QScreen *screen = hostScreen(DialogHostWindow()))
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    window->resize(size);
    CenterOnHostWindow(window);
}

void ShowTextList(const QStringList &lines, const QString &caption)
{
    QDialog dialog(DialogHostWindow());
    dialog.setWindowTitle(caption);
    auto *memo = new QPlainTextEdit(&dialog);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(lines.join(u'\n'));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    dialog.resize(600, 400);
    dialog.exec();
}

QString ToolkitFileFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // The pieces are taken in name and pattern pairs, and an odd last piece is dropped. For
    // example, "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}

QString SelectFileToOpen(const QString &initialFolder, const QString &filter)
{
    TcsOpenDialog dialog(DialogHostWindow());
    // A missing or nonexistent folder leaves the dialog in its default directory.
    if (!initialFolder.isEmpty() && QDir(initialFolder).exists())
        dialog.setDirectory(initialFolder);
    dialog.setNameFilter(ToolkitFileFilter(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

namespace
{
QString &applicationTitle()
{
    static QString title;
    return title;
}
} // namespace

void SetApplicationTitle(const QString &title)
{
    applicationTitle() = title;
}

QString ApplicationTitle()
{
    // When no title is set, the toolkit's application name is used.
    return applicationTitle().isEmpty() ? QGuiApplication::applicationName() : applicationTitle();
}

void ShowMessage(const QString &text)
{
    QMessageBox::information(DialogHostWindow(), ApplicationTitle(), text);
}

QString ExceptionReportText(const QString &className, const QString &operationName, const QString &extraText,
                            const QString &errorMessage)
{
    // The lines are the banner, the class, the operation, the optional extra text and then the
    // prefixed message, joined with newlines.
    QStringList lines{TextByKey(QStringLiteral("errbanner")), className, operationName};
    if (!extraText.isEmpty())
        lines << extraText;
    lines << TextByKey(QStringLiteral("errmessageprefix")) + UserErrorText(errorMessage);
    return lines.join(u'\n');
}

void ReportException(const QString &className, const QString &operationName, const QString &extraText,
                     bool show)
{
    // It returns before looking at the exception, so a silent call does no work at all.
    if (!show)
        return;
    QMessageBox::critical(DialogHostWindow(), ApplicationTitle(),
                          ExceptionReportText(className, operationName, extraText, CurrentErrorMessage()));
}
