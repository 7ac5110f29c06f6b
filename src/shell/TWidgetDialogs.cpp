/*
 * Implements the desk's dialogs by passing each call to the shared dialog functions, and chooses
 * which dialogs a given widget should use.
 */
#include "TWidgetDialogs.h"

#include "AnyDialog.h"
#include "dataaccess/TovSession.h"
#include "ovCommonDialogs.h"
#include "text/ErrorTexts.h"
#include "TransparentMessage.h"
#include "uAdvancedForm.h"

void TWidgetDialogs::Message(const QString &text)
{
    ShowMessage(UserErrorText(text));
}

void TWidgetDialogs::Notice(const QString &text, bool autoHide)
{
    ShowNotice(text, autoHide);
}

bool TWidgetDialogs::AskYesNo(const QString &caption, const QString &text)
{
    return ::AskYesNo(caption, text) == 1; // 1 is "yes"
}

void TWidgetDialogs::TextList(const QString &caption, const QStringList &lines)
{
    ShowTextList(lines, caption);
}

TovDialogs &DialogsFor(const QObject *object)
{
    // Walks up the parent chain to the nearest TAdvancedForm that has a session and uses its
    // dialogs; otherwise it uses the one shared desk instance.
    for (const QObject *o = object; o; o = o->parent())
        if (auto *form = qobject_cast<const TAdvancedForm *>(o); form && form->Session())
            return form->Session()->Dialogs();
    static TWidgetDialogs desk; // holds nothing: the same boxes any window would show
    return desk;
}
