// The main window's tabs: registering, opening by class name, closing, copying, the tab menu.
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

// --- tabs -------------------------------------------------------------------------------------

int TfTabManager::TabCount() const
{
    return FTabControl->count();
}

TAdvancedForm *TfTabManager::TabForm(int index) const
{
    if (index < 0 || index >= FTabControl->count())
        return nullptr;
    // RegTab stores each tab's form as a QObject pointer in the tab data. Out-of-range indexes
    // return null.
    return static_cast<TAdvancedForm *>(FTabControl->tabData(index).value<QObject *>());
}

int TfTabManager::ActiveTabIndex() const
{
    return FTabControl->currentIndex();
}

TAdvancedForm *TfTabManager::ActiveForm() const
{
    // With no tabs currentIndex is -1, so this returns null.
    return TabForm(ActiveTabIndex());
}

int TfTabManager::TabIndexOfForm(const TAdvancedForm *form) const
{
    for (int i = 0; i < TabCount(); ++i) {
        // Walks from the tab's form down its chain of modal forms, so a pick list opened over a
        // form maps to that form's tab.
        for (TAdvancedForm *f = TabForm(i); f; f = f->AdvModalForm()) {
            if (f == form)
                return i;
        }
    }
    return -1;
}

void TfTabManager::ActivateTabIndex(int index)
{
    if (index < 0 || index >= TabCount())
        return;
    // Setting the current index to itself emits no change signal. TabChanged is called directly so
    // the buttons, the shown form and the title are still updated.
    if (index == FTabControl->currentIndex())
        TabChanged(index);
    else
        FTabControl->setCurrentIndex(index);
}

bool TfTabManager::HasCloseButton(int index) const
{
    // Only the active tab can have a close button, because UpdateTabButtons strips all the others.
    return FTabControl->tabButton(index, QTabBar::RightSide) != nullptr;
}

bool TfTabManager::HasTabListButton() const
{
    // isHidden is used rather than isVisible, so the answer does not depend on whether the window
    // itself is shown.
    return !FTabListButton->isHidden();
}

QString TfTabManager::TabHint(int index) const
{
    TAdvancedForm *form = TabForm(index);
    return form ? form->CaptionChain() : QString();
}

void TfTabManager::RegTab(TAdvancedForm *form)
{
    form->SetTabHost(this);
    form->setParent(FClientArea, Qt::Widget);
    FClientArea->addWidget(form);
    int index = 0;
    {
        // The tab is announced once it knows its form.
        const QSignalBlocker blocker(FTabControl);
        // The caption is shortened to TabCaptionLength (25) characters by StrShorten; the full
        // chain stays available as the tab hint.
        index = FTabControl->addTab(form->windowIcon(),
                                    ovutil::StrShorten(form->windowTitle(), TabCaptionLength));
        FTabControl->setTabData(index, QVariant::fromValue(static_cast<QObject *>(form)));
    }
    // A new tab always becomes the active one.
    ActivateTabIndex(index);
}

TAdvancedForm *TfTabManager::RunFormByClassName(const QString &className, bool necessary)
{
    ShowBusyUntilIdle();
    if (!FSession)
        throw ovnet::OvError(TextByKey(QStringLiteral("err_nosession")));
    TAdvancedForm *form = CreateFormByClassName(className, *FSession);
    form->isNecessary = necessary;
    try {
        // A form whose Init throws is deleted before the exception goes on, so no half-built form
        // is left behind without a tab.
        form->Init();
    } catch (...) {
        delete form;
        throw;
    }
    // Later caption changes of the form rename its tab and refresh the window title.
    form->OnCaptionChanged = [this](TAdvancedForm *sender, const QString &caption) {
        UpdateTabCaption(sender, caption);
    };
    RegTab(form);
    form->show();
    return form;
}

TAdvancedForm *TfTabManager::RunFormSprBySprID(int idSpr, const QString &caption)
{
    ShowBusyUntilIdle();
    // Without a factory from SetSprForms, the generic list form counts as an unregistered class.
    if (!FSprFormFactory)
        throw TFormClassNotFound(QStringLiteral("TfAnyTableFiltered"));
    if (!FSession)
        throw ovnet::OvError(TextByKey(QStringLiteral("err_nosession")));
    TAdvancedForm *form = FSprFormFactory(*FSession, idSpr);
    form->Init();
    form->setWindowTitle(caption);
    form->OnCaptionChanged = [this](TAdvancedForm *sender, const QString &text) {
        UpdateTabCaption(sender, text);
    };
    RegTab(form);
    form->show();
    // The refresh runs only after the form is a tab and shown.
    if (FSprFormRefresh)
        FSprFormRefresh(form);
    return form;
}

// A form shown inside another one (a pick list) names the tab of the form it was opened from.
void TfTabManager::UpdateTabCaption(TAdvancedForm *form, const QString &caption)
{
    TAdvancedForm *inTab = form;
    // Follows the modal callers up to the first form that is in a tab. If none is found, no tab is
    // renamed, but the title is still refreshed.
    while (inTab && TabIndexOfForm(inTab) < 0)
        inTab = inTab->ModalCaller();
    const int index = inTab ? TabIndexOfForm(inTab) : -1;
    if (index >= 0)
        FTabControl->setTabText(index, caption);
    RefreshTitle();
}

void TfTabManager::DeletePageByForm(TAdvancedForm *form)
{
    // Clearing the pointer means later close, copy and drag rules no longer treat any form as the
    // welcome page.
    if (form == AWelcomePage)
        AWelcomePage = nullptr;
    for (int i = 0; i < TabCount(); ++i) {
        if (TabForm(i) != form)
            continue;
        // The close button is detached before removal and deleted later, because it may be the
        // very widget whose click is still running.
        if (QWidget *button = FTabControl->tabButton(i, QTabBar::RightSide)) {
            FTabControl->setTabButton(i, QTabBar::RightSide, nullptr);
            button->deleteLater();
        }
        FTabControl->removeTab(i);
        break;
    }
    // The form leaves the stack. ShowActiveForm then shows the new active form, or the login panel
    // when no tab is left.
    if (FClientArea->indexOf(form) >= 0) {
        FClientArea->removeWidget(form);
        ShowActiveForm();
    }
    // Buttons are rebuilt for whichever tab is active now, and the tab list button hides when
    // fewer than two tabs remain.
    UpdateTabButtons(ActiveTabIndex());
}

void TfTabManager::ShowActiveForm()
{
    TAdvancedForm *form = ActiveForm();
    if (!form) {
        // With no tab, the login panel fills the area.
        FClientArea->setCurrentWidget(FLoginPanel);
        return;
    }
    form->BringToFront();
    form->AfterShow();
}

void TfTabManager::TabChanged(int index)
{
    UpdateTabButtons(index);
    // With index -1 (no tabs) nothing is shown here; DeletePageByForm switches to the login panel
    // itself.
    if (TabForm(index))
        ShowActiveForm();
    RefreshTitle();
}

void TfTabManager::UpdateTabButtons(int index)
{
    for (int i = 0; i < TabCount(); ++i) {
        // All old buttons are removed first, so at most one tab, the given one, ends up with a
        // close button.
        if (QWidget *button = FTabControl->tabButton(i, QTabBar::RightSide)) {
            FTabControl->setTabButton(i, QTabBar::RightSide, nullptr);
            button->deleteLater();
        }
    }
    TAdvancedForm *form = TabForm(index);
    // Neither the welcome page nor a necessary form can be closed, so neither gets the button.
    if (form && form != AWelcomePage && !form->isNecessary) {
        auto *button = new QToolButton(FTabControl);
        button->setObjectName(QStringLiteral("TabCloseButton"));
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        button->setIconSize(QSize(12, 12));
        connect(button, &QToolButton::clicked, this, &TfTabManager::CloseActiveTab);
        FTabControl->setTabButton(index, QTabBar::RightSide, button);
    }
    // The tab list button shows only with two or more tabs.
    FTabListButton->setVisible(TabCount() >= 2);
}

bool TfTabManager::CloseActiveTab()
{
    TAdvancedForm *form = ActiveForm();
    if (!form || form == AWelcomePage || form->isNecessary)
        return false;
    // A form with a sub-form on top steps back to the sub-form instead of closing, so the tab
    // stays and false is returned.
    if (form->CanModalBack) {
        form->SubModalClose();
        return false;
    }
    // The form may refuse to close, which leaves its tab in place; the result tells the caller.
    return form->close();
}

// The welcome page is the first tab: it cannot be dragged, and a tab dropped before it goes back
// behind it once the mouse is released.
void TfTabManager::GuardWelcomeDrag(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int index = FTabControl->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // A press on the welcome tab turns tab moving off so that tab cannot be dragged. A press
        // on any other tab, or outside the tabs, turns moving back on.
        FTabControl->setMovable(index < 0 || !AWelcomePage || TabForm(index) != AWelcomePage);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Deferred to the event loop, so the tab bar finishes its own release handling, which ends
        // the drag, before the order is checked.
        QTimer::singleShot(0, this, &TfTabManager::KeepWelcomeFirst);
    }
}

void TfTabManager::KeepWelcomeFirst()
{
    if (!AWelcomePage)
        return;
    // The loop starts at 1 because a welcome page already first needs no move.
    for (int i = 1; i < TabCount(); ++i) {
        if (TabForm(i) == AWelcomePage) {
            FTabControl->moveTab(i, 0);
            return;
        }
    }
}

void TfTabManager::CloseAllTabs()
{
    // The loop goes backwards because closing a form removes its tab and shifts later indexes,
    // which leaves the indexes not yet visited unchanged.
    for (int i = TabCount() - 1; i >= 0; --i) {
        TAdvancedForm *form = TabForm(i);
        if (form && !form->close()) {
            // A form that refuses still goes: the session is over.
            DeletePageByForm(form);
            form->hide();
            form->deleteLater();
        }
    }
}

void TfTabManager::SelectNextTab(bool forward)
{
    const int count = TabCount();
    if (count == 0)
        return;
    // With 4 tabs and tab 0 active, backwards gives (0 + 3) % 4 = 3, the last tab. Adding count -
    // 1 instead of subtracting 1 keeps the value non-negative.
    const int index = (ActiveTabIndex() + (forward ? 1 : count - 1)) % count;
    ActivateTabIndex(index);
    if (TAdvancedForm *form = ActiveForm())
        form->InnermostForm()->setFocus(Qt::TabFocusReason);
}

void TfTabManager::ShowTabList()
{
    // The menu is local and run with exec, so it is destroyed once the user picks an item or
    // cancels. The checked item marks the active tab.
    QMenu list(this);
    for (int i = 0; i < TabCount(); ++i) {
        QAction *item = list.addAction(FTabControl->tabIcon(i), FTabControl->tabText(i));
        item->setCheckable(true);
        item->setChecked(i == ActiveTabIndex());
        connect(item, &QAction::triggered, this, [this, i] { ActivateTabIndex(i); });
    }
    list.exec(FTabListButton->mapToGlobal(FTabListButton->rect().bottomLeft()));
}

TAdvancedForm *TfTabManager::CopyTabFast()
{
    TAdvancedForm *old = ActiveForm();
    // The welcome page and forms marked unimportant are never copied.
    if (!old || old == AWelcomePage || old->isUnimportant)
        return nullptr;
    try {
        // The copy is a new form of the same class that is not necessary and takes the old form's
        // state. A failure is reported and null returned.
        TAdvancedForm *copy = RunFormByClassName(FormClassName(old), false);
        copy->SetState(old->GetState());
        return copy;
    } catch (const std::exception &error) {
        ReportError(QString::fromStdString(error.what()));
    }
    return nullptr;
}

TAdvancedForm *TfTabManager::CopyTab()
{
    TAdvancedForm *copy = CopyTabFast();
    // The full copy also applies the state it took, which the fast copy leaves undone.
    if (copy)
        copy->ApplyState();
    return copy;
}

bool TfTabManager::PrepareTabPopup(int index)
{
    TAdvancedForm *form = TabForm(index);
    // No menu opens off a tab (index -1) or for the welcome page.
    if (!form || form == AWelcomePage)
        return false;
    FMenuItems.value(QStringLiteral("::backtab"))->setVisible(form->CanModalBack);
    FMenuItems.value(QStringLiteral("::copytab"))->setVisible(!form->isUnimportant);
    FMenuItems.value(QStringLiteral("::copytabfast"))->setVisible(!form->isUnimportant);
    // Opening the menu on a tab also makes that tab active, so the menu's actions, which work on
    // the active tab, act on it.
    ActivateTabIndex(index);
    return true;
}

void TfTabManager::TabContextMenu(const QPoint &pos)
{
    if (PrepareTabPopup(FTabControl->tabAt(pos)))
        FTabPopup->popup(FTabControl->mapToGlobal(pos));
}

void TfTabManager::SetWelcomePage(TAdvancedForm *form)
{
    AWelcomePage = form;
    // The buttons are rebuilt, so the welcome page loses any close button it had.
    UpdateTabButtons(ActiveTabIndex());
}

void TfTabManager::ActivateWelcomePage()
{
    const int index = TabIndexOfForm(AWelcomePage);
    if (AWelcomePage && index >= 0)
        ActivateTabIndex(index);
}

void TfTabManager::OpenFormReported(const QString &className)
{
    try {
        // Errors are shown to the user instead of being thrown out of the key handler.
        RunFormByClassName(className, false);
    } catch (const std::exception &error) {
        ReportError(QString::fromStdString(error.what()));
    }
}
