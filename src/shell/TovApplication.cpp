#include "TovApplication.h"

#include "dataaccess/TovRowWindow.h"

#include <optional>

#include "net/WireError.h"
#include "ovCommonDialogs.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace
{
std::function<void(const QString &)> &reporter()
{
    static std::function<void(const QString &)> slot;
    return slot;
}

QString escapedMessage()
{
    try {
        throw;
    } catch (const ovnet::WireError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}
} // namespace

TovApplication::TovApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TovApplication::SetUncaughtReporter(std::function<void(const QString &)> value)
{
    reporter() = std::move(value);
}

// One box at a time: an error repeated by every repaint must not stack windows.
void TovApplication::ReportUncaught(const QString &errorMessage)
{
    const QString text = TextByKey(QStringLiteral("err_uncaught"))
                             .arg(errorMessage.isEmpty() ? TextByKey(QStringLiteral("err_unknown"))
                                                         : UserErrorText(errorMessage));
    qWarning("%s", qPrintable(text));
    if (reporter()) {
        reporter()(text);
        return;
    }
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    QMessageBox::critical(DialogHostWindow(), ApplicationTitle(), text);
    showing = false;
}

// The toolkit's file dialog opens too narrow for its date column; the first time each is shown it
// gets room (within the screen) and its columns are fitted.
static void widenFileDialog(QObject *receiver)
{
    auto *dialog = qobject_cast<QFileDialog *>(receiver);
    if (!dialog || dialog->property("ovWidened").toBool())
        return;
    dialog->setProperty("ovWidened", true);
    QSize size = dialog->size().expandedTo(QSize(900, 540));
    if (const QScreen *screen = dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog->resize(size);
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
        list->header()->resizeSection(0, qMax(250, size.width() - 600)); // names get the room left
    if (auto *split = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        split->setSizes({170, size.width() - 170}); // the places' names in full
    CenterOnHostWindow(dialog);
}

// A dialog at least as wide as its title (with room for the frame's buttons), so that no message box
// shows its caption cut. Done before the box lays itself out for showing.
static void fitTitle(QObject *receiver)
{
    auto *dialog = qobject_cast<QDialog *>(receiver);
    if (!dialog || !dialog->isWindow() || dialog->windowTitle().isEmpty() ||
        dialog->property("ovTitleFitted").toBool())
        return;
    dialog->setProperty("ovTitleFitted", true);
    QFont bold = dialog->font();
    bold.setBold(true);
    int needed = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 140;
    if (const QScreen *screen = dialog->screen())
        needed = qMin(needed, screen->availableGeometry().width() * 9 / 10);
    if (dialog->width() >= needed)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        // The box sizes itself from its text: the text is given the room.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            label->setMinimumWidth(qMax(label->minimumWidth(), needed - 90));
        return;
    }
    dialog->resize(needed, dialog->height());
}

bool TovApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        widenFileDialog(receiver);
        fitTitle(receiver);
    }
    // No paint waits for the server: a request's wait repaints, inside a paint that breaks the widget.
    std::optional<TovRowWindow::PaintScope> painting;
    if (event->type() == QEvent::Paint)
        painting.emplace();
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUncaught(escapedMessage());
        return false;
    }
}
