/*
 * Checks the state element of advanced forms: GetState builds an element named after the form's
 * class, with one child per editor kind, and each attribute is named after a component and holds
 * its value as text. SetState reads such an element back into the editors; unknown names, names
 * under the wrong kind and unreadable dates are passed over, while a non-integer value for the
 * multi-check combo throws TovStateError. Further tests cover how Init translates a "::" caption
 * and hands a print button to the session, how forms reach their TTabHost without a main window,
 * and the grid size of the skin picker. initTestCase sets the data folder and the date and time
 * formats before any form is built.
 */
#include "dataaccess/ovDateUtils.h"
#include "shell/MultilineImageComboBox.h"
#include "shell/ovCheckComboBox.h"
#include "shell/TabHost.h"
#include "shell/uAdvancedTunableForm.h"
#include "TestDialogs.h"
#include "text/TextLoading.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// One editor of every kind the state element keeps, plus widgets it must leave out.
class TfEditorsForm : public TAdvancedTunableForm
{
    Q_OBJECT

public:
    // One constructor builds the form outside any session and one inside a session; both add the
    // same editors, so states from either match.
    explicit TfEditorsForm(QWidget *parent = nullptr) : TAdvancedTunableForm(parent) { build(); }
    explicit TfEditorsForm(TovSession &session) : TAdvancedTunableForm(session) { build(); }

private:
    void build()
    {
        // Items carry data, so the state keeps the current item's data (20 for index 1), not its
        // index.
        auto *lookup = Add(new QComboBox(this), "cbLookup");
        lookup->addItem(QStringLiteral("десять"), 10);
        lookup->addItem(QStringLiteral("двадцать"), 20);
        lookup->addItem(QStringLiteral("тридцать"), 30);
        // Items without data are kept by index, 2 for "c".
        auto *plain = Add(new QComboBox(this), "cbPlain");
        plain->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        auto *empty = Add(new QComboBox(this), "cbEmpty");
        empty->addItem(QStringLiteral("x"), 1);
        // An index of -1 leaves the combo with no value, so GetState writes no attribute for it.
        empty->setCurrentIndex(-1);
        Add(new QCheckBox(this), "chkFlag");
        Add(new QDateEdit(this), "deDate");
        // QDateTimeEdit also goes under DateEdit, but its value keeps the time part after the
        // date.
        Add(new QDateTimeEdit(this), "deStamp");
        Add(new QCalendarWidget(this), "dnDay");
        // The state keeps the text as the mask shows it, 1234 as "12-34".
        Add(new QLineEdit(this), "meCode")->setInputMask(QStringLiteral("99-99"));
        Add(new QLineEdit(this), "edName");
        Add(new QPlainTextEdit(this), "mmNote");
        Add(new QTextEdit(this), "teRich");
        auto *count = Add(new QSpinBox(this), "ceCount");
        // The suffix is part of the saved text, so 7 becomes "7 шт".
        count->setSuffix(QStringLiteral(" шт"));
        auto *sum = Add(new QDoubleSpinBox(this), "ceSum");
        // The C locale gives a decimal point, so 12.5 is saved as "12.50" with the spin box's two
        // decimals.
        sum->setLocale(QLocale::c());
        sum->setMaximum(100000);
        // The group box is not saved; the radio buttons inside it are saved under RadioButton as 1
        // or 0.
        auto *group = Add(new QGroupBox(this), "grpRadio");
        Add(new QRadioButton(group), "rbFirst");
        Add(new QRadioButton(group), "rbSecond");
        auto *checks = Add(new TovCheckComboBox(this), "ccDays");
        for (const char *day : {"пн", "вт", "ср"})
            checks->AddCheckItem(QString::fromUtf8(day));
        // The form's only push button; Init is expected to hand it to the session's
        // PrintButtonAttacher, and GetState writes nothing for it.
        Add(new QPushButton(QStringLiteral("::system!print"), this), "btPrint");
    }

public:
    // Only names the widget: the parent comes from the constructor argument, and the state keys
    // its attributes by this object name.
    template <class T> T *Add(T *widget, const char *name)
    {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    }
    // findChild searches recursively, so the radio buttons inside the group are found; a wrong
    // name gives nullptr.
    template <class T> T *W(const char *name) const { return findChild<T *>(QString::fromLatin1(name)); }

    // Values different from the editors' defaults.
    void Fill()
    {
        W<QComboBox>("cbLookup")->setCurrentIndex(1);
        W<QComboBox>("cbPlain")->setCurrentIndex(2);
        W<QCheckBox>("chkFlag")->setChecked(true);
        W<QDateEdit>("deDate")->setDate(QDate(2015, 2, 1));
        W<QDateTimeEdit>("deStamp")->setDateTime(QDateTime(QDate(2015, 2, 1), QTime(10, 30, 15)));
        W<QCalendarWidget>("dnDay")->setSelectedDate(QDate(2016, 3, 4));
        W<QLineEdit>("meCode")->setText(QStringLiteral("1234"));
        W<QLineEdit>("edName")->setText(QStringLiteral("Иванов"));
        W<QPlainTextEdit>("mmNote")->setPlainText(QStringLiteral("две\nстроки"));
        W<QTextEdit>("teRich")->setPlainText(QStringLiteral("rich"));
        W<QSpinBox>("ceCount")->setValue(7);
        W<QDoubleSpinBox>("ceSum")->setValue(12.5);
        W<QRadioButton>("rbSecond")->setChecked(true);
        // The multi-check combo is read back as "5".
        W<TovCheckComboBox>("ccDays")->SetEditValue(5);
    }
};

// A form with no editors: its state element has no children, and its caption shows Init's handling
// of keys.
class TfCaptionForm : public TAdvancedForm
{
    Q_OBJECT

public:
    explicit TfCaptionForm(QWidget *parent = nullptr) : TAdvancedForm(parent) {}
    explicit TfCaptionForm(TovSession &session) : TAdvancedForm(session) {}
};

// A window that hosts forms without being the main window: what the forms ask of it is recorded.
class TRecordingHost : public TTabHost
{
public:
    // Forms in the order they were registered; ActiveForm treats the last one as active.
    QList<TAdvancedForm *> tabs;
    QList<QPair<TAdvancedForm *, int>> hooks;
    QStringList log;

    int TabCount() const override { return int(tabs.size()); }
    TAdvancedForm *TabForm(int index) const override { return tabs.value(index); }
    TAdvancedForm *ActiveForm() const override { return tabs.isEmpty() ? nullptr : tabs.last(); }
    void ActivateTabIndex(int index) override { log << QStringLiteral("activate %1").arg(index); }
    // SetTabHost comes before the append; it is what lets a form pass on hooks it kept from before
    // it had a host, as the test sees a hook right after registration.
    void RegTab(TAdvancedForm *form) override
    {
        form->SetTabHost(this);
        tabs << form;
    }
    // Called when a form is destroyed; removeAll leaves the list unchanged for a form that was
    // never registered.
    void DeletePageByForm(TAdvancedForm *form) override { tabs.removeAll(form); }
    TAdvancedForm *RunFormByClassName(const QString &, bool) override { return nullptr; }
    void AddHook(TAdvancedForm *form, int message) override { hooks.append({form, message}); }
    // Drops every hook of the form, whatever its message.
    void RemoveHooks(TAdvancedForm *form) override
    {
        hooks.removeIf([form](const QPair<TAdvancedForm *, int> &h) { return h.first == form; });
    }
    int HookCurrentMessage() const override { return 0; }
    void SetHooked() override { log << QStringLiteral("hooked"); }
    void SetFavoritesContainer(QWidget *) override {}
    QAction *MenuItem(const QString &) const override { return nullptr; }
    void PostLogout() override { log << QStringLiteral("logout"); }
};

class TstAdvancedForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void elementHasNineChildrenInOrder();
    void stateValueOfEachKind_data();
    void stateValueOfEachKind();
    void stateRoundTripsIntoAFreshForm_data();
    void stateRoundTripsIntoAFreshForm();
    void nullLookupIsSkipped();
    void setStateIgnoresUnknownAndForeignAttributes();
    void unreadableDateIsSkipped();
    void badCheckComboValueAbortsTheRest();
    void baseStateIsNamedAfterTheClass();
    void initTranslatesTemplateCaption();
    void printButtonIsAttachedOnlyWhenPresent();
    void formsWorkThroughTheirTabHost();
    void skinPickerGrid_data();
    void skinPickerGrid();

private:
    // Removed with its contents when the test object is destroyed; it serves as the data folder
    // for all tests.
    QTemporaryDir dataDir;
};

// No main window exists here: every request goes to the host the form was registered with.
void TstAdvancedForm::formsWorkThroughTheirTabHost()
{
    // The host is on the stack and outlives both forms, because a destroyed form calls back into
    // it.
    TRecordingHost host;
    auto *form = new TfCaptionForm;
    form->HookMessage(QEvent::KeyPress); // before it has a tab: kept until it gets one
    QVERIFY(host.hooks.isEmpty());
    host.RegTab(form);
    QCOMPARE(host.hooks.size(), 1);
    QCOMPARE(host.hooks.first().second, int(QEvent::KeyPress));

    auto *slave = new TfCaptionForm;
    // The slave is registered with the host of its master, so the host now has two tabs.
    form->OpenSlaveTab(slave, true);
    QCOMPARE(host.tabs.size(), 2);
    QCOMPARE(slave->TabHost(), static_cast<TTabHost *>(&host));
    QCOMPARE(form->FindTabBySign(QStringLiteral("x")), -1);
    QCOMPARE(slave->FindTabBySign(QStringLiteral("x")), 0);
    slave->ActivateTab(0);
    // Both calls are forwarded to the host, which logs them in the order they were made.
    form->MarkHooked();
    QCOMPARE(host.log, QStringList({QStringLiteral("activate 0"), QStringLiteral("hooked")}));

    // The slave goes first; each deletion removes that form's tab and hooks from the host.
    delete slave;
    delete form; // a form leaves its host with its tab and its hooks
    QVERIFY(host.tabs.isEmpty());
    QVERIFY(host.hooks.isEmpty());
}

void TstAdvancedForm::initTestCase()
{
    // Sets the data folder and the formats the dates in the state are written in, day first with a
    // 24-hour time.
    SetDataFolder(dataDir.path());
    ovutil::setFormatSettings({QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")});
}

void TstAdvancedForm::elementHasNineChildrenInOrder()
{
    // Built without Fill: the layout of the element does not depend on the values.
    TfEditorsForm form;
    const QDomElement state = form.GetState();
    QCOMPARE(state.tagName(), QStringLiteral("TfEditorsForm"));
    // Built in the scratch document "dummy", from which it moves into another document.
    QCOMPARE(state.parentNode().toElement().tagName(), QStringLiteral("dummy"));
    // importNode copies the element deeply into the new document, which must keep the class name
    // as the tag.
    QDomDocument session;
    session.appendChild(session.createElement(QStringLiteral("Forms")))
        .appendChild(session.importNode(state, true));
    QCOMPARE(session.documentElement().firstChildElement().tagName(), QStringLiteral("TfEditorsForm"));
    QStringList children;
    for (QDomElement c = state.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName();
    // The order is fixed by kind, not by the order of creation: QLineEdit is split into MaskEdit
    // and TextEdit by its mask, both spin boxes are CalcEdit, and the calendar is DateNavigator.
    QCOMPARE(children, (QStringList{"ComboBox", "CheckBox", "DateEdit", "DateNavigator", "MaskEdit",
                                    "TextEdit", "CalcEdit", "RadioButton", "CheckComboBox"}));
}

void TstAdvancedForm::stateValueOfEachKind_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("value");
    // Each row names the child kind, the component's object name, and the text Fill leads to; the
    // round-trip test reuses these rows.
    QTest::newRow("lookup by identifier") << "ComboBox"
                                          << "cbLookup"
                                          << "20";
    QTest::newRow("list without identifiers") << "ComboBox"
                                              << "cbPlain"
                                              << "2";
    QTest::newRow("check box") << "CheckBox"
                               << "chkFlag"
                               << "1";
    QTest::newRow("date without time") << "DateEdit"
                                       << "deDate"
                                       << "01.02.2015";
    QTest::newRow("date with time") << "DateEdit"
                                    << "deStamp"
                                    << "01.02.2015 10:30:15";
    QTest::newRow("calendar") << "DateNavigator"
                              << "dnDay"
                              << "04.03.2016";
    QTest::newRow("masked") << "MaskEdit"
                            << "meCode"
                            << "12-34";
    QTest::newRow("line") << "TextEdit"
                          << "edName"
                          << "Иванов";
    QTest::newRow("plain memo") << "TextEdit"
                                << "mmNote"
                                << "две\nстроки";
    QTest::newRow("rich memo") << "TextEdit"
                               << "teRich"
                               << "rich";
    QTest::newRow("integer with suffix") << "CalcEdit"
                                         << "ceCount"
                                         << "7 шт";
    QTest::newRow("decimal") << "CalcEdit"
                             << "ceSum"
                             << "12.50";
    QTest::newRow("radio checked") << "RadioButton"
                                   << "rbSecond"
                                   << "1";
    QTest::newRow("radio unchecked") << "RadioButton"
                                     << "rbFirst"
                                     << "0";
    QTest::newRow("multi-check") << "CheckComboBox"
                                 << "ccDays"
                                 << "5";
}

void TstAdvancedForm::stateValueOfEachKind()
{
    QFETCH(QString, child);
    QFETCH(QString, component);
    QFETCH(QString, value);
    TfEditorsForm form;
    form.Fill();
    // firstChildElement finds the element of the kind, and its attribute is named after the
    // component.
    const QDomElement element = form.GetState().firstChildElement(child);
    QVERIFY(element.hasAttribute(component));
    QCOMPARE(element.attribute(component), value);
}

void TstAdvancedForm::stateRoundTripsIntoAFreshForm_data()
{
    // Same rows, so every value must survive a GetState and SetState pass unchanged.
    stateValueOfEachKind_data();
}

void TstAdvancedForm::stateRoundTripsIntoAFreshForm()
{
    QFETCH(QString, child);
    QFETCH(QString, component);
    QFETCH(QString, value);
    TfEditorsForm source;
    source.Fill();
    TfEditorsForm target;
    // The target was never filled, so any value it reports came through SetState.
    target.SetState(source.GetState());
    QCOMPARE(target.GetState().firstChildElement(child).attribute(component), value);
}

void TstAdvancedForm::nullLookupIsSkipped()
{
    TfEditorsForm form;
    const QDomElement combos = form.GetState().firstChildElement(QStringLiteral("ComboBox"));
    // The combo with index -1 has no value to save.
    QVERIFY(!combos.hasAttribute(QStringLiteral("cbEmpty")));
    // Inner parts of editors are not components of the form.
    const QDomElement texts = form.GetState().firstChildElement(QStringLiteral("TextEdit"));
    // Exactly edName, mmNote and teRich: the line edits inside spin boxes and date edits are not
    // counted, and meCode goes under MaskEdit.
    QCOMPARE(texts.attributes().count(), 3);
}

void TstAdvancedForm::setStateIgnoresUnknownAndForeignAttributes()
{
    TfEditorsForm form;
    form.Fill();
    QDomElement state = form.GetState();
    QDomElement checks = state.firstChildElement(QStringLiteral("CheckBox"));
    checks.setAttribute(QStringLiteral("chkFlag"), QStringLiteral("0"));
    // An attribute for a component the form lacks is ignored.
    checks.setAttribute(QStringLiteral("chkGone"), QStringLiteral("1"));
    // edName under CheckBox names a line edit, so it is ignored there; only the TextEdit attribute
    // below sets it.
    checks.setAttribute(QStringLiteral("edName"), QStringLiteral("1"));
    state.firstChildElement(QStringLiteral("TextEdit"))
        .setAttribute(QStringLiteral("edName"), QStringLiteral("Петров"));
    form.SetState(state);
    QVERIFY(!form.W<QCheckBox>("chkFlag")->isChecked());
    QCOMPARE(form.W<QLineEdit>("edName")->text(), QStringLiteral("Петров"));
}

void TstAdvancedForm::unreadableDateIsSkipped()
{
    TfEditorsForm form;
    form.Fill();
    QDomElement state = form.GetState();
    // Neither text can be read in the set format (hour 25 is out of range), so both editors keep
    // the values Fill gave them.
    state.firstChildElement(QStringLiteral("DateEdit"))
        .setAttribute(QStringLiteral("deDate"), QStringLiteral("вчера"));
    state.firstChildElement(QStringLiteral("DateEdit"))
        .setAttribute(QStringLiteral("deStamp"), QStringLiteral("05.06.2017 25:99:00"));
    form.SetState(state);
    QCOMPARE(form.W<QDateEdit>("deDate")->date(), QDate(2015, 2, 1));
    QCOMPARE(form.W<QDateTimeEdit>("deStamp")->dateTime(), QDateTime(QDate(2015, 2, 1), QTime(10, 30, 15)));
}

void TstAdvancedForm::badCheckComboValueAbortsTheRest()
{
    TfEditorsForm form;
    QDomElement state = form.GetState();
    state.firstChildElement(QStringLiteral("CheckComboBox"))
        .setAttribute(QStringLiteral("ccDays"), QStringLiteral("x"));
    try {
        form.SetState(state);
        QFAIL("no error raised");
    } catch (const TovStateError &error) {
        QCOMPARE(error.message(), QStringLiteral("'x' is not a valid integer value"));
    }
}

void TstAdvancedForm::baseStateIsNamedAfterTheClass()
{
    TfCaptionForm form;
    const QDomElement state = form.GetState();
    QCOMPARE(state.tagName(), QStringLiteral("TfCaptionForm"));
    // With no editors, the element has no children at all.
    QVERIFY(!state.hasChildNodes());
    QDomDocument document;
    // An element with another tag is taken as given, and the form's title becomes that tag.
    form.SetState(document.createElement(QStringLiteral("TfSomething")));
    QCOMPARE(form.windowTitle(), QStringLiteral("TfSomething"));
}

void TstAdvancedForm::initTranslatesTemplateCaption()
{
    TfCaptionForm plain;
    // The title a form has before Init; here it is never replaced.
    QCOMPARE(plain.windowTitle(), QStringLiteral("Эта форма - шаблон. Не трогать её!"));
    TfCaptionForm keyed;
    // A bare "::" is replaced by "::" and the class name.
    keyed.setWindowTitle(QStringLiteral("::"));
    keyed.Init();
    // Without a text table a key reads as itself.
    QCOMPARE(keyed.windowTitle(), QStringLiteral("::TfCaptionForm"));
    TfCaptionForm other;
    // A key that names something is kept as it is, since there is no text table to look it up in.
    other.setWindowTitle(QStringLiteral("::other"));
    other.Init();
    QCOMPARE(other.windowTitle(), QStringLiteral("::other"));
}

void TstAdvancedForm::printButtonIsAttachedOnlyWhenPresent()
{
    QList<QObject *> attached;
    TOfflineSession offline;
    // The session's callback receives each print button Init finds; the list counts the calls.
    offline.session.PrintButtonAttacher = [&](QObject *, QObject *button) { attached << button; };
    TfEditorsForm withButton(offline.session);
    withButton.Init();
    QCOMPARE(attached.size(), 1);
    QCOMPARE(attached.first()->objectName(), QStringLiteral("btPrint"));
    // A form without the button adds no call.
    TfCaptionForm without(offline.session);
    without.Init();
    QCOMPARE(attached.size(), 1);
    // A form without a session makes no call, even though it has the button.
    TfEditorsForm outsideSession; // no session: no print drop-down
    outsideSession.Init();
    QCOMPARE(attached.size(), 1);
}

void TstAdvancedForm::skinPickerGrid_data()
{
    QTest::addColumn<int>("skins");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Each row gives the skin count and the columns and rows expected; the cells always hold every
    // skin, for example 10 skins take 3 by 4 = 12 cells and 5 skins take 2 by 3 = 6.
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("three") << 3 << 3 << 1;
    QTest::newRow("five") << 5 << 2 << 3;
    QTest::newRow("seven") << 7 << 3 << 3;
    QTest::newRow("eight") << 8 << 4 << 2;
    QTest::newRow("nine") << 9 << 3 << 3;
    QTest::newRow("ten") << 10 << 3 << 4;
    QTest::newRow("twenty-four") << 24 << 6 << 4;
}

void TstAdvancedForm::skinPickerGrid()
{
    QFETCH(int, skins);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QCOMPARE(SkinPickerGrid(skins), QSize(columns, rows));
}

// QTEST_MAIN creates a QApplication, which the widget-based forms need.
QTEST_MAIN(TstAdvancedForm)
#include "tst_advancedform.moc"
