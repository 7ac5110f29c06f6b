#pragma once

#include <functional>
#include <QStringList>

// How the data layer shows a message without depending on widgets: the shell installs the
// message box and the text-list window at start-up; until then messages go to the log.
class TovMessages
{
public:
    static std::function<void(const QString &text)> MessageBox;
    static std::function<void(const QString &caption, const QStringList &lines)> TextList;

    static void ShowMessage(const QString &text);
    static void ShowTextList(const QString &caption, const QStringList &lines);
};
