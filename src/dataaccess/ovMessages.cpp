/*
 * Calls the installed callbacks when set; otherwise writes unquoted to the Qt warning log, with a
 * text list joined one entry per line.
 */
#include "ovMessages.h"

#include <QDebug>

std::function<void(const QString &)> TovMessages::MessageBox;
std::function<void(const QString &, const QStringList &)> TovMessages::TextList;

void TovMessages::ShowMessage(const QString &text)
{
    if (MessageBox)
        MessageBox(text);
    else
        qWarning().noquote() << text;
}

void TovMessages::ShowTextList(const QString &caption, const QStringList &lines)
{
    if (TextList)
        TextList(caption, lines);
    else
        qWarning().noquote() << caption << lines.join(QLatin1Char('\n'));
}
