#include "TWidgetDialogs.h"

#include "AnyDialog.h"
#include "ErrorTexts.h"
#include "ovCommonDialogs.h"
#include "TransparentMessage.h"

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
