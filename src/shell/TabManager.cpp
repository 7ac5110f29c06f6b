#include "TabManager.h"

#include "advTextLoading.h"
#include "csOpenDialog.h"
#include "ErrorTexts.h"
#include "GlyphLoading.h"
#include "LoginPanel.h"
#include "MultilineImageComboBox.h"
#include "ovCommonDialogs.h"
#include "ovDateUtils.h"
#include "ovStrUtils.h"
#include "ovSysUtils.h"
#include "TextLoading.h"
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

namespace
{

TfTabManager *s_instance = nullptr;
bool s_busy = false;

constexpr int FavoriteDefaultWidth = 75;
constexpr int FavoriteExtraWidth = 50;
constexpr int FavoriteHeight = 32;
const char *const FavoriteTag = "Tag";

} // namespace

void ShowBusyUntilIdle()
{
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

TfTabManager::THooks &TfTabManager::Hooks()
{
    static THooks hooks;
    return hooks;
}

std::function<void(const QString &)> &TfTabManager::ErrorReporter()
{
    static std::function<void(const QString &)> reporter = [](const QString &text) {
        ShowMessage(UserErrorText(text));
    };
    return reporter;
}

std::function<TAdvancedForm *(int)> &TfTabManager::SprFormFactory()
{
    static std::function<TAdvancedForm *(int)> factory;
    return factory;
}

std::function<void(TAdvancedForm *)> &TfTabManager::SprFormRefresh()
{
    static std::function<void(TAdvancedForm *)> refresh;
    return refresh;
}

TfTabManager *TfTabManager::Instance()
{
    return s_instance;
}

TfTabManager::TfTabManager(QWidget *parent) : QWidget(parent)
{
    s_instance = this;
    setObjectName(QStringLiteral("TabManager"));
    usernamecaption = TextByKey(QStringLiteral("::username"));
    datetimecaption = TextByKey(QStringLiteral("::datetime"));
    InstallToolkitTranslation();
    InstallDataLayerMessages();
    FAppTitle = TextByKey(QStringLiteral("appname"));
    SetApplicationTitle(FAppTitle);
    setWindowTitle(FAppTitle);

    FClientArea = new QStackedWidget(this);
    FClientArea->setObjectName(QStringLiteral("ClientArea"));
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
    layout->addWidget(FMenuImage->parentWidget());
    layout->addWidget(FClientArea, 1);

    LoadFormIcon(this);
    TranslateCaptions(this);
    FLoginPanel->lBuild->setText(ovutil::GetFileVersionStr());
    SetSessionState(false);
    ForceDateFormat();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TfTabManager::ApplicationStateChanged);

    FClockTimer = new QTimer(this);
    FClockTimer->setInterval(ClockInterval);
    connect(FClockTimer, &QTimer::timeout, this, &TfTabManager::RefreshTitle);
    FClockTimer->start();

    if (Hooks().created)
        Hooks().created(*this);
}

TfTabManager::~TfTabManager()
{
    if (Hooks().destroying)
        Hooks().destroying(*this);
    qApp->removeEventFilter(this);
    // Forms still open go with the window; they must not call back into it.
    s_instance = nullptr;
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
    FTabControl->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; } "
                                              "QTabBar::tab:selected { font-weight: bold; }")
                                   .arg(TabHeight - 3));
    FTabControl->installEventFilter(this);
    connect(FTabControl, &QTabBar::currentChanged, this, &TfTabManager::TabChanged);
    connect(FTabControl, &QTabBar::tabMoved, this, [this] {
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
                if (TAdvancedForm *form = ActiveForm())
                    form->SubModalClose();
            });
}

void TfTabManager::BuildSkinMenu()
{
    QMenu *skinMenu = FMainPopup->addMenu(QStringLiteral("::skin"));
    FMenuItems.insert(QStringLiteral("::skin"), skinMenu->menuAction());
    icb48 = new TMultilineImageComboBox(skinMenu);
    icb48->setObjectName(QStringLiteral("icb48"));
    icb48->setMinimumWidth(180);
    auto *picker = new QWidgetAction(skinMenu);
    picker->setDefaultWidget(icb48);
    skinMenu->addAction(picker);
    connect(icb48, &QComboBox::currentIndexChanged, this, &TfTabManager::SkinIndexChanged);
}

// --- tabs -------------------------------------------------------------------------------------

int TfTabManager::TabCount() const
{
    return FTabControl->count();
}

TAdvancedForm *TfTabManager::TabForm(int index) const
{
    if (index < 0 || index >= FTabControl->count())
        return nullptr;
    return static_cast<TAdvancedForm *>(FTabControl->tabData(index).value<QObject *>());
}

int TfTabManager::ActiveTabIndex() const
{
    return FTabControl->currentIndex();
}

TAdvancedForm *TfTabManager::ActiveForm() const
{
    return TabForm(ActiveTabIndex());
}

int TfTabManager::TabIndexOfForm(const TAdvancedForm *form) const
{
    for (int i = 0; i < TabCount(); ++i) {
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
    if (index == FTabControl->currentIndex())
        TabChanged(index);
    else
        FTabControl->setCurrentIndex(index);
}

bool TfTabManager::HasCloseButton(int index) const
{
    return FTabControl->tabButton(index, QTabBar::RightSide) != nullptr;
}

bool TfTabManager::HasTabListButton() const
{
    return !FTabListButton->isHidden();
}

QString TfTabManager::TabHint(int index) const
{
    TAdvancedForm *form = TabForm(index);
    return form ? form->CaptionChain() : QString();
}

void TfTabManager::RegTab(TAdvancedForm *form)
{
    form->setParent(FClientArea, Qt::Widget);
    FClientArea->addWidget(form);
    int index = 0;
    {
        // The tab is announced once it knows its form.
        const QSignalBlocker blocker(FTabControl);
        index = FTabControl->addTab(form->windowIcon(),
                                    ovutil::StrShorten(form->windowTitle(), TabCaptionLength));
        FTabControl->setTabData(index, QVariant::fromValue(static_cast<QObject *>(form)));
    }
    ActivateTabIndex(index);
}

TAdvancedForm *TfTabManager::RunFormByClassName(const QString &className, bool necessary)
{
    ShowBusyUntilIdle();
    TAdvancedForm *form = CreateFormByClassName(className);
    form->isNecessary = necessary;
    try {
        form->Init();
    } catch (...) {
        delete form;
        throw;
    }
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
    if (!SprFormFactory())
        throw TFormClassNotFound(QStringLiteral("TfAnyTableFiltered"));
    TAdvancedForm *form = SprFormFactory()(idSpr);
    form->Init();
    form->setWindowTitle(caption);
    form->OnCaptionChanged = [this](TAdvancedForm *sender, const QString &text) {
        UpdateTabCaption(sender, text);
    };
    RegTab(form);
    form->show();
    if (SprFormRefresh())
        SprFormRefresh()(form);
    return form;
}

void TfTabManager::UpdateTabCaption(TAdvancedForm *form, const QString &caption)
{
    const int index = TabIndexOfForm(form);
    if (index >= 0)
        FTabControl->setTabText(index, caption);
}

void TfTabManager::DeletePageByForm(TAdvancedForm *form)
{
    if (form == AWelcomePage)
        AWelcomePage = nullptr;
    for (int i = 0; i < TabCount(); ++i) {
        if (TabForm(i) != form)
            continue;
        if (QWidget *button = FTabControl->tabButton(i, QTabBar::RightSide)) {
            FTabControl->setTabButton(i, QTabBar::RightSide, nullptr);
            button->deleteLater();
        }
        FTabControl->removeTab(i);
        break;
    }
    if (FClientArea->indexOf(form) >= 0) {
        FClientArea->removeWidget(form);
        ShowActiveForm();
    }
    UpdateTabButtons(ActiveTabIndex());
}

void TfTabManager::ShowActiveForm()
{
    TAdvancedForm *form = ActiveForm();
    if (!form) {
        FClientArea->setCurrentWidget(FLoginPanel);
        return;
    }
    form->BringToFront();
    form->AfterShow();
}

void TfTabManager::TabChanged(int index)
{
    UpdateTabButtons(index);
    if (TabForm(index))
        ShowActiveForm();
    RefreshTitle();
}

void TfTabManager::UpdateTabButtons(int index)
{
    for (int i = 0; i < TabCount(); ++i) {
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
    FTabListButton->setVisible(TabCount() >= 2);
}

bool TfTabManager::CloseActiveTab()
{
    TAdvancedForm *form = ActiveForm();
    if (!form || form == AWelcomePage || form->isNecessary)
        return false;
    if (form->CanModalBack) {
        form->SubModalClose();
        return false;
    }
    return form->close();
}

// The welcome page is the first tab: it cannot be dragged, and a tab dropped before it goes back
// behind it once the mouse is released.
void TfTabManager::GuardWelcomeDrag(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int index = FTabControl->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        FTabControl->setMovable(index < 0 || !AWelcomePage || TabForm(index) != AWelcomePage);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, &TfTabManager::KeepWelcomeFirst);
    }
}

void TfTabManager::KeepWelcomeFirst()
{
    if (!AWelcomePage)
        return;
    for (int i = 1; i < TabCount(); ++i) {
        if (TabForm(i) == AWelcomePage) {
            FTabControl->moveTab(i, 0);
            return;
        }
    }
}

void TfTabManager::CloseAllTabs()
{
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
    const int index = (ActiveTabIndex() + (forward ? 1 : count - 1)) % count;
    ActivateTabIndex(index);
    if (TAdvancedForm *form = ActiveForm())
        form->InnermostForm()->setFocus(Qt::TabFocusReason);
}

void TfTabManager::ShowTabList()
{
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
    if (!old || old == AWelcomePage || old->isUnimportant)
        return nullptr;
    try {
        TAdvancedForm *copy = RunFormByClassName(FormClassName(old), false);
        copy->SetState(old->GetState());
        return copy;
    } catch (const std::exception &error) {
        ErrorReporter()(QString::fromStdString(error.what()));
    }
    return nullptr;
}

TAdvancedForm *TfTabManager::CopyTab()
{
    TAdvancedForm *copy = CopyTabFast();
    if (copy)
        copy->ApplyState();
    return copy;
}

bool TfTabManager::PrepareTabPopup(int index)
{
    TAdvancedForm *form = TabForm(index);
    if (!form || form == AWelcomePage)
        return false;
    FMenuItems.value(QStringLiteral("::backtab"))->setVisible(form->CanModalBack);
    FMenuItems.value(QStringLiteral("::copytab"))->setVisible(!form->isUnimportant);
    FMenuItems.value(QStringLiteral("::copytabfast"))->setVisible(!form->isUnimportant);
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
        RunFormByClassName(className, false);
    } catch (const std::exception &error) {
        ErrorReporter()(QString::fromStdString(error.what()));
    }
}

// --- keys and forwarding --------------------------------------------------------------------------

bool TfTabManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTabControl && event->type() == QEvent::ToolTip)
        return ShowTabHint(event);
    if (watched == FTabControl)
        GuardWelcomeDrag(event);
    // Keys of other windows (dialogs, menus) are theirs.
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const TKeyAction action = InterceptKey(static_cast<QKeyEvent *>(event));
        if (action == TKeyAction::Consumed)
            return true;
        if (action == TKeyAction::ConsumedAndForward) {
            ForwardEvent(watched, event);
            return true;
        }
    }
    return ForwardEvent(watched, event);
}

TfTabManager::TKeyAction TfTabManager::InterceptKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (key == Qt::Key_F9 && mods == (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) {
        OpenFormReported(QStringLiteral("TfHotelSecret"));
        return TKeyAction::Consumed;
    }
    if (key == Qt::Key_F4 && mods == Qt::ControlModifier) {
        if (TabCount() > 0)
            CloseActiveTab();
        return TKeyAction::Consumed;
    }
    if (key == Qt::Key_Menu && mods == Qt::NoModifier) {
        FMainPopup->popup(FMenuImage->mapToGlobal(FMenuImage->rect().bottomLeft()));
        return TKeyAction::Consumed;
    }
    if (key == Qt::Key_Tab && mods == Qt::ControlModifier) {
        SelectNextTab(true);
        return TKeyAction::ConsumedAndForward;
    }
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
    if (HookFormList.isEmpty())
        return false;
    TAdvancedForm *active = ActiveForm();
    // The form on top of the tab is the one the user sees and types to.
    TAdvancedForm *form = active ? active->InnermostForm() : nullptr;
    if (!form || !IsHookedBy(form, int(event->type())))
        return false;
    // An unhandled key travels up the parent chain and passes this filter again.
    auto *receiver = qobject_cast<QWidget *>(watched);
    auto *previous = qobject_cast<QWidget *>(FForwardedReceiver.data());
    const QByteArray signature = EventSignature(event);
    if (event == FForwardedEvent && signature == FForwardedSignature && receiver && previous &&
        receiver != previous && receiver->isAncestorOf(previous))
        return false;
    FForwardedEvent = event;
    FForwardedSignature = signature;
    FForwardedReceiver = watched;

    bool consumed = false;
    for (int i = 0; i < HookFormList.size(); ++i) {
        if (HookFormList.at(i) != form || HookMsgList.at(i) != int(event->type()))
            continue;
        FHookCurrentMessage = HookMsgList.at(i);
        isHooked = false;
        form->HookEvent(event);
        consumed = consumed || isHooked;
    }
    FHookCurrentMessage = 0;
    return consumed;
}

bool TfTabManager::IsHookedBy(const TAdvancedForm *form, int message) const
{
    for (int i = 0; i < HookFormList.size(); ++i) {
        if (HookFormList.at(i) == form && HookMsgList.at(i) == message)
            return true;
    }
    return false;
}

void TfTabManager::AddHook(TAdvancedForm *form, int message)
{
    HookFormList.append(form);
    HookMsgList.append(message);
}

void TfTabManager::RemoveHooks(TAdvancedForm *form)
{
    for (int i = HookFormList.size() - 1; i >= 0; --i) {
        if (HookFormList.at(i) == form || HookFormList.at(i).isNull()) {
            HookFormList.removeAt(i);
            HookMsgList.removeAt(i);
        }
    }
}

bool TfTabManager::ShowTabHint(QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    const int index = FTabControl->tabAt(help->pos());
    const QString hint = TabHint(index);
    if (hint.isEmpty())
        QToolTip::hideText();
    else if (hint != QToolTip::text())
        QToolTip::showText(help->globalPos(), hint, FTabControl, FTabControl->tabRect(index));
    return true;
}

// --- title, session, window ---------------------------------------------------------------------

QString TfTabManager::BuildTitle(const QString &appTitle, const QString &captionChain,
                                 const QString &userCaption, const QString &userName,
                                 const QString &dateTimeCaption, const QDateTime &now)
{
    QString title = appTitle;
    if (!captionChain.isNull())
        title += QStringLiteral(" -> ") + captionChain;
    title += QStringLiteral("   [") + userCaption + QStringLiteral(": ") + userName +
             QStringLiteral("     ") + dateTimeCaption + QStringLiteral(": ") +
             now.toString(QStringLiteral("dd.MM.yyyy hh:mm")) + QStringLiteral("]");
    return title;
}

void TfTabManager::RefreshTitle()
{
    if (!FLoggedIn)
        return;
    TAdvancedForm *form = ActiveForm();
    setWindowTitle(BuildTitle(FAppTitle, form ? form->CaptionChain() : QString(), usernamecaption, FUserName,
                              datetimecaption, QDateTime::currentDateTime()));
}

void TfTabManager::SetSessionState(bool loggedIn, const QString &userName)
{
    FLoggedIn = loggedIn;
    FUserName = userName;
    FMenuItems.value(QStringLiteral("::logout"))->setEnabled(loggedIn);
    FMenuItems.value(QStringLiteral("::TfHotelWelcome"))->setEnabled(loggedIn);
    FMenuItems.value(QStringLiteral("::changeuserpassword"))->setEnabled(loggedIn);
    FMenuItems.value(QStringLiteral("::newusercert"))->setEnabled(!loggedIn);
    // Shown after login only when the user's rights allow it (decided by the welcome page).
    if (!loggedIn)
        FMenuItems.value(QStringLiteral("::admin!usersmanage"))->setVisible(false);
    FLoginPanel->bLogin->setEnabled(!loggedIn);
    RefreshTitle();
}

void TfTabManager::PostLogout()
{
    QMetaObject::invokeMethod(this, &TfTabManager::logoutRequested, Qt::QueuedConnection);
}

void TfTabManager::SetHostLabel(const QString &host, int port)
{
    FLoginPanel->SetHostText(host, port);
}

void TfTabManager::ForceDateFormat()
{
    ovutil::setFormatSettings({QStringLiteral("dd.MM.yyyy"), ovutil::formatSettings().longTimeFormat});
}

void TfTabManager::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    ForceDateFormat();
    TcsFileDialog::RaiseShownDialog();
}

void TfTabManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FLoggedIn)
        FLoginPanel->edLogin->setFocus();
}

void TfTabManager::closeEvent(QCloseEvent *event)
{
    if (FLoggedIn && Hooks().closeQuery && !Hooks().closeQuery(*this)) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- favourites -------------------------------------------------------------------------------------

void TfTabManager::SetFavoritesContainer(QWidget *container)
{
    FFavoritesContainer = container;
}

QList<QPushButton *> TfTabManager::FavoriteButtons() const
{
    QList<QPushButton *> buttons;
    QWidget *container = FFavoritesContainer ? FFavoritesContainer.data() : FFavoritesHolder;
    for (QPushButton *button : container->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->property(FavoriteTag).toInt() != 0)
            buttons << button;
    }
    return buttons;
}

bool TfTabManager::isFavorite(int idSpr) const
{
    for (QPushButton *button : FavoriteButtons()) {
        if (button->property(FavoriteTag).toInt() == idSpr)
            return true;
    }
    return false;
}

void TfTabManager::FavoriteAdd(int idSpr, const QString &caption)
{
    if (isFavorite(idSpr))
        return;
    QString text = caption;
    if (text.startsWith(QStringLiteral("Отель.")))
        text.remove(0, 6);
    QWidget *container = FFavoritesContainer ? FFavoritesContainer.data() : FFavoritesHolder;
    auto *button = new QPushButton(text, container);
    button->setProperty(FavoriteTag, idSpr);
    button->setFixedSize(FavoriteDefaultWidth + FavoriteExtraWidth, FavoriteHeight);
    if (container->layout())
        container->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, button] {
        try {
            RunFormSprBySprID(button->property(FavoriteTag).toInt(), button->text());
        } catch (const std::exception &error) {
            ErrorReporter()(QString::fromStdString(error.what()));
        }
    });
}

void TfTabManager::FavoriteDel(int idSpr)
{
    for (QPushButton *button : FavoriteButtons()) {
        if (button->property(FavoriteTag).toInt() == idSpr)
            delete button;
    }
}

// --- skins ---------------------------------------------------------------------------------------

void TfTabManager::AddSkin(const QString &name, const QIcon &preview, const QString &styleSheet,
                           const QString &description)
{
    // Adding a skin selects none: the saved skin is selected later.
    const QSignalBlocker blocker(icb48);
    const int selected = icb48->currentIndex();
    icb48->addItem(preview, name, styleSheet);
    icb48->setItemData(icb48->count() - 1, description, TMultilineImageComboBox::DescriptionRole);
    icb48->setCurrentIndex(selected);
    sSkinNames << name;
}

bool TfTabManager::SelectSkin(const QString &name)
{
    for (int i = 0; i < icb48->count(); ++i) {
        if (icb48->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            icb48->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString TfTabManager::CurrentSkinName() const
{
    return icb48->currentIndex() < 0 ? QString() : icb48->currentText();
}

void TfTabManager::SkinIndexChanged(int index)
{
    if (index >= 0)
        ApplySkin(icb48->itemText(index), icb48->itemData(index).toString());
}

void TfTabManager::ApplySkin(const QString &name, const QString &styleSheet)
{
    qApp->setStyleSheet(styleSheet);
    emit skinApplied(name);
}
