/*
 * Tests the tabbed main window. Tab 0 is always the welcome page, and each other tab holds one
 * form created by class name from the registry filled in initTestCase. A form can open sub-forms
 * inside its own tab with ShowAdvModal, and the chain of captions names the tab and the window
 * title. Other tests cover switching and closing tabs with keys, copying tabs, forwarding keys to
 * the active form, favorites, skins, logged-out menus and the Russian toolkit texts. init builds a
 * fresh manager with an offline session and the welcome page; cleanup destroys it and delivers
 * pending deletes, so no form outlives its test.
 */
#include "dataaccess/ovDateUtils.h"
#include "shell/LoginPanel.h"
#include "shell/MultilineImageComboBox.h"
#include "shell/TabManager.h"
#include "shell/TWidgetDialogs.h"
#include "shell/uAdvancedTunableForm.h"
#include "TestDialogs.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>
#include <QVBoxLayout>

#include <memory>

// A working form with two editors and a label that takes no keys.
class TfTabTestForm : public TAdvancedTunableForm
{
    Q_OBJECT

public:
    // Both constructors call build, so the three controls exist however the form is made.
    explicit TfTabTestForm(QWidget *parent = nullptr) : TAdvancedTunableForm(parent) { build(); }
    explicit TfTabTestForm(TovSession &session) : TAdvancedTunableForm(session) { build(); }

    // The label is added last. QLabel takes no keyboard focus by default, so keys sent to it pass
    // on to its parents.
    void build()
    {
        setWindowTitle(QStringLiteral("Test form"));
        edName = new QLineEdit(this);
        edName->setObjectName(QStringLiteral("edName"));
        cbFlag = new QCheckBox(this);
        cbFlag->setObjectName(QStringLiteral("cbFlag"));
        lInfo = new QLabel(QStringLiteral("info"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edName);
        layout->addWidget(cbFlag);
        layout->addWidget(lInfo);
    }

    QLineEdit *edName;
    QCheckBox *cbFlag;
    QLabel *lInfo;
    // Records each key HookKey receives, in order.
    QList<int> hookedKeys;
    // When set, HookKey calls MarkHooked, and the key then never reaches the editor.
    bool consumeKeys = false;

protected:
    // Runs only after HookMessage(QEvent::KeyPress) and only while this form's tab is active, as
    // forwardedKeysReachActiveFormOnce shows.
    void HookKey(QKeyEvent *event) override
    {
        hookedKeys << event->key();
        if (consumeKeys)
            MarkHooked();
    }
};

class TfWelcomeTestForm : public TAdvancedForm
{
    Q_OBJECT

public:
    explicit TfWelcomeTestForm(TovSession &session) : TAdvancedForm(session)
    {
        setWindowTitle(QStringLiteral("Welcome"));
    }
};

class TstTabManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void longCaptionIsShortenedUntilItChanges();
    void ctrlTabWrapsBothWays();
    void ctrlF4ClosesOnlyWhatMayClose_data();
    void ctrlF4ClosesOnlyWhatMayClose();
    void ctrlF4OnSubFormGoesBack();
    void subFormReturnsResultToCaller();
    void backClosesOnlyInnermostSubForm();
    void copyTabGivesSameControlValues();
    void copyTabRefusesWelcomeAndUnimportant();
    void unknownClassReportsItsName();
    void hotkeyOpensSecretFormAndReportsError();
    void closeButtonAndTabListRules();
    void tabMenuRules();
    void forwardedKeysReachActiveFormOnce();
    void findTabBySignFindsTheFirstInstance();
    void favoritesDropHotelPrefixAndStayUnique();
    void titleIsBuiltFromChainUserAndTime();
    void loggedOutMenuStates();
    void skinsAreSelectedByNameWithoutCase();
    void dataLayerMessagesReachTheUser();
    void welcomePageStaysFirst();
    void toolkitSpeaksRussian();
    void skinNamesFitThePickerCells();

private:
    TfTabTestForm *OpenTestForm(const QString &caption = QString());
    // Delivers pending DeferredDelete events so forms closed with deleteLater are destroyed now.
    // The QPointer checks depend on this running first.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<TfTabManager> tm;
    TAdvancedForm *welcome = nullptr;
    TOfflineSession offline;
    // Refers into offline's dialogs. offline is declared just above, so it is constructed before
    // this reference is bound.
    QStringList &errors = offline.dialogs.messages;
    // An empty temporary folder: with no text table in it, every text key reads as itself.
    QTemporaryDir dataDir;
};

void TstTabManager::initTestCase()
{
    // No text table: every key reads as itself.
    SetDataFolder(dataDir.path());
    // Only registered classes can be created by RunFormByClassName.
    RegisterFormClass<TfTabTestForm>();
    RegisterFormClass<TfWelcomeTestForm>();
}

void TstTabManager::init()
{
    errors.clear();
    tm = std::make_unique<TfTabManager>(offline.dialogs);
    tm->SetSession(&offline.session);
    tm->resize(800, 600);
    // Showing the window lets key clicks reach focused widgets and lets tab bar geometry be
    // measured.
    tm->show();
    // Opened first so it is tab 0. The false argument makes it an ordinary form rather than a
    // necessary one.
    welcome = tm->RunFormByClassName(QStringLiteral("TfWelcomeTestForm"), false);
    tm->SetWelcomePage(welcome);
}

void TstTabManager::cleanup()
{
    tm.reset();
    // Deleting the manager may post deferred deletes for its forms, and these are delivered before
    // the next test.
    FlushDeletes();
}

TfTabTestForm *TstTabManager::OpenTestForm(const QString &caption)
{
    auto *form =
        qobject_cast<TfTabTestForm *>(tm->RunFormByClassName(QStringLiteral("TfTabTestForm"), false));
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    return form;
}

// A caption over 25 characters becomes its first 25 plus "..." when the tab is registered. A later
// caption change made through OnCaptionChanged is shown in full. For example, the 30-character
// caption here shows as "Справочник ресурсов гости...".
void TstTabManager::longCaptionIsShortenedUntilItChanges()
{
    auto *form = new TfTabTestForm;
    form->setWindowTitle(QStringLiteral("Справочник ресурсов гостиницы"));
    QCOMPARE(form->windowTitle().size(), 29);
    form->setWindowTitle(form->windowTitle() + QStringLiteral("!"));
    form->OnCaptionChanged = [this](TAdvancedForm *sender, const QString &caption) {
        tm->UpdateTabCaption(sender, caption);
    };
    tm->RegTab(form);
    // Index 1, since the welcome page holds index 0.
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Справочник ресурсов гости..."));
    QCOMPARE(tm->ActiveForm(), form);

    form->setWindowTitle(QStringLiteral("Новый заголовок, который длиннее двадцати пяти"));
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Новый заголовок, который длиннее двадцати пяти"));
}

// With tabs 0..2, Ctrl+Tab from tab 2 wraps to 0. Ctrl+Shift+Backtab from 0 wraps to 2, and from 2
// it steps back to 1.
void TstTabManager::ctrlTabWrapsBothWays()
{
    OpenTestForm(QStringLiteral("A"));
    TfTabTestForm *last = OpenTestForm(QStringLiteral("B"));
    QCOMPARE(tm->ActiveTabIndex(), 2);

    QTest::keyClick(last->edName, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tm->ActiveTabIndex(), 0);
    // The welcome page's stacked widget must actually show it, not only select its tab.
    QCOMPARE(qobject_cast<QStackedWidget *>(welcome->parentWidget())->currentWidget(), welcome);

    QTest::keyClick(welcome, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tm->ActiveTabIndex(), 2);
    QTest::keyClick(last->edName, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tm->ActiveTabIndex(), 1);
    // The keys are the window's: the editor saw none of them.
    QVERIFY(last->edName->text().isEmpty());
}

void TstTabManager::ctrlF4ClosesOnlyWhatMayClose_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closes");
    // Kind 0 is the welcome page, kind 1 a form opened as necessary (second argument true), and
    // kind 2 an ordinary form.
    QTest::newRow("welcome page") << 0 << false;
    QTest::newRow("necessary form") << 1 << false;
    QTest::newRow("ordinary form") << 2 << true;
}

void TstTabManager::ctrlF4ClosesOnlyWhatMayClose()
{
    QFETCH(int, kind);
    QFETCH(bool, closes);
    TAdvancedForm *target = welcome;
    if (kind > 0) {
        target = tm->RunFormByClassName(QStringLiteral("TfTabTestForm"), kind == 1);
    }
    tm->ActivateTabIndex(tm->TabIndexOfForm(target));
    const int before = tm->TabCount();
    // A QPointer goes null when the form is deleted, which tells closing apart from hiding.
    QPointer<TAdvancedForm> watched = target;

    QTest::keyClick(target, Qt::Key_F4, Qt::ControlModifier);
    FlushDeletes();
    QCOMPARE(tm->TabCount(), closes ? before - 1 : before);
    QCOMPARE(watched.isNull(), closes);
    // After a close, the welcome page becomes active.
    if (closes)
        QCOMPARE(tm->ActiveForm(), welcome);
}

// Ctrl+F4 on a sub-form closes only the sub-form. The tab stays, its text returns to the caller's
// caption, and CanModalBack is cleared.
void TstTabManager::ctrlF4OnSubFormGoesBack()
{
    TfTabTestForm *caller = OpenTestForm(QStringLiteral("Caller"));
    QPointer<TfTabTestForm> sub = new TfTabTestForm(caller);
    sub->setWindowTitle(QStringLiteral("Sub"));
    // A null callback means nothing is told when the sub-form returns. The tab text switches to
    // the sub-form's caption at once.
    caller->ShowAdvModal(sub, nullptr);
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Sub"));

    QTest::keyClick(sub->edName, Qt::Key_F4, Qt::ControlModifier);
    FlushDeletes();
    QVERIFY(sub.isNull());
    // Two tabs remain: the welcome page and the caller.
    QCOMPARE(tm->TabCount(), 2);
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Caller"));
    QVERIFY(!caller->CanModalBack);
}

// While the sub-form is open, the caller has CanModalBack set, AdvModalForm points to the
// sub-form, the caller's stack shows the sub-form, and the caption chain becomes the tab hint.
// ModalReturn then runs the callback, destroys the sub-form and restores the caller.
void TstTabManager::subFormReturnsResultToCaller()
{
    TfTabTestForm *caller = OpenTestForm(QStringLiteral("Caller"));
    QPointer<TfTabTestForm> sub = new TfTabTestForm(caller);
    sub->setWindowTitle(QStringLiteral("Sub"));
    QString result;
    TAdvancedForm *resultSender = nullptr;
    caller->ShowAdvModal(sub, [&](TAdvancedForm *sender) {
        resultSender = sender;
        // The callback reads the sub-form's editor, so ModalReturn must call it before the
        // sub-form is destroyed. The "42" read back proves that order.
        result = static_cast<TfTabTestForm *>(sender)->edName->text();
    });
    QVERIFY(caller->CanModalBack);
    QVERIFY(sub->isModal);
    QCOMPARE(caller->AdvModalForm(), sub.data());
    auto *stack = qobject_cast<QStackedWidget *>(caller->parentWidget());
    QCOMPARE(stack->currentWidget(), sub.data());
    QCOMPARE(caller->CaptionChain(), QStringLiteral("Caller -> Sub"));
    QCOMPARE(tm->TabHint(1), QStringLiteral("Caller -> Sub"));

    sub->edName->setText(QStringLiteral("42"));
    sub->ModalReturn();
    FlushDeletes();
    QCOMPARE(result, QStringLiteral("42"));
    QVERIFY(resultSender != nullptr);
    QVERIFY(sub.isNull());
    QVERIFY(!caller->CanModalBack);
    QCOMPARE(caller->AdvModalForm(), nullptr);
    QCOMPARE(stack->currentWidget(), caller);
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Caller"));
}

// With two nested sub-forms, the tab menu's ::backtab removes only the innermost one. The caller
// then still has CanModalBack set and reports the middle form as its sub-form.
void TstTabManager::backClosesOnlyInnermostSubForm()
{
    TfTabTestForm *caller = OpenTestForm(QStringLiteral("Caller"));
    auto *middle = new TfTabTestForm(caller);
    middle->setWindowTitle(QStringLiteral("Middle"));
    caller->ShowAdvModal(middle, nullptr);
    QPointer<TfTabTestForm> inner = new TfTabTestForm(middle);
    inner->setWindowTitle(QStringLiteral("Inner"));
    middle->ShowAdvModal(inner, nullptr);
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Inner"));
    QCOMPARE(caller->CaptionChain(), QStringLiteral("Caller -> Middle -> Inner"));

    // The popup must be prepared for tab 1 before its menu items act on that tab.
    QVERIFY(tm->PrepareTabPopup(1));
    tm->MenuItem(QStringLiteral("::backtab"))->trigger();
    FlushDeletes();
    QVERIFY(inner.isNull());
    QCOMPARE(caller->AdvModalForm(), middle);
    QVERIFY(caller->CanModalBack);
    QCOMPARE(tm->TabControl()->tabText(1), QStringLiteral("Middle"));
    QCOMPARE(qobject_cast<QStackedWidget *>(caller->parentWidget())->currentWidget(), middle);
}

// CopyTab opens a new instance of the active form's class with the same control values, as a new
// active tab. CopyTabFast does the same, and neither reports an error.
void TstTabManager::copyTabGivesSameControlValues()
{
    TfTabTestForm *original = OpenTestForm();
    original->edName->setText(QStringLiteral("Номер 12"));
    original->cbFlag->setChecked(true);

    auto *copy = qobject_cast<TfTabTestForm *>(tm->CopyTab());
    QVERIFY(copy != nullptr);
    QVERIFY(copy != original);
    QCOMPARE(tm->TabCount(), 3);
    QCOMPARE(tm->ActiveForm(), copy);
    QCOMPARE(copy->edName->text(), QStringLiteral("Номер 12"));
    QVERIFY(copy->cbFlag->isChecked());

    // Tab 1 is the original, so the fast copy is taken from it and not from the copy made just
    // before.
    tm->ActivateTabIndex(1);
    auto *fast = qobject_cast<TfTabTestForm *>(tm->CopyTabFast());
    QVERIFY(fast != nullptr);
    QCOMPARE(fast->edName->text(), QStringLiteral("Номер 12"));
    QVERIFY(errors.isEmpty());
}

// The welcome page cannot be copied, and neither can a form marked isUnimportant. In both cases
// nothing is returned and no tab is added.
void TstTabManager::copyTabRefusesWelcomeAndUnimportant()
{
    QCOMPARE(tm->CopyTab(), nullptr);
    TfTabTestForm *form = OpenTestForm();
    form->isUnimportant = true;
    QCOMPARE(tm->CopyTabFast(), nullptr);
    QCOMPARE(tm->TabCount(), 2);
}

// An unknown class name throws TFormClassNotFound, whose message names the class, and no tab is
// added.
void TstTabManager::unknownClassReportsItsName()
{
    try {
        tm->RunFormByClassName(QStringLiteral("TfNoSuchForm"), false);
        QFAIL("no error raised");
    } catch (const TFormClassNotFound &error) {
        QCOMPARE(error.message(), QStringLiteral("Class TfNoSuchForm not found"));
    }
    QCOMPARE(tm->TabCount(), 1);
    // The registry holds the form bases as well, without regard to case.
    QVERIFY(IsFormClassRegistered(QStringLiteral("TAdvancedForm")));
    QVERIFY(IsFormClassRegistered(QStringLiteral("tadvancedtunableform")));
}

// Ctrl+Shift+Alt+F9 asks for TfHotelSecret, which is not registered here. The failure text reaches
// the dialogs' messages, and no tab opens.
void TstTabManager::hotkeyOpensSecretFormAndReportsError()
{
    QTest::keyClick(welcome, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(errors, QStringList{QStringLiteral("Class TfHotelSecret not found")});
    QCOMPARE(tm->TabCount(), 1);
}

// Neither the welcome page nor a form opened as necessary gets a close button. The tab-list button
// is absent while only the welcome page exists and appears once a second tab opens.
void TstTabManager::closeButtonAndTabListRules()
{
    QVERIFY(!tm->HasCloseButton(0));
    QVERIFY(!tm->HasTabListButton());
    OpenTestForm();
    QVERIFY(tm->HasCloseButton(1));
    QVERIFY(!tm->HasCloseButton(0));
    QVERIFY(tm->HasTabListButton());
    tm->RunFormByClassName(QStringLiteral("TfTabTestForm"), true);
    QVERIFY(!tm->HasCloseButton(2));
    QVERIFY(!tm->HasCloseButton(1));
}

// The popup is refused for the welcome tab and for a negative index. For another tab it activates
// that tab and returns true. ::backtab follows CanModalBack, and the copy items are hidden for an
// isUnimportant form.
void TstTabManager::tabMenuRules()
{
    QVERIFY(!tm->PrepareTabPopup(0));
    QVERIFY(!tm->PrepareTabPopup(-1));
    TfTabTestForm *form = OpenTestForm();
    tm->ActivateTabIndex(0);
    QVERIFY(tm->PrepareTabPopup(1));
    QCOMPARE(tm->ActiveTabIndex(), 1);
    QVERIFY(!tm->MenuItem(QStringLiteral("::backtab"))->isVisible());
    QVERIFY(tm->MenuItem(QStringLiteral("::copytab"))->isVisible());

    form->isUnimportant = true;
    form->CanModalBack = true;
    QVERIFY(tm->PrepareTabPopup(1));
    QVERIFY(tm->MenuItem(QStringLiteral("::backtab"))->isVisible());
    QVERIFY(!tm->MenuItem(QStringLiteral("::copytab"))->isVisible());
    QVERIFY(!tm->MenuItem(QStringLiteral("::copytabfast"))->isVisible());
    // CanModalBack was set by hand with no sub-form behind it, so it is cleared again here.
    form->CanModalBack = false;
}

// After HookMessage(KeyPress), keys in the active form reach HookKey before the focused control,
// and MarkHooked stops them there. A key the label ignores rises through the parents but is
// recorded only once. Keys on another tab are not forwarded, and after UnhookMessages none are.
void TstTabManager::forwardedKeysReachActiveFormOnce()
{
    TfTabTestForm *form = OpenTestForm();
    form->HookMessage(QEvent::KeyPress);
    form->consumeKeys = true;
    QTest::keyClick(form->edName, Qt::Key_A);
    QCOMPARE(form->hookedKeys, QList<int>{Qt::Key_A});
    QVERIFY(form->edName->text().isEmpty());

    form->consumeKeys = false;
    form->hookedKeys.clear();
    QTest::keyClick(form->edName, Qt::Key_B);
    // keyClick without Shift types the lower-case letter.
    QCOMPARE(form->edName->text(), QStringLiteral("b"));
    // A key the label ignores bubbles up through the form's parents; it is forwarded once.
    QTest::keyClick(form->lInfo, Qt::Key_C);
    QCOMPARE(form->hookedKeys, (QList<int>{Qt::Key_B, Qt::Key_C}));

    // Another tab's keys are not forwarded to it.
    form->hookedKeys.clear();
    tm->ActivateTabIndex(0);
    QTest::keyClick(welcome, Qt::Key_D);
    QVERIFY(form->hookedKeys.isEmpty());

    form->UnhookMessages();
    tm->ActivateTabIndex(1);
    QTest::keyClick(form->edName, Qt::Key_E);
    QVERIFY(form->hookedKeys.isEmpty());
}

// FindTabBySign gives the tab index of another form carrying the sign, or -1 when only the asking
// form has it. Here the second form finds the first at index 1, and ActivateTab switches to it.
void TstTabManager::findTabBySignFindsTheFirstInstance()
{
    TfTabTestForm *first = OpenTestForm();
    QCOMPARE(first->FindTabBySign(QStringLiteral("AdminUserManage")), -1);
    QCOMPARE(first->Signs(), QStringLiteral("AdminUserManage"));
    TfTabTestForm *second = OpenTestForm();
    QCOMPARE(second->FindTabBySign(QStringLiteral("AdminUserManage")), 1);
    second->ActivateTab(1);
    QCOMPARE(tm->ActiveForm(), first);
}

// Adding the same id again is ignored, so id 7 keeps its first text with the leading "Отель."
// removed. Each button is 32 pixels high, and FavoriteDel removes only the id it is given.
void TstTabManager::favoritesDropHotelPrefixAndStayUnique()
{
    tm->FavoriteAdd(7, QStringLiteral("Отель.Ресурсы"));
    tm->FavoriteAdd(7, QStringLiteral("Другой"));
    tm->FavoriteAdd(9, QStringLiteral("Группы"));
    const QList<QPushButton *> buttons = tm->FavoriteButtons();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("Ресурсы"));
    QCOMPARE(buttons.at(0)->height(), 32);
    QVERIFY(tm->isFavorite(7));
    tm->FavoriteDel(7);
    QVERIFY(!tm->isFavorite(7));
    QVERIFY(tm->isFavorite(9));
}

// BuildTitle joins the application title, " -> " and the chain when there is one, three spaces,
// then in brackets the user label and name, five spaces, and the time label with the date as
// dd.MM.yyyy and the time to the minute. For example, 09:05:30 shows as 09:05.
void TstTabManager::titleIsBuiltFromChainUserAndTime()
{
    const QDateTime at(QDate(2015, 2, 1), QTime(9, 5, 30));
    QCOMPARE(TfTabManager::BuildTitle(QStringLiteral("Orvanta"), QStringLiteral("A -> B"),
                                      QStringLiteral("Пользователь"), QStringLiteral("Иванов"),
                                      QStringLiteral("Время"), at),
             QStringLiteral("Orvanta -> A -> B   [Пользователь: Иванов     Время: 01.02.2015 09:05]"));
    QCOMPARE(TfTabManager::BuildTitle(QStringLiteral("Orvanta"), QString(), QStringLiteral("U"),
                                      QStringLiteral("x"), QStringLiteral("D"), at),
             QStringLiteral("Orvanta   [U: x     D: 01.02.2015 09:05]"));

    // Logged out the caption stays as it is.
    const QString before = tm->windowTitle();
    OpenTestForm(QStringLiteral("Form"));
    QCOMPARE(tm->windowTitle(), before);
    // Logging in adds the active form's caption and the user. With no text table, the label
    // appears as its key "::username".
    tm->SetSessionState(true, QStringLiteral("Иванов"));
    QVERIFY(tm->windowTitle().startsWith(tm->ApplicationTitle() +
                                         QStringLiteral(" -> Form   [::username: Иванов")));
    // The title shows the time to the minute, and the clock refreshes it every 60000 ms, which is
    // one minute.
    QCOMPARE(tm->ClockTimer()->interval(), 60000);

    // A form shown inside the tab (a pick list) names the tab and the title while it is open, even
    // when it is named after it opened, and not after it is gone.
    auto *caller = qobject_cast<TAdvancedForm *>(tm->ActiveForm());
    QPointer<TfTabTestForm> sub = new TfTabTestForm(caller);
    sub->setWindowTitle(QStringLiteral("Справочник"));
    // The callback is empty; only the captions matter here.
    caller->ShowAdvModal(sub, [](TAdvancedForm *) {});
    sub->setWindowTitle(QStringLiteral("Ресурсы"));
    QCOMPARE(tm->TabControl()->tabText(tm->TabControl()->currentIndex()), QStringLiteral("Ресурсы"));
    QVERIFY2(tm->windowTitle().contains(QStringLiteral("Form -> Ресурсы   [")),
             qPrintable(tm->windowTitle()));
    sub->ModalReturn();
    FlushDeletes();
    QVERIFY2(tm->windowTitle().contains(QStringLiteral(" -> Form   [")), qPrintable(tm->windowTitle()));
    // Logged out, the login panel's title names neither a form nor a user.
    tm->SetSessionState(false);
    QCOMPARE(tm->windowTitle(), tm->ApplicationTitle());
}

// Logged out, logout, the welcome page item and password change are disabled, user management is
// hidden, new certificate and the login button are enabled. Logging in swaps logout and new
// certificate. The short date format is dd.MM.yyyy.
void TstTabManager::loggedOutMenuStates()
{
    tm->SetSessionState(false);
    QVERIFY(!tm->MenuItem(QStringLiteral("::logout"))->isEnabled());
    QVERIFY(!tm->MenuItem(QStringLiteral("::TfHotelWelcome"))->isEnabled());
    QVERIFY(!tm->MenuItem(QStringLiteral("::changeuserpassword"))->isEnabled());
    QVERIFY(tm->MenuItem(QStringLiteral("::newusercert"))->isEnabled());
    QVERIFY(!tm->MenuItem(QStringLiteral("::admin!usersmanage"))->isVisible());
    QVERIFY(tm->LoginPanel()->bLogin->isEnabled());
    tm->SetSessionState(true, QStringLiteral("u"));
    QVERIFY(tm->MenuItem(QStringLiteral("::logout"))->isEnabled());
    QVERIFY(!tm->MenuItem(QStringLiteral("::newusercert"))->isEnabled());
    QCOMPARE(ovutil::formatSettings().shortDateFormat, QStringLiteral("dd.MM.yyyy"));
}

// Selection ignores case. An unknown name returns false and applies nothing, so a single
// successful selection gives one skinApplied signal. iMaginary has an empty sheet, so selecting it
// clears the application style sheet.
void TstTabManager::skinsAreSelectedByNameWithoutCase()
{
    QSignalSpy applied(tm.get(), &TfTabManager::skinApplied);
    tm->AddSkin(QStringLiteral("iMaginary"), QIcon(), QString());
    tm->AddSkin(QStringLiteral("Blue"), QIcon(), QStringLiteral("QWidget { color: navy; }"));
    QCOMPARE(tm->SkinNames(), (QStringList{QStringLiteral("iMaginary"), QStringLiteral("Blue")}));
    QCOMPARE(tm->CurrentSkinName(), QString());
    QVERIFY(!tm->SelectSkin(QStringLiteral("Green")));
    QVERIFY(tm->SelectSkin(QStringLiteral("blue")));
    QCOMPARE(tm->CurrentSkinName(), QStringLiteral("Blue"));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: navy; }"));
    tm->SelectSkin(QStringLiteral("IMAGINARY"));
    QCOMPARE(qApp->styleSheet(), QString());
}

namespace
{
// Runs show() and returns what the modal window it opened said, closing it.
QString modalText(const std::function<void()> &show)
{
    QString text;
    // A zero timer fires once an event loop runs, which is the loop the modal window starts inside
    // show(). That lets it read the window and close it, after which show() returns.
    QTimer::singleShot(0, [&text] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text = box->text();
        else if (modal && modal->findChild<QPlainTextEdit *>())
            text = modal->windowTitle() + u'|' + modal->findChild<QPlainTextEdit *>()->toPlainText();
        if (modal)
            modal->close();
    });
    show();
    return text;
}
} // namespace

// Message shows its text in a message box. TextList shows a window titled with the heading and
// listing the lines joined by newlines.
void TstTabManager::dataLayerMessagesReachTheUser()
{
    TWidgetDialogs dialogs; // what the desk hands to its connection and sessions
    QCOMPARE(modalText([&dialogs] { dialogs.Message(QStringLiteral("Запись заблокирована пользователем")); }),
             QStringLiteral("Запись заблокирована пользователем"));
    QCOMPARE(modalText([&dialogs] {
                 dialogs.TextList(QStringLiteral("Контроль целостности данных"),
                                  {QStringLiteral("первая"), QStringLiteral("вторая")});
             }),
             QStringLiteral("Контроль целостности данных|первая\nвторая"));
}

// Whichever way a tab is moved, the welcome page stays at index 0 and no tab is lost. Pressing on
// a tab turns dragging off for the welcome page and on for the others.
void TstTabManager::welcomePageStaysFirst()
{
    OpenTestForm(QStringLiteral("A"));
    OpenTestForm(QStringLiteral("B"));
    QTabBar *bar = tm->TabControl();
    bar->moveTab(0, 2); // the welcome page away from the front
    QCOMPARE(tm->TabForm(0), welcome);
    bar->moveTab(2, 0); // another tab dropped before it
    QCOMPARE(tm->TabForm(0), welcome);
    QCOMPARE(tm->TabCount(), 3);
    // A drag cannot start on the welcome page; it can on the others.
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(!bar->isMovable());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QVERIFY(bar->isMovable());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
}

// Expects a Russian locale, a date editor format of dd.MM.yyyy, and a translated Cancel button.
void TstTabManager::toolkitSpeaksRussian()
{
    QCOMPARE(QLocale().language(), QLocale::Russian);
    QDateEdit editor;
    QCOMPARE(editor.displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
}

void TstTabManager::skinNamesFitThePickerCells()
{
    TMultilineImageComboBox picker;
    // A 15-point font stands in for a large display scale.
    picker.setFont(QFont(picker.font().family(), 15)); // as at a large scale
    for (const QString &name :
         {QStringLiteral("iMaginary"), QStringLiteral("Полночь"), QStringLiteral("Лазурь")})
        picker.addItem(name);
    QFont bold = picker.font();
    bold.setBold(true);
    // Each name, in bold at that size, must be narrower than one picker cell.
    for (int i = 0; i < picker.count(); ++i)
        QVERIFY(QFontMetrics(bold).horizontalAdvance(picker.itemText(i)) < picker.CellSize().width());
}

QTEST_MAIN(TstTabManager)
#include "tst_tabmanager.moc"
