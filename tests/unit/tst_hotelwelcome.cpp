// The welcome page inside the main window: buttons and their pictures, rights, automatic forms,
// forwarded keys, logout, the resizing rule and what the saved session reads and sets.

#include "shell/FormRegistry.h"
#include "shell/GlyphLoading.h"
#include "shell/HotelWelcome.h"
#include "shell/TabManager.h"
#include "TestDialogs.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Stands in for the main forms that later subsystems build.
class TfStubForm : public TAdvancedForm
{
    Q_OBJECT
public:
    // Naming the stub after its class lets the tests compare `ActiveForm()->objectName()` with the
    // class of the button that opened it.
    TfStubForm(TovSession &session, const QString &className) : TAdvancedForm(session)
    {
        setObjectName(className);
    }
};

// Each test gets a new tab manager and welcome page from `init()`. The offline session lives as
// long as the test object, so `init()` empties its rights and collected errors before every test.
class TstHotelWelcome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonsFollowTheConvention();
    void picturesComeFromTheDataFolder();
    void rightsEnableButtonsAndOpenForms_data();
    void rightsEnableButtonsAndOpenForms();
    void clickOpensTheFormOfTheButton_data();
    void clickOpensTheFormOfTheButton();
    void ctrlUpAndDownSwitchInnerTabs();
    void keysOfOtherTabsAreNotTaken();
    void logoutIsPosted();
    void resizingPlacesTabsAndFoldsInfo_data();
    void resizingPlacesTabsAndFoldsInfo();
    void sessionReadsAndSetsTheSelectedTab();
    void favouritesLiveInTheHiddenGroup();

private:
    TWelcomeButton *ButtonOf(const QString &className) const;
    QStringList NecessaryTabs() const;
    QWidget *AddInnerTab(const QString &name);
    void PressKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers);

    // `page` comes from `OpenWelcomePage(*tm)` and is used only between `init()` and `cleanup()`,
    // while `tm` is alive.
    std::unique_ptr<TfTabManager> tm;
    TfHotelWelcome *page = nullptr;
    // The session the forms work in: its rights table stands for the user's rights, its dialogs
    // collect the errors shown.
    TOfflineSession offline;
    // These references bind to members of `offline`, which is declared just above. Members are
    // built in declaration order, so `offline` already exists when they bind. Assigning through
    // them changes the rights the session reports.
    QSet<int> &tasks = offline.rights.tasks;
    QSet<QPair<int, int>> &functions = offline.rights.functions;
    QStringList &errors = offline.dialogs.messages;
    // The temporary folder lasts as long as the test object, so the data folder set in
    // `initTestCase()` stays valid for every test.
    QTemporaryDir dataDir;
    // Cleared in `cleanup()` only after the tab manager is gone.
    std::vector<std::unique_ptr<QKeyEvent>> sentKeys;
};

// The picture is 48×40 because `picturesComeFromTheDataFolder()` expects that exact icon size.
// Only `TfAppointment` and the `wguests` tab get a picture, so `TfSprResources` is the button left
// without one.
void TstHotelWelcome::initTestCase()
{
    // No text table: every caption reads as its key. One button and the tab have pictures.
    SetDataFolder(dataDir.path());
    QVERIFY(QDir(dataDir.path()).mkpath(QStringLiteral("WelcomeButtons")));
    QVERIFY(QDir(dataDir.path()).mkpath(QStringLiteral("WelcomeTabs")));
    QPixmap picture(48, 40);
    picture.fill(Qt::red);
    QVERIFY(picture.save(GlyphPath(QStringLiteral("WelcomeButtons"), QStringLiteral("TfAppointment"))));
    QVERIFY(picture.save(GlyphPath(QStringLiteral("WelcomeTabs"), QStringLiteral("wguests"))));

    // Registration runs once for the whole run and has to happen before `init()` opens the welcome
    // page.
    RegisterHotelWelcome();
    // Only these two classes get factories, so the other buttons report "Class … not found" when
    // clicked. The lambda captures `name` by value because the loop variable ends with each pass.
    for (const QString &name : {QStringLiteral("TfAppointment"), QStringLiteral("TfSprResources")})
        RegisterFormClass(name, [name](TovSession &session) { return new TfStubForm(session, name); });
}

// Rights and errors are emptied first because `offline` keeps them from the previous test. The
// session is set before the page opens. The window is sized and shown so that visibility and
// layout checks see real geometry.
void TstHotelWelcome::init()
{
    tasks.clear();
    functions.clear();
    errors.clear();
    tm = std::make_unique<TfTabManager>(offline.dialogs);
    tm->SetSession(&offline.session);
    tm->resize(1000, 700);
    tm->show();
    page = TfHotelWelcome::OpenWelcomePage(*tm);
    QVERIFY(page);
}

// Flushing `DeferredDelete` events makes objects scheduled for deletion during one test go away
// before the next test's `init()`.
void TstHotelWelcome::cleanup()
{
    tm.reset();
    sentKeys.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A linear search over the page's buttons that returns `nullptr` when no button has the class.
// Callers dereference the result directly, so they pass only classes known to be on the page.
TWelcomeButton *TstHotelWelcome::ButtonOf(const QString &className) const
{
    for (TWelcomeButton *button : page->Buttons()) {
        if (button->ClassName() == className)
            return button;
    }
    return nullptr;
}

// Collects the object names of forms flagged `isNecessary`, in tab order. That is the order in
// which the rights test expects the automatically opened forms.
QStringList TstHotelWelcome::NecessaryTabs() const
{
    QStringList names;
    for (int i = 0; i < tm->TabCount(); ++i) {
        if (tm->TabForm(i)->isNecessary)
            names << tm->TabForm(i)->objectName();
    }
    return names;
}

// `addTab` takes ownership of the new widget, so the tab is freed together with the page.
QWidget *TstHotelWelcome::AddInnerTab(const QString &name)
{
    auto *tab = new QWidget;
    tab->setObjectName(name);
    page->pcWelcomeTabs->addTab(tab, name);
    return tab;
}

// Every event stays alive until the test ends: the main window tells a key bubbling up to the parents
// from a new key by the event's address, and events built one after another on the stack share one.
void TstHotelWelcome::PressKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sentKeys.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers));
    QApplication::sendEvent(target, sentKeys.back().get());
}

// Checks the fixed layout of the page: five buttons in order, the class name as tooltip, the task
// number in the "tag" property (2 for the first four, 23 for `TfReserves`), and captions read from
// the text table.
void TstHotelWelcome::buttonsFollowTheConvention()
{
    QCOMPARE(tm->WelcomePage(), page);
    QCOMPARE(tm->ActiveForm(), page);
    QCOMPARE(page->windowTitle(), TextByKey(QStringLiteral("::TfHotelWelcome")));
    const QStringList classes{QStringLiteral("TfAppointment"), QStringLiteral("TfSprResources"),
                              QStringLiteral("TfSprResourceGroups"), QStringLiteral("TfSprResourceHolidays"),
                              QStringLiteral("TfReserves")};
    const QList<int> tags{2, 2, 2, 2, 23};
    QCOMPARE(page->Buttons().size(), classes.size());
    for (int i = 0; i < classes.size(); ++i) {
        TWelcomeButton *button = page->Buttons().at(i);
        QCOMPARE(button->toolTip(), classes.at(i));
        QCOMPARE(button->property("tag").toInt(), tags.at(i));
        QCOMPARE(button->text(), TextByKey(QStringLiteral("::") + classes.at(i)));
        // No button is enabled until `ApplyRoleRights()` runs.
        QVERIFY2(!button->isEnabled(), "disabled until rights are applied");
    }
    QCOMPARE(page->gbInfo->title(), TextByKey(QStringLiteral("::infoseans")));
    QCOMPARE(page->btLogout->text(), TextByKey(QStringLiteral("::logout")));
    // The minimum size equals the inner tab widget plus 2 pixels each way. For example, a 600×400
    // tab widget would give 602×402.
    QCOMPARE(page->minimumSize(), page->pcWelcomeTabs->size() + QSize(2, 2));
}

// Only `TfAppointment` has a file under `WelcomeButtons`, so it alone gets an icon, sized from the
// picture.
void TstHotelWelcome::picturesComeFromTheDataFolder()
{
    QVERIFY(!ButtonOf(QStringLiteral("TfAppointment"))->icon().isNull());
    QCOMPARE(ButtonOf(QStringLiteral("TfAppointment"))->iconSize(), QSize(48, 40));
    QVERIFY(ButtonOf(QStringLiteral("TfSprResources"))->icon().isNull());
    // The tab with a picture shows the picture alone.
    QVERIFY(!page->pcWelcomeTabs->tabIcon(0).isNull());
    QCOMPARE(page->pcWelcomeTabs->tabText(0), QString());
}

// "granted" holds the task numbers, "autoOpen" grants function 6 of task 2, "enabled" says whether
// granted buttons light up, "opened" lists the forms expected as necessary tabs, and "adminShown"
// is the expected visibility of the user administration menu item.
void TstHotelWelcome::rightsEnableButtonsAndOpenForms_data()
{
    QTest::addColumn<QList<int>>("granted");
    QTest::addColumn<bool>("autoOpen");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("adminShown");
    const QStringList none;
    // Only the registered classes open; the others are not built into this program yet.
    const QStringList registered{QStringLiteral("TfAppointment"), QStringLiteral("TfSprResources")};
    QTest::newRow("no rights") << QList<int>{} << false << false << none << false;
    QTest::newRow("task 2") << QList<int>{2} << false << true << none << false;
    QTest::newRow("task 2 with function 6") << QList<int>{2} << true << true << registered << false;
    // Task 777 alone enables no button and shows the administration item.
    QTest::newRow("administration only") << QList<int>{777} << false << false << none << true;
    // Task 23 enables only `TfReserves`, whose tag is 23; the four tag-2 buttons stay disabled.
    QTest::newRow("reservations only") << QList<int>{23} << false << true << none << false;
}

void TstHotelWelcome::rightsEnableButtonsAndOpenForms()
{
    QFETCH(QList<int>, granted);
    QFETCH(bool, autoOpen);
    QFETCH(bool, enabled);
    QFETCH(QStringList, opened);
    QFETCH(bool, adminShown);
    // Replaces the whole rights table for this row.
    tasks = QSet<int>(granted.begin(), granted.end());
    if (autoOpen)
        functions.insert({2, 6});
    // The menu item starts in the opposite state from the expected one, so the test shows that
    // `ApplyRoleRights()` sets it in either direction.
    tm->MenuItem(QStringLiteral("::admin!usersmanage"))->setVisible(!adminShown);

    page->ApplyRoleRights();

    // A button follows the task it names; "enabled" says the granted ones are.
    for (TWelcomeButton *button : page->Buttons())
        QCOMPARE(button->isEnabled(), enabled && granted.contains(button->property("tag").toInt()));
    QCOMPARE(NecessaryTabs(), opened);
    // The welcome page plus one tab for each automatically opened form. With "task 2 with function
    // 6" that is 1 + 2 = 3.
    QCOMPARE(tm->TabCount(), 1 + opened.size());
    QCOMPARE(tm->MenuItem(QStringLiteral("::admin!usersmanage"))->isVisible(), adminShown);
    QCOMPARE(errors, QStringList());
    // Necessary tabs cannot be closed.
    if (!opened.isEmpty())
        QVERIFY(!tm->CloseActiveTab());
}

// A row gives the button's class, whether task 2 is granted, the expected tab count afterwards and
// the error texts expected. Key 0 means a mouse click instead of a key.
void TstHotelWelcome::clickOpensTheFormOfTheButton_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<int>("key"); // pressed on the focused button; 0: a click
    QTest::newRow("registered, granted") << "TfAppointment" << true << 2 << QStringList() << 0;
    QTest::newRow("registered, not granted") << "TfAppointment" << false << 1 << QStringList() << 0;
    // `TfSprResourceHolidays` has no factory, so the click reports an error and no tab opens.
    QTest::newRow("not registered") << "TfSprResourceHolidays" << true << 1
                                    << QStringList{QStringLiteral("Class TfSprResourceHolidays not found")}
                                    << 0;
    QTest::newRow("Enter") << "TfAppointment" << true << 2 << QStringList() << int(Qt::Key_Return);
    QTest::newRow("Space") << "TfAppointment" << true << 2 << QStringList() << int(Qt::Key_Space);
}

void TstHotelWelcome::clickOpensTheFormOfTheButton()
{
    QFETCH(QString, className);
    QFETCH(bool, granted);
    QFETCH(int, tabs);
    QFETCH(QStringList, reported);
    QFETCH(int, key);
    if (granted)
        tasks.insert(2);
    page->ApplyRoleRights();
    TWelcomeButton *button = ButtonOf(className);
    // The rights are checked again on click, not only by the enabled state.
    button->setEnabled(true);

    // Return and Space reach the button through keyboard focus, so `setFocus()` comes first.
    if (key == 0) {
        button->click();
    } else {
        button->setFocus();
        QTest::keyClick(button, Qt::Key(key));
    }

    // With rights the count is 2 (welcome page plus the new form); without rights, or for an
    // unregistered class, it stays at 1.
    QCOMPARE(tm->TabCount(), tabs);
    QCOMPARE(errors, reported);
    if (tabs > 1) {
        QCOMPARE(tm->ActiveForm()->objectName(), className);
        // A form opened by a click is not flagged necessary, unlike forms opened automatically by
        // rights.
        QVERIFY(!tm->ActiveForm()->isNecessary);
    }
}

// The keys go to the logout button, a child of the page, so they have to reach the page on their
// way up. With three inner tabs, Ctrl+Down stops at index 2 and Ctrl+Up stops at 0 instead of
// wrapping. A plain Down arrow leaves the index alone.
void TstHotelWelcome::ctrlUpAndDownSwitchInnerTabs()
{
    AddInnerTab(QStringLiteral("tsSecond"));
    AddInnerTab(QStringLiteral("tsThird"));
    QWidget *target = page->btLogout;
    const QList<QPair<Qt::Key, int>> steps{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                                           {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const auto &[key, expected] : steps) {
        PressKey(target, key, Qt::ControlModifier);
        QCOMPARE(page->pcWelcomeTabs->currentIndex(), expected);
    }
    PressKey(target, Qt::Key_Down, Qt::NoModifier);
    QCOMPARE(page->pcWelcomeTabs->currentIndex(), 0);
}

// After a click opens `TfAppointment` as the active tab, Ctrl+Down sent to that form must not move
// the welcome page's inner tabs.
void TstHotelWelcome::keysOfOtherTabsAreNotTaken()
{
    AddInnerTab(QStringLiteral("tsSecond"));
    tasks.insert(2);
    page->ApplyRoleRights();
    ButtonOf(QStringLiteral("TfAppointment"))->click();
    QVERIFY(tm->ActiveForm() != page);
    PressKey(tm->ActiveForm(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(page->pcWelcomeTabs->currentIndex(), 0);
}

// The logout signal is not emitted during the click; it fires only once posted events are
// delivered.
void TstHotelWelcome::logoutIsPosted()
{
    QSignalSpy logout(tm.get(), &TfTabManager::logoutRequested);
    page->btLogout->click();
    QCOMPARE(logout.count(), 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(logout.count(), 1);
}

// "room" picks the test size of the page relative to the information box, and "expanded" says
// whether that box should still be unfolded.
void TstHotelWelcome::resizingPlacesTabsAndFoldsInfo_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("beside the information") << "wide" << true;
    QTest::newRow("below the information") << "tall" << true;
    QTest::newRow("over the information") << "small" << false;
}

// The page is built outside the tab manager, with `host` as its parent, so it is destroyed with
// `host` at the end of the row. It is first resized to 3000×3000 to record the unfolded
// information box as a reference. The test then sizes it for each case. "wide" fits the tabs to
// the right of the box, with a 20-pixel gap. "tall" fits them below it. "small" leaves only 5
// pixels around the tabs. In every case the tabs are centred vertically; for "small" the height is
// tabs.height + 10, so y = 5.
void TstHotelWelcome::resizingPlacesTabsAndFoldsInfo()
{
    QFETCH(QString, room);
    QFETCH(bool, expanded);
    QWidget host;
    auto *standalone = new TfHotelWelcome(offline.session, &host);
    standalone->Init();
    host.show();
    const QSize tabs = standalone->pcWelcomeTabs->size();
    standalone->resize(3000, 3000);
    const QRect info = standalone->gbInfo->geometry();
    QVERIFY(standalone->InfoExpanded());
    const int right = info.x() + info.width();
    const int below = info.y() + info.height();
    const QSize size = room == QLatin1String("wide")   ? QSize(right + tabs.width() + 40, tabs.height() + 10)
                       : room == QLatin1String("tall") ? QSize(tabs.width() + 10, 2 * below + tabs.height())
                                                       : tabs + QSize(10, 10);

    standalone->resize(size);

    const int left = room == QLatin1String("wide") ? right + 20 : 5;
    QCOMPARE(standalone->pcWelcomeTabs->pos(), QPoint(left, (size.height() - tabs.height()) / 2));
    QCOMPARE(standalone->InfoExpanded(), expanded);
    QCOMPARE(standalone->gbInfo->height() == info.height(), expanded);
    // Folding changes only the box's height; its width stays as it was when unfolded.
    QCOMPARE(standalone->gbInfo->width(), info.width());
}

// The selected tab starts as `tsGuests`. Selecting by name ignores case, so "TSOTHER" finds
// `tsOther`. `gbInfo` names a widget that is not an inner tab, so selecting it fails and leaves
// the current tab unchanged.
void TstHotelWelcome::sessionReadsAndSetsTheSelectedTab()
{
    QCOMPARE(page->SelectedTabName(), QStringLiteral("tsGuests"));
    AddInnerTab(QStringLiteral("tsOther"));
    QVERIFY(page->SelectTabByName(QStringLiteral("TSOTHER")));
    QCOMPARE(page->SelectedTabName(), QStringLiteral("tsOther"));
    QVERIFY(!page->SelectTabByName(QStringLiteral("gbInfo")));
    QCOMPARE(page->SelectedTabName(), QStringLiteral("tsOther"));
}

// Adding favourite 7 with the path "Отель.Ресурсы" makes a button captioned with the part after
// the dot. The button is parented to the page's favourites container and is not visible. Deleting
// the favourite clears it again.
void TstHotelWelcome::favouritesLiveInTheHiddenGroup()
{
    tm->FavoriteAdd(7, QStringLiteral("Отель.Ресурсы"));
    QVERIFY(tm->isFavorite(7));
    QCOMPARE(tm->FavoriteButtons().size(), 1);
    QPushButton *button = tm->FavoriteButtons().first();
    QCOMPARE(button->parentWidget(), page->FavoritesContainer());
    QCOMPARE(button->text(), QStringLiteral("Ресурсы"));
    QVERIFY(!button->isVisible());
    tm->FavoriteDel(7);
    QVERIFY(!tm->isFavorite(7));
}

QTEST_MAIN(TstHotelWelcome)
#include "tst_hotelwelcome.moc"
