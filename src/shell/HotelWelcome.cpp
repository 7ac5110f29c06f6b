/*
 * Builds the start page shown after login and the large buttons on it. The constructor only
 * creates the widgets. The header gives the order the login calls run in: OpenWelcomePage,
 * ShowHotel, ShowUserInfo, then ApplyRoleRights. Buttons start disabled, and ApplyRoleRights
 * enables each one by its task; a click runs the form named by the button through the tab host.
 * ArrangeControls runs after every resize and every change to the info texts. It centres the tabs
 * and folds the info group when the tabs would overlap it. Ctrl+Up and Ctrl+Down, taken in
 * HookKey, step through the inner tabs.
 */
#include "HotelWelcome.h"

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/ovCustomQuery.h"
#include "dataaccess/ovSysUtils.h"
#include "FormRegistry.h"
#include "GlyphLoading.h"
#include "TabManager.h"

#include <iterator>
#include <QAction>
#include <QChildEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Task number that allows the first four buttons in ButtonClasses.
constexpr int StartTask = 2;
// Distance in pixels between the page edges and the info group, the hotel name and the logo, and
// between the name and the logo.
constexpr int Gap = 8;
constexpr QSize ButtonSize(170, 150);
// Inset of picture and caption inside a button, and also the space between picture and caption.
constexpr int ButtonPadding = 6;
constexpr int FocusFrameWidth = 2;

// Each button's form and the task that allows it: the start task, or the form's own one.
struct WelcomeForm {
    const char *className;
    int task;
};
// Array order is grid order, row by row: with five entries Columns is 3, so TfReserves (index 4)
// lands at row 1, column 1.
constexpr WelcomeForm ButtonClasses[] = {{"TfAppointment", StartTask},
                                         {"TfSprResources", StartTask},
                                         {"TfSprResourceGroups", StartTask},
                                         {"TfSprResourceHolidays", StartTask},
                                         {"TfReserves", 23}};

// Two columns for the original four buttons; more go three across, so the page stays as low as a
// 1280×800 screen at scale 1.5 allows.
constexpr int Columns = std::size(ButtonClasses) > 4 ? 3 : 2;

// Returns the value label so the caller can fill it in later. Both labels belong to the layout's
// widget, and the value can be selected with the mouse so it can be copied.
QLabel *AddInfoRow(QFormLayout *layout, const QString &caption, const QString &name)
{
    auto *value = new QLabel(layout->parentWidget());
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(new QLabel(caption, layout->parentWidget()), value);
    return value;
}

} // namespace

// --- TWelcomeButton ------------------------------------------------------------------------------

TWelcomeButton::TWelcomeButton(const QString &className, int task, QWidget *parent) : QToolButton(parent)
{
    // ClassName() reads the tooltip back, so the tooltip decides which form a click opens.
    setObjectName(QStringLiteral("bt") + className);
    setText(QStringLiteral("::") + className);
    setToolTip(className);
    // Task() reads this property; toInt gives 0 if the property is ever removed.
    setProperty("tag", task);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFixedSize(ButtonSize);
    setFocusPolicy(Qt::StrongFocus);
    // Stays disabled until ApplyRoleRights finds the task allowed.
    setEnabled(false);
}

int TWelcomeButton::Task() const
{
    return property("tag").toInt();
}

// Enter opens the focused button's form, as Space does.
void TWelcomeButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad Enter carries KeypadModifier, which is masked off so it counts like the main
    // Return key; Ctrl+Enter and the like fall through.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

// The style's tool button draws one line of text; long captions need to wrap under the picture.
void TWelcomeButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the button frame and its pressed or hover
    // state; both are drawn by hand below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QRect area = rect().adjusted(ButtonPadding, ButtonPadding, -ButtonPadding, -ButtonPadding);
    // Disabled mode gives the greyed picture for buttons the user's rights do not allow.
    const QPixmap picture = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Logical size: a 96×96 pixmap at device ratio 1.5 counts as 64×64.
    const QSize pictureSize = picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize();
    if (!picture.isNull())
        painter.drawPixmap(area.center().x() - pictureSize.width() / 2, area.top(), picture);
    // The caption starts one padding below the picture: with a 64-high picture its top lies 6 + 64
    // + 6 = 76 pixels from the button's top.
    const QRect textArea = area.adjusted(0, pictureSize.height() + ButtonPadding, 0, 0);
    painter.drawItemText(textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
    if (hasFocus()) {
        // The style draws no focus on a tool button; a keyboard user must see where Space goes.
        // In the text colour, which every skin keeps readable against the button.
        QPen pen(palette().color(QPalette::ButtonText), FocusFrameWidth, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset 4 pixels from the edge with corner radius 3, inside the style's frame.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 3, 3);
    }
}

// --- TfHotelWelcome ------------------------------------------------------------------------------

TfHotelWelcome::TfHotelWelcome(TovSession &session, QWidget *parent) : TAdvancedForm(session, parent)
{
    setObjectName(QStringLiteral("fHotelWelcome"));
    setWindowTitle(QStringLiteral("::"));
    // Painting goes through the window's backing store, which already double-buffers.
    BuildInfoGroup();
    BuildLogo();
    BuildTabs();
    BuildFavorites();
    // Must follow BuildTabs, which fixes the tab widget's size; the page never gets narrower or
    // lower than the tabs plus 2 pixels.
    setMinimumSize(pcWelcomeTabs->size() + QSize(2, 2));
    HookMessage(QEvent::KeyPress);
}

void TfHotelWelcome::BuildInfoGroup()
{
    gbInfo = new QGroupBox(QStringLiteral("::infoseans"), this);
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    // All rows and the logout button sit in this body, so SetInfoExpanded can hide them and leave
    // only the group's title.
    FInfoBody = new QWidget(gbInfo);
    auto *rows = new QFormLayout(FInfoBody);
    rows->setContentsMargins(0, 0, 0, 0);
    lUser = AddInfoRow(rows, QStringLiteral("::username"), QStringLiteral("lUser"));
    lRoles = AddInfoRow(rows, QStringLiteral("::roles"), QStringLiteral("lRoles"));
    lHost = AddInfoRow(rows, QStringLiteral("::host"), QStringLiteral("lHost"));
    lBuild = AddInfoRow(rows, QStringLiteral("::buildinfo"), QStringLiteral("lBuild"));
    btLogout = new QPushButton(QStringLiteral("::logout"), FInfoBody);
    btLogout->setObjectName(QStringLiteral("btLogout"));
    rows->addRow(btLogout);
    // Posted, so that the click finishes before logout closes this page.
    connect(btLogout, &QPushButton::clicked, this, [this] {
        // TabHost can be null when the page is not hosted in tabs; the click then does nothing.
        if (TabHost())
            TabHost()->PostLogout();
    });
    (new QVBoxLayout(gbInfo))->addWidget(FInfoBody);
    // ArrangeControls measures from this position, so the group keeps it.
    gbInfo->move(Gap, Gap);
}

void TfHotelWelcome::BuildLogo()
{
    // Both labels are placed at the bottom left by ArrangeControls, the hotel name under the logo.
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    lblDatabaseName = new QLabel(this);
    lblDatabaseName->setObjectName(QStringLiteral("lblDatabaseName"));
}

void TfHotelWelcome::BuildTabs()
{
    pcWelcomeTabs = new QTabWidget(this);
    pcWelcomeTabs->setObjectName(QStringLiteral("pcWelcomeTabs"));
    pcWelcomeTabs->addTab(BuildGuestsTab(), QStringLiteral("::wguests"));
    // Runs after addTab because it works from the tab texts.
    LoadTabPictures();
    // The size includes the tab pictures just set; ArrangeControls and the minimum page size both
    // rely on it.
    pcWelcomeTabs->setFixedSize(pcWelcomeTabs->sizeHint());
}

QWidget *TfHotelWelcome::BuildGuestsTab()
{
    // No parent here; addTab reparents the page into the tab widget.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsGuests"));
    auto *grid = new QGridLayout(page);
    for (const WelcomeForm &form : ButtonClasses) {
        auto *button = new TWelcomeButton(QString::fromLatin1(form.className), form.task, page);
        QPixmap picture;
        // Looks for data/WelcomeButtons/<class name>.png; without it the button shows its caption
        // only.
        if (LoadGlyph(QStringLiteral("WelcomeButtons"), button->ClassName(), picture)) {
            button->setIcon(picture);
            button->setIconSize(picture.deviceIndependentSize().toSize());
        }
        connect(button, &QToolButton::clicked, this, [this, button] { ButtonClick(button); });
        // The position comes from the count before the append: the third button, with Columns 2,
        // goes to row 1, column 0.
        grid->addWidget(button, int(FButtons.size()) / Columns, int(FButtons.size()) % Columns);
        FButtons << button;
    }
    return page;
}

// A tab with a picture of its own is shown by the picture alone.
void TfHotelWelcome::LoadTabPictures()
{
    for (int i = 0; i < pcWelcomeTabs->count(); ++i) {
        QString name = pcWelcomeTabs->tabText(i);
        // A tab called "::wguests" looks for data/WelcomeTabs/wguests.png.
        if (name.startsWith(QLatin1String("::")))
            name.remove(0, 2);
        QPixmap picture;
        if (!LoadGlyph(QStringLiteral("WelcomeTabs"), name, picture))
            continue;
        pcWelcomeTabs->setTabIcon(i, picture);
        // The icon size belongs to the whole tab widget, so the last tab with a picture sets it
        // for all tabs.
        pcWelcomeTabs->setIconSize(picture.deviceIndependentSize().toSize());
        pcWelcomeTabs->setTabText(i, QString());
    }
}

// Favourites are kept, saved and restored with the session, but not shown on the page.
void TfHotelWelcome::BuildFavorites()
{
    // The holder is hidden, so nothing inside it shows, while layFavorites still exists for the
    // session code to fill.
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("pnlFavorites"));
    holder->hide();
    layFavorites = new QGroupBox(holder);
    layFavorites->setObjectName(QStringLiteral("layFavorites"));
    // The layout makes added favourite buttons sit in one row inside the group.
    new QHBoxLayout(layFavorites);
    // Watches new children so that eventFilter can connect each favourite button.
    layFavorites->installEventFilter(this);
}

TfHotelWelcome *TfHotelWelcome::OpenWelcomePage(TfTabManager &manager)
{
    // The result may not be this class; it is still registered as the welcome page and activated.
    TAdvancedForm *form = manager.RunFormByClassName(QStringLiteral("TfHotelWelcome"), false);
    auto *page = qobject_cast<TfHotelWelcome *>(form);
    manager.SetWelcomePage(form);
    manager.ActivateTabIndex(manager.TabIndexOfForm(form));
    if (page)
        manager.SetFavoritesContainer(page->layFavorites);
    return page;
}

void TfHotelWelcome::ShowHotel(TovDataSet &settings)
{
    try {
        const TovField *logo = settings.FindField(QStringLiteral("LOGO"));
        // With no LOGO field the array is empty and the logo is cleared.
        const QByteArray png = logo ? logo->Value().toByteArray() : QByteArray();
        QPixmap picture;
        if (png.isEmpty())
            imgLogo->clear();
        else if (picture.loadFromData(png, "PNG"))
            imgLogo->setPixmap(picture);
        // The label takes the picture's size now, because ArrangeControls places the logo by its
        // height.
        imgLogo->adjustSize();
    } catch (const std::exception &) {
        // A damaged logo must not stop the login.
    }
    const QString name = settings.FieldByName(QStringLiteral("NAME")).AsString();
    lblDatabaseName->setText(name);
    imgLogo->setToolTip(name);
    // Closes the caller's dataset, so the caller must not expect it to stay open.
    settings.Close();
    ArrangeControls();
}

void TfHotelWelcome::ShowUserInfo(const QString &userName, qint64 userId, const QString &host, int port,
                                  TovCustomQuery &scratch)
{
    lUser->setText(userName);
    lHost->setText(host + QStringLiteral(" : ") + QString::number(port));
    lBuild->setText(ovutil::GetFileVersionStr());
    // Closed before the SQL changes, since the same query object may still be open from earlier
    // use.
    scratch.Close();
    scratch.SetSQLText(
        QStringLiteral("SELECT g.NAME as ROLENAME FROM hotel_usergroups g, hotel_userbygroups u "
                       "WHERE g.ID = u.IDGROUP AND u.IDUSER = :USERID"));
    scratch.ParamByName(QStringLiteral("USERID")).SetAsInteger(userId);
    scratch.Open();
    QStringList roles;
    // One role per row; joining with '\n' puts each role on its own line, and a user with no roles
    // gets an empty label.
    for (scratch.First(); !scratch.Eof(); scratch.Next())
        roles << scratch.FieldByName(QStringLiteral("ROLENAME")).AsString();
    scratch.Close();
    lRoles->setText(roles.join(QLatin1Char('\n')));
    // The role label's height changed, and with it the size of the info group.
    ArrangeControls();
}

void TfHotelWelcome::ApplyRoleRights()
{
    for (TWelcomeButton *button : std::as_const(FButtons)) {
        // Buttons without a class name stay disabled.
        if (button->ClassName().isEmpty())
            continue;
        button->setEnabled(TaskAllowed(button->Task()) > 0);
        // Forms open in ButtonClasses order, each one whose task allows the auto-open function.
        if (FunctionAllowed(button->Task(), AutoOpenFunction) > 0)
            OpenAutomaticForm(button->ClassName());
    }
    ShowAdminMenuItem();
}

// Forms that have not been built into this program yet are left out silently: otherwise every
// login of such a user would start with error boxes.
void TfHotelWelcome::OpenAutomaticForm(const QString &className)
{
    // With no tab host, or a class the registry does not know, nothing happens.
    if (!TabHost() || !IsFormClassRegistered(className))
        return;
    try {
        TabHost()->RunFormByClassName(className, true);
    } catch (const std::exception &error) {
        // The error appears as a message and ApplyRoleRights goes on to the next button.
        Session()->Dialogs().Message(QString::fromStdString(error.what()));
    }
}

void TfHotelWelcome::ShowAdminMenuItem()
{
    // The item is shown at level 1 or higher for the admin task, and hidden otherwise; a host
    // without that menu item is skipped.
    if (QAction *item = TabHost() ? TabHost()->MenuItem(QStringLiteral("::admin!usersmanage")) : nullptr)
        item->setVisible(TaskAllowed(AdminTask) >= 1);
}

void TfHotelWelcome::ButtonClick(TWelcomeButton *button)
{
    TTabHost *host = TabHost();
    // Rights are checked again at the moment of the click; a level below 1 ignores it.
    if (!host || TaskAllowed(button->Task()) < 1)
        return;
    try {
        host->RunFormByClassName(button->ClassName(), false);
    } catch (const std::exception &error) {
        Session()->Dialogs().Message(QString::fromStdString(error.what()));
    }
    // If the opened form took the active tab the focus is left there; otherwise it returns to the
    // clicked button.
    if (host->ActiveForm() == this)
        button->setFocus();
}

void TfHotelWelcome::FocusFirstButton()
{
    for (TWelcomeButton *button : std::as_const(FButtons)) {
        // isVisibleTo checks against the page, so buttons on an inner tab that is not current are
        // skipped even while the page is hidden.
        if (button->isEnabled() && button->isVisibleTo(this)) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// The page itself takes no keys: focus given to it goes on to its first working button.
void TfHotelWelcome::focusInEvent(QFocusEvent *event)
{
    TAdvancedForm::focusInEvent(event);
    // Moves on only when the page itself or nothing holds the focus; a child that already has
    // focus keeps it.
    if (focusWidget() == this || !focusWidget())
        FocusFirstButton();
}

QString TfHotelWelcome::SelectedTabName() const
{
    const QWidget *page = pcWelcomeTabs->currentWidget();
    // Gives the object name of the current inner page, such as "tsGuests".
    return page ? page->objectName() : QString();
}

bool TfHotelWelcome::SelectTabByName(const QString &name)
{
    for (int i = 0; i < pcWelcomeTabs->count(); ++i) {
        // Case-insensitive, so a saved "TSGUESTS" still selects "tsGuests".
        if (pcWelcomeTabs->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            pcWelcomeTabs->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TfHotelWelcome::HookKey(QKeyEvent *event)
{
    // Acts only while this page is the active tab.
    if (event->type() != QEvent::KeyPress || !TabHost() || TabHost()->ActiveForm() != this)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier)
        return;
    // Up gives -1 and Down gives +1; any other key gives 0 and is left alone.
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    // The key is marked as hooked only when the tab really moved: with one tab, Ctrl+Down gives
    // index 1, which is not below count 1, so the key passes on.
    if (step != 0 && StepInnerTab(step))
        MarkHooked();
}

bool TfHotelWelcome::StepInnerTab(int step)
{
    const int index = pcWelcomeTabs->currentIndex() + step;
    if (index < 0 || index >= pcWelcomeTabs->count())
        return false;
    pcWelcomeTabs->setCurrentIndex(index);
    return true;
}

bool TfHotelWelcome::eventFilter(QObject *watched, QEvent *event)
{
    // A favourite button is still being constructed when it is announced; connect once it exists.
    if (watched == layFavorites && event->type() == QEvent::ChildAdded) {
        // QPointer turns to null if the child is destroyed before the queued call runs, and
        // qobject_cast of null gives null.
        const QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
        // Queued so the cast runs after the child's constructor has finished; while ChildAdded is
        // handled the object is not yet a QPushButton.
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                if (auto *button = qobject_cast<QPushButton *>(child.data()))
                    connect(button, &QPushButton::clicked, this, [this] { setFocus(); });
            },
            Qt::QueuedConnection);
    }
    // The base class still sees every event.
    return TAdvancedForm::eventFilter(watched, event);
}

// --- layout ------------------------------------------------------------------------------------

void TfHotelWelcome::resizeEvent(QResizeEvent *event)
{
    TAdvancedForm::resizeEvent(event);
    ArrangeControls();
}

bool TfHotelWelcome::InfoExpanded() const
{
    return !FInfoBody->isHidden();
}

// The tabs go into the free space right of the information group when they fit there; otherwise
// they take the middle of the page and the group folds up where it would lie under them.
void TfHotelWelcome::ArrangeControls()
{
    // Group frame plus layout margins, added to the body's hint to get the group's full size.
    const QMargins frame = gbInfo->contentsMargins() + gbInfo->layout()->contentsMargins();
    FInfoExpandedSize = FInfoBody->sizeHint().grownBy(frame).expandedTo(gbInfo->minimumSizeHint());
    // The group's rectangle as if expanded, used for the overlap test even while it is folded.
    const QRect info(gbInfo->pos(), FInfoExpandedSize);
    const int pageWidth = width();
    const int infoRight = info.x() + info.width();
    const QSize tabs = pcWelcomeTabs->size();
    const int top = (height() - tabs.height()) / 2;
    bool expanded = true;
    // Centred in the space right of the group: page 1000 wide, group right edge 308 and tabs 600
    // wide give left = 308 + 92 / 2 = 354.
    int left = infoRight + (pageWidth - infoRight - tabs.width()) / 2;
    // Tabs 750 wide do not fit into 692: left becomes 125, and the group stays open only if its
    // right edge is at most 125 or its bottom is at most the tabs' top.
    if (tabs.width() >= pageWidth - infoRight) {
        left = (pageWidth - tabs.width()) / 2;
        expanded = infoRight <= left || info.y() + info.height() <= top;
    }
    pcWelcomeTabs->move(left, top);
    SetInfoExpanded(expanded);
    lblDatabaseName->adjustSize();
    // The name sits a Gap above the bottom edge, and the logo a Gap above the name, so both follow
    // the page height.
    lblDatabaseName->move(Gap, height() - lblDatabaseName->height() - Gap);
    imgLogo->move(Gap, lblDatabaseName->y() - imgLogo->height() - Gap);
}

void TfHotelWelcome::SetInfoExpanded(bool expanded)
{
    FInfoBody->setVisible(expanded);
    // The top contents margin is where the group box draws its title, so the folded group shows
    // only the title; it keeps its expanded width.
    const int collapsedHeight = gbInfo->contentsMargins().top();
    gbInfo->resize(FInfoExpandedSize.width(), expanded ? FInfoExpandedSize.height() : collapsedHeight);
}

void RegisterHotelWelcome()
{
    // The page can be opened by class name only after this has run.
    RegisterFormClass<TfHotelWelcome>();
}
