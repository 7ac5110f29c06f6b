// The record card's own editors without a server: the date boxes and their buttons, the number
// box's mask and calculator, the colour picker's stored integer.

#include "refbooks/TovCalculator.h"
#include "refbooks/TovColorBox.h"
#include "refbooks/TovNumberBox.h"
#include "shell/TovDateBox.h"
#include "text/TextLoading.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

class tst_CardEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dateButtons_data();
    void dateButtons();
    void dateTypedIsCheckedOnLeaving();
    void numberMask_data();
    void numberMask();
    void calculator_data();
    void calculator();
    void colourKeepsStoredInteger();
};

void tst_CardEditors::initTestCase()
{
    // The real text table is loaded from the folder named by the build-supplied ORVANTA_DATA_DIR
    // macro, so button captions and messages come from shipped data.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

// Expected button sets: "clear" is missing whenever the box is required, and "now" exists only
// with time. That gives four combinations over two flags.
void tst_CardEditors::dateButtons_data()
{
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("date") << false << false << QStringList{"calendar", "clear", "today"};
    QTest::newRow("required date") << false << true << QStringList{"calendar", "today"};
    QTest::newRow("date and time") << true << false << QStringList{"calendar", "clear", "today", "now"};
    QTest::newRow("required date and time") << true << true << QStringList{"calendar", "today", "now"};
}

void tst_CardEditors::dateButtons()
{
    QFETCH(bool, withTime);
    QFETCH(bool, required);
    QFETCH(QStringList, buttons);
    // The constructor takes the time flag first and the required flag second.
    TovDateBox box(withTime, required);
    // Button returns nullptr for a button the box does not have. Each of the four names must exist
    // exactly when the row lists it.
    for (const char *name : {"calendar", "clear", "today", "now"})
        QCOMPARE(box.Button(QLatin1String(name)) != nullptr, buttons.contains(QLatin1String(name)));
    // "today" sets the date part to the current date; only the date is compared, so the time part
    // is not checked.
    box.Button(QStringLiteral("today"))->click();
    QCOMPARE(box.Value().date(), QDate::currentDate());
    if (withTime) {
        // Text uses the dd.MM.yyyy HH:mm:ss form, which the calendar pick below must preserve.
        box.SetText(QStringLiteral("01.01.2020 10:20:30"));
        // a day picked in the calendar keeps the time typed
        auto *calendar = box.Button(QStringLiteral("calendar"))->menu()->findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        // Emitting clicked stands in for a mouse pick. Only the date changes, so 10:20:30 must
        // remain in the text.
        emit calendar->clicked(QDate(2026, 5, 17));
        QCOMPARE(box.Text(), QStringLiteral("17.05.2026 10:20:30"));
        box.Button(QStringLiteral("now"))->click();
        // "now" is checked with a five-second tolerance rather than exact equality.
        QVERIFY(qAbs(box.Value().secsTo(QDateTime::currentDateTime())) < 5);
    }
    if (!required) {
        // Clearing must leave both an empty text and an invalid value, not a default date.
        box.Button(QStringLiteral("clear"))->click();
        QCOMPARE(box.Text(), QString());
        QVERIFY(!box.Value().isValid());
    }
}

// Letters never get in; a malformed date is reported as the box is left and stays for correcting.
void tst_CardEditors::dateTypedIsCheckedOnLeaving()
{
    // A real window with a second edit is needed because the check runs when focus leaves the box.
    // Focus changes only take effect once the window is active.
    QWidget window;
    auto *box = new TovDateBox(false, false, &window);
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    QStringList told;
    box->OnBadText = [&told](const QString &text) { told << text; };
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->Edit()->setFocus();
    // The typed letters are dropped, which leaves "31.02.2025": correctly formed digits for a day
    // that does not exist.
    QTest::keyClicks(box->Edit(), QStringLiteral("3x1.y02.2025"));
    QCOMPARE(box->Text(), QStringLiteral("31.02.2025"));
    // Moving focus triggers the check. OnBadText gets the text once, and the text is kept so the
    // user can correct it.
    next->setFocus();
    QCOMPARE(told, QStringList{QStringLiteral("31.02.2025")});
    QCOMPARE(box->Text(), QStringLiteral("31.02.2025"));
    box->Edit()->setFocus();
    // A valid date entered and left produces no second report, and the value is that day at
    // midnight.
    box->Edit()->setText(QStringLiteral("28.02.2025"));
    next->setFocus();
    QCOMPARE(told.size(), 1);
    QCOMPARE(box->Value(), QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
}

void tst_CardEditors::numberMask_data()
{
    // The rows show the mask behaviour. With "15.2" or "15,2" the box shows two decimals and
    // refuses a minus. "-10" allows a minus, and "10" rounds to whole numbers, so 7,6 is shown as
    // 8.
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // after leaving
    QTest::addColumn<QString>("language");
    // In the expected Russian form, this character separates the thousands instead of a plain
    // space.
    const QString nb(QChar(0xA0));
    QTest::newRow("money") << "15.2"
                           << "1234,5"
                           << "1" + nb + "234,50" << QString();
    QTest::newRow("money in English") << "15.2"
                                      << "1234.5"
                                      << "1,234.50"
                                      << "en";
    // In English a typed comma is taken as a group separator, so "12,345" is twelve thousand and
    // is shown with ".00".
    QTest::newRow("English, a comma is a group") << "15.2"
                                                 << "12,345"
                                                 << "12,345.00"
                                                 << "en";
    QTest::newRow("money, minus refused") << "15,2"
                                          << "-12"
                                          << "12,00" << QString();
    QTest::newRow("minus allowed") << "-10"
                                   << "-12"
                                   << "-12" << QString();
    QTest::newRow("whole numbers, rounded") << "10"
                                            << "7,6"
                                            << "8" << QString();
    QTest::newRow("letters refused") << "10"
                                     << "1a2b"
                                     << "12" << QString();
}

void tst_CardEditors::numberMask()
{
    QFETCH(QString, length);
    QFETCH(QString, keys);
    QFETCH(QString, language);
    // An empty language column means Russian.
    SetTextLanguage(language.isEmpty() ? QStringLiteral("ru") : language);
    // The guard resets the language to Russian even when a comparison fails and returns early, so
    // later rows start from the same language.
    const auto back = qScopeGuard([] { SetTextLanguage(QStringLiteral("ru")); });
    QWidget window;
    // The second constructor argument is passed as given by every test here.
    auto *box = new TovNumberBox(length, 20, &window);
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->Edit()->setFocus();
    QTest::keyClicks(box->Edit(), keys);
    // Leaving the box is what reformats the text; "shown" is compared only after focus moves on.
    next->setFocus();
    QTEST(box->Text(), "shown");
}

void tst_CardEditors::calculator_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value"); // empty: no value
    QTest::newRow("precedence") << "1200*3+15,5"
                                << "3615.5";
    QTest::newRow("brackets") << "(2+3)*4"
                              << "20";
    QTest::newRow("unary minus") << "-2*-3"
                                 << "6";
    QTest::newRow("division by zero") << "5/0"
                                      << "";
    QTest::newRow("unbalanced") << "(1+2"
                                << "";
    QTest::newRow("dangling operator") << "7*"
                                       << "";
}

void tst_CardEditors::calculator()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    // Evaluate returns an empty optional for division by zero, an unbalanced bracket or a dangling
    // operator. Otherwise it returns the number, for example 1200*3+15,5 giving 3615.5 by
    // precedence.
    const auto result = TovCalculator::Evaluate(expression);
    QCOMPARE(result.has_value(), !value.isEmpty());
    if (result)
        QCOMPARE(*result, value.toDouble());
    // handed to the box in its mask's form, Enter in the calculator's display
    TovNumberBox box(QStringLiteral("15.2"), 20);
    // The same expression also goes through the box's calculator. Return in its display hands the
    // result over to the box.
    box.Calculator()->SetExpression(expression);
    QTest::keyClick(box.Calculator()->Display(), Qt::Key_Return);
    // The "15.2" mask refuses negatives, so the box stays empty when there is no result or when
    // the result is below zero. Every row here that evaluates gives a non-negative number.
    QCOMPARE(box.Text().isEmpty(), !result || *result < 0);
}

void tst_CardEditors::colourKeepsStoredInteger()
{
    TovColorBox box;
    int changes = 0;
    connect(&box, &TovColorBox::changed, this, [&changes] { ++changes; });
    // The integer keeps red in its low byte. 255 shows as #FF0000, and 0xFF0000 below shows as
    // #0000FF, because the byte order is the reverse of the swatch text.
    box.SetValue(255); // red in the stored byte order
    QCOMPARE(box.Swatch()->text(), QStringLiteral("#FF0000"));
    box.SetValue(0xFF0000);
    QCOMPARE(box.Swatch()->text(), QStringLiteral("#0000FF"));
    box.ClearButton()->click();
    // After clearing, the stored value reads as zero.
    QVERIFY(!box.Value());
    // Each SetValue and the clear button emit changed once, three in all.
    QCOMPARE(changes, 3);
}

QTEST_MAIN(tst_CardEditors)
#include "tst_cardeditors.moc"
