#pragma once

#include <QString>

class QAction;
class QMainWindow;
class QWidget;
class TAdvancedForm;

// What a form may ask of the window whose tab it lives in. The main window hands itself over when
// it registers a tab, so forms never reach for the window as a global and a test can host them.
class TTabHost
{
public:
    virtual ~TTabHost() = default;

    virtual int TabCount() const = 0;
    virtual TAdvancedForm *TabForm(int index) const = 0;
    virtual TAdvancedForm *ActiveForm() const = 0;
    virtual void ActivateTabIndex(int index) = 0;
    virtual void RegTab(TAdvancedForm *form) = 0;
    virtual void DeletePageByForm(TAdvancedForm *form) = 0;
    // Throws TFormClassNotFound for a class that is not registered.
    virtual TAdvancedForm *RunFormByClassName(const QString &className, bool necessary) = 0;

    // Forwarded events (numbers are QEvent::Type values).
    virtual void AddHook(TAdvancedForm *form, int message) = 0;
    virtual void RemoveHooks(TAdvancedForm *form) = 0;
    virtual int HookCurrentMessage() const = 0;
    virtual void SetHooked() = 0;

    // What the welcome page needs of the window.
    virtual void SetFavoritesContainer(QWidget *container) = 0;
    virtual QAction *MenuItem(const QString &key) const = 0;
    virtual void PostLogout() = 0;

    // Where a form's dock panels dock; none when the host has no such place (they only float).
    virtual QMainWindow *DockSite() const { return nullptr; }
};

// The hourglass until the event loop is idle again: the new form is built and painted by then.
void ShowBusyUntilIdle();
