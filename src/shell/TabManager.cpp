/*
 * Builds the main window: a top panel with the menu button, tab strip and tab-list button, above a
 * dock site that holds the stacked client area, whose first page is the login panel. Menu actions
 * are registered by key in FMenuItems so they can be looked up later; each is wired to a slot of
 * the window or passed on as one of its signals. The window filters every application event and
 * refreshes its title on a timer. Its destructor detaches the hosted forms. ShowBusyUntilIdle
 * shows a wait cursor until queued work has run.
 */
#include "TabManager.h"

#include "advTextLoading.h"
#include "csOpenDialog.h"
#include "dataaccess/ovDateUtils.h"
#include "dataaccess/ovStrUtils.h"
#include "dataaccess/ovSysUtils.h"
#include "dataaccess/TovDialogs.h"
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
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace
{
// Set while a wait cursor is up, so repeated calls push only one override cursor and the single
// restore balances it.
bool s_busy = false;
} // namespace

void ShowBusyUntilIdle()
{
    // Without an application object there is nothing to set.
    if (s_busy || !qApp)
        return;
    s_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Timer events come only once the queue is otherwise empty: the new form is built by then.
    QTimer::singleShot(1, qApp, [] {
        s_busy = false;
        QApplication::restoreOverrideCursor();
    });
}

TfTabManager::TfTabManager(TovDialogs &dialogs, QWidget *parent) : QWidget(parent), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("TabManager"));
    usernamecaption = TextByKey(QStringLiteral("::username"));
    datetimecaption = TextByKey(QStringLiteral("::datetime"));
    InstallToolkitTranslation();
    FAppTitle = TextByKey(QStringLiteral("appname"));
    SetApplicationTitle(FAppTitle);
    setWindowTitle(FAppTitle);

    FClientArea = new QStackedWidget(this);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The login panel becomes the client area's first page.
    FLoginPanel = new TfLoginPanel(FClientArea);
    FClientArea->addWidget(FLoginPanel);
    FFavoritesHolder = new QWidget(this);
    FFavoritesHolder->hide();
    BuildTopPanel();
    BuildMenus();
    // Every event of the program passes here first, once the tab strip exists.
    qApp->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The top panel is reached through the menu button's parent, because BuildTopPanel keeps no
    // other handle to it.
    layout->addWidget(FMenuImage->parentWidget());
    // The client area sits in a dock site so that the forms' panels can dock around it.
    FDockSite = new QMainWindow(this);
    FDockSite->setWindowFlags(Qt::Widget); // a main window is a window of its own unless told otherwise
    FDockSite->setObjectName(QStringLiteral("DockSite"));
    FDockSite->setCentralWidget(FClientArea);
    // Stretch 1 gives the dock site all the height below the fixed-height top panel.
    layout->addWidget(FDockSite, 1);

    LoadFormIcon(this);
    TranslateCaptions(this);
    FLoginPanel->lBuild->setText(ovutil::GetFileVersionStr());
    SetSessionState(false);
    ForceDateFormat();
    // Follows the application becoming active or inactive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TfTabManager::ApplicationStateChanged);

    // From construction on, RefreshTitle runs every ClockInterval milliseconds.
    FClockTimer = new QTimer(this);
    FClockTimer->setInterval(ClockInterval);
    connect(FClockTimer, &QTimer::timeout, this, &TfTabManager::RefreshTitle);
    FClockTimer->start();
}

void TfTabManager::ReportError(const QString &text)
{
    // Errors go through the dialogs given at construction.
    FDialogs.Message(text);
}

void TfTabManager::SetSprForms(const TSprFormFactory &factory, const TSprFormRefresh &refresh)
{
    // Both are stored and replace any earlier pair.
    FSprFormFactory = factory;
    FSprFormRefresh = refresh;
}

TfTabManager::~TfTabManager()
{
    // The filter is removed first so that events raised while the children are destroyed no longer
    // reach this half-destroyed window.
    qApp->removeEventFilter(this);
    // Forms still open go with the window; they must not call back into it.
    const QList<TAdvancedForm *> forms = findChildren<TAdvancedForm *>(); // sub-forms too
    for (TAdvancedForm *form : forms)
        form->SetTabHost(nullptr);
}

void TfTabManager::BuildTopPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TopPanel"));
    panel->setFixedHeight(TopPanelHeight);

    FMenuImage = new QToolButton(panel);
    FMenuImage->setObjectName(QStringLiteral("MenuImage"));
    FMenuImage->setFixedWidth(MenuImageWidth);
    FMenuImage->setAutoRaise(true);
    const QList<QIcon> pictures = LoadMainMenuIcons();
    // The second picture is the one shown under the mouse.
    QIcon picture = pictures.value(0);
    // Each size of the second picture is added for Active mode. With fewer than two pictures,
    // value() gives an empty icon and nothing is added.
    for (const QSize &size : pictures.value(1).availableSizes())
        picture.addPixmap(pictures.value(1).pixmap(size), QIcon::Active);
    FMenuImage->setIcon(picture);
    FMenuImage->setIconSize(QSize(32, 32));
    FMenuImage->setToolTip(TextByKey(QStringLiteral("mainbthint")));
    FMenuImage->setContextMenuPolicy(Qt::CustomContextMenu);

    FTabControl = new QTabBar(panel);
    FTabControl->setObjectName(QStringLiteral("TabControl"));
    FTabControl->setIconSize(QSize(16, 16));
    FTabControl->setMovable(true);
    FTabControl->setExpanding(false);
    FTabControl->setElideMode(Qt::ElideNone);
    FTabControl->setUsesScrollButtons(true);
    FTabControl->setMouseTracking(true);
    FTabControl->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tabs are TabHeight minus 3 pixels tall, and the selected one is bold.
    FTabControl->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; } "
                                              "QTabBar::tab:selected { font-weight: bold; }")
                                   .arg(TabHeight - 3));
    // The tab strip's own events also pass through this object's eventFilter.
    FTabControl->installEventFilter(this);
    connect(FTabControl, &QTabBar::currentChanged, this, &TfTabManager::TabChanged);
    connect(FTabControl, &QTabBar::tabMoved, this, [this] {
        // Moves made while the left button is held, as during a drag, are left alone; any other
        // move puts the welcome tab back first.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            KeepWelcomeFirst();
    });
    connect(FTabControl, &QWidget::customContextMenuRequested, this, &TfTabManager::TabContextMenu);

    FTabListButton = new QToolButton(panel);
    FTabListButton->setObjectName(QStringLiteral("TabListButton"));
    FTabListButton->setArrowType(Qt::DownArrow);
    FTabListButton->setAutoRaise(true);
    FTabListButton->hide();
    connect(FTabListButton, &QToolButton::clicked, this, &TfTabManager::ShowTabList);

    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(FMenuImage);
    row->addWidget(FTabControl, 0, Qt::AlignBottom);
    row->addStretch(1);
    row->addWidget(FTabListButton);
}

QAction *TfTabManager::AddMenuItem(QMenu *menu, const QString &key, const QString &glyph)
{
    // The key is both the item's starting text and its FMenuItems key, so a second item with the
    // same key replaces the first in the map.
    QAction *action = menu->addAction(key);
    if (!glyph.isEmpty())
        action->setIcon(GlyphIcon(QStringLiteral("Buttons"), glyph));
    FMenuItems.insert(key, action);
    return action;
}

void TfTabManager::BuildMenus()
{
    FMainPopup = new QMenu(this);
    FMainPopup->setObjectName(QStringLiteral("MainPopup"));
    connect(AddMenuItem(FMainPopup, QStringLiteral("::TfHotelWelcome"), QStringLiteral("GoToWelcome")),
            &QAction::triggered, this, &TfTabManager::ActivateWelcomePage);
    BuildSkinMenu();
    FMainPopup->addSeparator();
    connect(AddMenuItem(FMainPopup, QStringLiteral("::admin!usersmanage"), QStringLiteral("AdminUserManage")),
            &QAction::triggered, this, [this] { OpenFormReported(QStringLiteral("TfAdminUserManage")); });
    connect(AddMenuItem(FMainPopup, QStringLiteral("::newusercert"), QStringLiteral("NewUser")),
            &QAction::triggered, this, &TfTabManager::newUserCertRequested);
    connect(AddMenuItem(FMainPopup, QStringLiteral("::changeuserpassword"), QStringLiteral("ChangePassword")),
            &QAction::triggered, this, &TfTabManager::changePasswordRequested);
    connect(AddMenuItem(FMainPopup, QStringLiteral("::logout"), QStringLiteral("Logout")),
            &QAction::triggered, this, &TfTabManager::logoutRequested);
    connect(AddMenuItem(FMainPopup, QStringLiteral("::exitapp"), QStringLiteral("ExitApplication")),
            &QAction::triggered, this, &QWidget::close);
    // A click opens the main menu at the cursor; a right-click opens it at the clicked point.
    connect(FMenuImage, &QToolButton::clicked, this, [this] { FMainPopup->popup(QCursor::pos()); });
    connect(FMenuImage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FMainPopup->popup(FMenuImage->mapToGlobal(pos)); });

    FTabPopup = new QMenu(this);
    FTabPopup->setObjectName(QStringLiteral("TabPopup"));
    // The welcome item of the tab menu shares the main menu's key, so it keeps its own entry.
    QAction *welcome = FTabPopup->addAction(QStringLiteral("::TfHotelWelcome"));
    welcome->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("GoToWelcome")));
    connect(welcome, &QAction::triggered, this, &TfTabManager::ActivateWelcomePage);
    connect(AddMenuItem(FTabPopup, QStringLiteral("::copytab"), QStringLiteral("CopyPage")),
            &QAction::triggered, this, &TfTabManager::CopyTab);
    connect(AddMenuItem(FTabPopup, QStringLiteral("::copytabfast"), QStringLiteral("CopyPageFast")),
            &QAction::triggered, this, &TfTabManager::CopyTabFast);
    FTabPopup->addSeparator();
    connect(AddMenuItem(FTabPopup, QStringLiteral("::backtab"), QStringLiteral("ModalBack")),
            &QAction::triggered, this, [this] {
                // Does nothing when no form is active.
                if (TAdvancedForm *form = ActiveForm())
                    form->SubModalClose();
            });
}

void TfTabManager::BuildSkinMenu()
{
    QMenu *skinMenu = FMainPopup->addMenu(QStringLiteral("::skin"));
    // The submenu's action is registered by hand, because AddMenuItem only makes plain actions.
    FMenuItems.insert(QStringLiteral("::skin"), skinMenu->menuAction());
    icb48 = new TMultilineImageComboBox(skinMenu);
    icb48->setObjectName(QStringLiteral("icb48"));
    icb48->setMinimumWidth(180);
    auto *picker = new QWidgetAction(skinMenu);
    // The combo box lives inside the menu through a QWidgetAction owned by skinMenu.
    picker->setDefaultWidget(icb48);
    skinMenu->addAction(picker);
    // Fires on every index change, whether it comes from the user or from code.
    connect(icb48, &QComboBox::currentIndexChanged, this, &TfTabManager::SkinIndexChanged);
}
