#pragma once

#include "FormRegistry.h"
#include "TabHost.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;
class QAction;
class QKeyEvent;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class TAdvancedForm;
class TfLoginPanel;
class TovDialogs;
class TovLiveUpdates;
class TovSession;
class TMultilineImageComboBox;

// The program's only top-level window: a top panel with the main menu picture and the tab strip,
// and below it every tab's form stacked over the login panel.
class TfTabManager : public QWidget, public TTabHost
{
    Q_OBJECT

public:
    static constexpr int TopPanelHeight = 42;
    static constexpr int MenuImageWidth = 35;
    static constexpr int TabHeight = 39;
    static constexpr int TabCaptionLength = 25;
    static constexpr int ClockInterval = 60000;

    // The entity list form of a reference book, made for a session; refreshing it once it is a tab.
    using TSprFormFactory = std::function<TAdvancedForm *(TovSession &session, int idSpr)>;
    using TSprFormRefresh = std::function<void(TAdvancedForm *)>;

    // Errors of user actions go to the dialogs (the desk's own; a test passes its recorder).
    explicit TfTabManager(TovDialogs &dialogs, QWidget *parent = nullptr);
    ~TfTabManager() override;

    TovDialogs &Dialogs() const { return FDialogs; }
    // Shows an error of a user action in the user's words.
    void ReportError(const QString &text);
    // The logged-in user's session: forms opened from now on work in it. None before login and
    // after logout, when no form can be opened.
    void SetSession(TovSession *session) { FSession = session; }
    TovSession *Session() const { return FSession; }
    // Decides whether the window may close while a user is logged in (end-of-session check).
    void SetCloseQuery(const std::function<bool()> &closeQuery) { FCloseQuery = closeQuery; }
    void SetSprForms(const TSprFormFactory &factory, const TSprFormRefresh &refresh);

    // Tabs.
    QTabBar *TabControl() const { return FTabControl; }
    int TabCount() const override;
    TAdvancedForm *TabForm(int index) const override;
    int ActiveTabIndex() const;
    TAdvancedForm *ActiveForm() const override;
    // The tab whose form or one of its sub-forms is the given form; -1 when none.
    int TabIndexOfForm(const TAdvancedForm *form) const;
    void ActivateTabIndex(int index) override;
    bool HasCloseButton(int index) const;
    bool HasTabListButton() const;
    QString TabHint(int index) const;

    void RegTab(TAdvancedForm *form) override;
    // Throws TFormClassNotFound for a class that is not registered.
    TAdvancedForm *RunFormByClassName(const QString &className, bool necessary) override;
    TAdvancedForm *RunFormSprBySprID(int idSpr, const QString &caption);
    void UpdateTabCaption(TAdvancedForm *form, const QString &caption);
    void DeletePageByForm(TAdvancedForm *form) override;
    // Ctrl+F4 and the close button; false when the tab stays.
    bool CloseActiveTab();
    // Logout: every tab's form from the last to the first.
    void CloseAllTabs();
    void SelectNextTab(bool forward);
    TAdvancedForm *CopyTabFast();
    TAdvancedForm *CopyTab();

    // The welcome page's form; it cannot be closed or copied.
    void SetWelcomePage(TAdvancedForm *form);
    TAdvancedForm *WelcomePage() const { return AWelcomePage; }

    // Menus: items are found by their text key ("::logout", "::copytab"...).
    QMenu *MainPopup() const { return FMainPopup; }
    QMenu *TabPopup() const { return FTabPopup; }
    QAction *MenuItem(const QString &key) const override { return FMenuItems.value(key); }
    // Shows or hides the tab menu's items for the tab; false when no menu opens for it.
    bool PrepareTabPopup(int index);
    QToolButton *MenuImage() const { return FMenuImage; }

    // Forwarded events (numbers are QEvent::Type values).
    void AddHook(TAdvancedForm *form, int message) override;
    void RemoveHooks(TAdvancedForm *form) override;
    int HookCurrentMessage() const override { return FHookCurrentMessage; }
    void SetHooked() override { isHooked = true; }

    // Session: the menu items' states, the user shown in the title.
    void SetSessionState(bool loggedIn, const QString &userName = QString());
    bool IsLoggedIn() const { return FLoggedIn; }
    QString ApplicationTitle() const { return FAppTitle; }
    void RefreshTitle();
    static QString BuildTitle(const QString &appTitle, const QString &captionChain,
                              const QString &userCaption, const QString &userName,
                              const QString &dateTimeCaption, const QDateTime &now);
    QTimer *ClockTimer() const { return FClockTimer; }

    // Favourite reference books (buttons kept in the welcome page's favourites group).
    void SetFavoritesContainer(QWidget *container) override;
    void FavoriteAdd(int idSpr, const QString &caption);
    void FavoriteDel(int idSpr);
    bool isFavorite(int idSpr) const;
    QList<QPushButton *> FavoriteButtons() const;

    // Skins: Qt style sheets with 48-by-48 previews, in collection order.
    TMultilineImageComboBox *SkinSelector() const { return icb48; }
    void AddSkin(const QString &name, const QIcon &preview, const QString &styleSheet,
                 const QString &description = QString());
    const QStringList &SkinNames() const { return sSkinNames; }
    // Selects by display name without regard to case; false when there is no such skin.
    bool SelectSkin(const QString &name);
    QString CurrentSkinName() const;
    void ApplySkin(const QString &name, const QString &styleSheet);

    // Login panel and server list.
    TfLoginPanel *LoginPanel() const { return FLoginPanel; }
    QStringList &HostValues() { return FHostValues; }
    void SetHostLabel(const QString &host, int port);
    // The sign in the top panel that live updates of this connection are on.
    void WatchLiveUpdates(TovLiveUpdates *live);
    // The date settings the program works with, forced again whenever it is activated.
    static void ForceDateFormat();

    // Posted so that the caller's click finishes before the session ends.
    void PostLogout() override;
    // The tab forms' place, around which their dock panels dock.
    QMainWindow *DockSite() const override { return FDockSite; }

signals:
    void logoutRequested();
    void changePasswordRequested();
    void newUserCertRequested();
    void skinApplied(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class TKeyAction { None, Consumed, ConsumedAndForward };

    void BuildTopPanel();
    void BuildMenus();
    QAction *AddMenuItem(QMenu *menu, const QString &key, const QString &glyph);
    void BuildSkinMenu();
    void TabChanged(int index);
    void UpdateTabButtons(int index);
    void ShowActiveForm();
    void ShowTabList();
    TKeyAction InterceptKey(QKeyEvent *event);
    bool ForwardEvent(QObject *watched, QEvent *event);
    bool ShowTabHint(QEvent *event);
    void TabContextMenu(const QPoint &pos);
    void OpenFormReported(const QString &className);
    void ActivateWelcomePage();
    void GuardWelcomeDrag(QEvent *event);
    void KeepWelcomeFirst();
    void SkinIndexChanged(int index);
    void ApplicationStateChanged(Qt::ApplicationState state);

    QTabBar *FTabControl = nullptr;
    QToolButton *FTabListButton = nullptr;
    QStackedWidget *FClientArea = nullptr;
    QMainWindow *FDockSite = nullptr;
    TfLoginPanel *FLoginPanel = nullptr;
    QToolButton *FMenuImage = nullptr;
    QMenu *FMainPopup = nullptr;
    QMenu *FTabPopup = nullptr;
    QHash<QString, QAction *> FMenuItems;
    QTimer *FClockTimer = nullptr;
    QPointer<TAdvancedForm> AWelcomePage;
    QWidget *FFavoritesHolder = nullptr;
    QPointer<QWidget> FFavoritesContainer;

    // Forms that asked for forwarded events, with the event each asked for (a form may ask twice).
    struct THook {
        QPointer<TAdvancedForm> form;
        int message = 0;
    };
    QList<THook> FHooks;
    int FHookCurrentMessage = 0;
    bool isHooked = false;
    // The event last forwarded and where: a key event bubbling up to the parents is forwarded once.
    const QEvent *FForwardedEvent = nullptr;
    QByteArray FForwardedSignature; // events built one after another may share an address
    QPointer<QObject> FForwardedReceiver;

    TovDialogs &FDialogs;
    TovSession *FSession = nullptr;
    std::function<bool()> FCloseQuery;
    TSprFormFactory FSprFormFactory;
    TSprFormRefresh FSprFormRefresh;
    QString usernamecaption;
    QString datetimecaption;
    QString FAppTitle;
    QString FUserName;
    bool FLoggedIn = false;
    TMultilineImageComboBox *icb48 = nullptr;
    QStringList sSkinNames;
    QStringList FHostValues;
};
