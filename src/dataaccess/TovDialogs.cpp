/*
 * Answers every dialog request by writing it to the Qt message log, at warning level except for
 * notices, which go out at info level.
 */
#include "TovDialogs.h"

#include <QDebug>

void TovLogDialogs::Message(const QString &text)
{
    qWarning().noquote() << text;
}

// autoHide is ignored, because a log line has nothing to hide.
void TovLogDialogs::Notice(const QString &text, bool)
{
    qInfo().noquote() << text;
}

bool TovLogDialogs::AskYesNo(const QString &caption, const QString &text)
{
    qWarning().noquote() << caption << text;
    return false;
}

void TovLogDialogs::TextList(const QString &caption, const QStringList &lines)
{
    qWarning().noquote() << caption << lines.join(QLatin1Char('\n'));
}
