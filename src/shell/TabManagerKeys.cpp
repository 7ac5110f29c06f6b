// The keys the main window intercepts for the whole program and the events it forwards to forms.
#include "TabManager.h"

#include "advTextLoading.h"
#include "csOpenDialog.h"
#include "dataaccess/ovDateUtils.h"
#include "dataaccess/ovStrUtils.h"
#include "dataaccess/ovSysUtils.h"
#include "GlyphLoading.h"
#include "LoginPanel.h"
#include "MultilineImageComboBox.h"
#include "ovCommonDialogs.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "uAdvancedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidgetAction>

// --- keys and forwarding --------------------------------------------------------------------------

bool TfTabManager::eventFilter(QObject *watched, QEvent *event)
{
    // Tab tooltips are answered here with the form's caption chain, so the tab bar's own tooltip
    // handling never sees them.
    if (watched == FTabControl && event->type() == QEvent::ToolTip)
        return ShowTabHint(event);
    // Every other event of the tab bar is also checked for a press or release that could move the
    // welcome tab, and then goes on to the checks below.
    if (watched == FTabControl)
        GuardWelcomeDrag(event);
    // Keys of other windows (dialogs, menus) are theirs.
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    // Only key presses can be intercepted; any other event, and any key the window does not claim,
    // goes straight to the hooked forms.
    if (event->type() == QEvent::KeyPress) {
        const TKeyAction action = InterceptKey(static_cast<QKeyEvent *>(event));
        if (action == TKeyAction::Consumed)
            return true;
        // The tab switching keys are forwarded too, so a form hooked on key presses still sees
        // them. The forwarding result is ignored because the key is eaten either way.
        if (action == TKeyAction::ConsumedAndForward) {
            ForwardEvent(watched, event);
            return true;
        }
    }
    // The result is whether a hooked form marked the event handled; false lets Qt deliver it as
    // usual.
    return ForwardEvent(watched, event);
}

TfTabManager::TKeyAction TfTabManager::InterceptKey(QKeyEvent *event)
{
    // Other modifier bits, such as the keypad flag, are masked off so that the exact comparisons
    // below still match.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    // Ctrl+Shift+Alt+F9 opens the form of this class by name, and a failure is reported instead of
    // leaving the event filter.
    if (key == Qt::Key_F9 && mods == (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) {
        OpenFormReported(QStringLiteral("TfHotelSecret"));
        return TKeyAction::Consumed;
    }
    // Ctrl+F4 is eaten even with no tabs, so it never reaches a form. CloseActiveTab itself
    // refuses to close the welcome page and necessary forms.
    if (key == Qt::Key_F4 && mods == Qt::ControlModifier) {
        if (TabCount() > 0)
            CloseActiveTab();
        return TKeyAction::Consumed;
    }
    // The context menu key opens the main menu under the menu picture, as a click on the picture
    // would.
    if (key == Qt::Key_Menu && mods == Qt::NoModifier) {
        FMainPopup->popup(FMenuImage->mapToGlobal(FMenuImage->rect().bottomLeft()));
        return TKeyAction::Consumed;
    }
    // Ctrl+Tab steps to the next tab and wraps from the last tab to the first.
    if (key == Qt::Key_Tab && mods == Qt::ControlModifier) {
        SelectNextTab(true);
        return TKeyAction::ConsumedAndForward;
    }
    // With Shift held Qt may report Tab as Backtab, so both key codes mean backwards.
    if ((key == Qt::Key_Backtab || key == Qt::Key_Tab) && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        SelectNextTab(false);
        return TKeyAction::ConsumedAndForward;
    }
    return TKeyAction::None;
}

namespace
{
// What tells one key press from the next even when both live at the same address.
QByteArray EventSignature(const QEvent *event)
{
    // A Ctrl+Tab press gives its type, key code, modifiers, timestamp and text joined with colons.
    // Any other event type gives only its type number.
    QByteArray sig = QByteArray::number(int(event->type()));
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        sig += ':' + QByteArray::number(key->key()) + ':' + QByteArray::number(int(key->modifiers())) + ':' +
               QByteArray::number(key->timestamp()) + ':' + key->text().toUtf8();
    }
    return sig;
}
} // namespace

bool TfTabManager::ForwardEvent(QObject *watched, QEvent *event)
{
    // With no hooks there is nothing to forward, so nothing is consumed.
    if (FHooks.isEmpty())
        return false;
    TAdvancedForm *active = ActiveForm();
    // The form on top of the tab is the one the user sees and types to.
    TAdvancedForm *form = active ? active->InnermostForm() : nullptr;
    const int message = int(event->type());
    const auto hooked = [form, message](const THook &hook) {
        return hook.form == form && hook.message == message;
    };
    // Only the innermost form of the active tab is served, and only when it hooked this very event
    // type. Hooks of forms in other tabs stay idle.
    if (!form || std::none_of(FHooks.cbegin(), FHooks.cend(), hooked))
        return false;
    // An unhandled key travels up the parent chain and passes this filter again.
    auto *receiver = qobject_cast<QWidget *>(watched);
    auto *previous = qobject_cast<QWidget *>(FForwardedReceiver.data());
    const QByteArray signature = EventSignature(event);
    // The same event reaching an ancestor of the widget it was last forwarded at is the bubbling
    // copy. Skipping it keeps a form from handling one key press twice, and the signature check
    // stops a new event at a reused address from being mistaken for it.
    if (event == FForwardedEvent && signature == FForwardedSignature && receiver && previous &&
        receiver != previous && receiver->isAncestorOf(previous))
        return false;
    FForwardedEvent = event;
    FForwardedSignature = signature;
    FForwardedReceiver = watched;

    bool consumed = false;
    // Iterating a copy keeps the loop valid when HookEvent calls AddHook or RemoveHooks.
    const QList<THook> hooks = FHooks; // a form may unhook while it handles the event
    for (const THook &hook : hooks) {
        if (!hooked(hook) || !form)
            continue;
        // A form that hooked the same type twice is called twice. During each call
        // HookCurrentMessage tells it which hook fired, and SetHooked marks the event consumed.
        FHookCurrentMessage = hook.message;
        isHooked = false;
        form->HookEvent(event);
        consumed = consumed || isHooked;
    }
    // Reset so that HookCurrentMessage reads 0 outside forwarding.
    FHookCurrentMessage = 0;
    return consumed;
}

void TfTabManager::AddHook(TAdvancedForm *form, int message)
{
    // Duplicates are kept, and each one adds a call per forwarded event.
    FHooks.append({form, message});
}

void TfTabManager::RemoveHooks(TAdvancedForm *form)
{
    // Hooks whose form was destroyed are dropped as well, because their QPointer has turned null.
    FHooks.removeIf([form](const THook &hook) { return hook.form == form || hook.form.isNull(); });
}

bool TfTabManager::ShowTabHint(QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    // Off a tab the index is -1, TabHint gives an empty text and the tooltip is hidden.
    const int index = FTabControl->tabAt(help->pos());
    const QString hint = TabHint(index);
    if (hint.isEmpty())
        QToolTip::hideText();
    else if (hint != QToolTip::text())
        QToolTip::showText(help->globalPos(), hint, FTabControl, FTabControl->tabRect(index));
    // The tooltip event is consumed even when the tip is hidden, so the tab bar never shows a tip
    // of its own.
    return true;
}
