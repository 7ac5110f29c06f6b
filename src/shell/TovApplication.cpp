#include "TovApplication.h"

#include "ErrorTexts.h"
#include "net/WireError.h"
#include "ovCommonDialogs.h"
#include "text/TextLoading.h"

#include <QMessageBox>
#include <QPointer>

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

bool TovApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportUncaught(escapedMessage());
        return false;
    }
}
