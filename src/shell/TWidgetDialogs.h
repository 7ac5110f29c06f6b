#pragma once

#include "dataaccess/TovDialogs.h"

class QObject;

// The desk's way of telling the user things: the message box (with the error texts translated),
// the fading notice, the yes/no dialog and the text-list window, centred on the main window.
class TWidgetDialogs : public TovDialogs
{
public:
    void Message(const QString &text) override;
    void Notice(const QString &text, bool autoHide) override;
    bool AskYesNo(const QString &caption, const QString &text) override;
    void TextList(const QString &caption, const QStringList &lines) override;
};

// The dialogs a widget tells the user through: those of the session of the form it lies on, else
// the desk's own (a window outside any login, such as the preview of a local file).
TovDialogs &DialogsFor(const QObject *object);
