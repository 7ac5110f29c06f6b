/*
 * Exercises TfTransparentMessage, a single notice window reached through Instance() and
 * ShowNotice(), by calling its timer slots directly. ShowNotice() sets the text and alpha 255,
 * then starts TimerStart and, when asked, AutoHide. Each TimerStartTimer() tick lowers alpha by
 * one until it settles at 210. AutoHideTimer() hands over to TimerAlpha, whose ticks lower alpha
 * by 7 until the window hides at 0. Because every test shares the one instance, each test starts
 * from the state cleanup() leaves.
 */
#include "shell/TransparentMessage.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

// The timers are driven by hand: the test never runs the event loop, so none fires by itself.
class TestTransparentMessage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void showStartsAtFullOpacity_data();
    void showStartsAtFullOpacity();
    void settlesAt210();
    void autoHideStartsFade();
    void fadeStepsToHidden();
    void newNoticeStartsOver();
    void clickHidesAtOnce();

private:
    // The same instance is returned every time, so the tests compare pointers against it.
    TfTransparentMessage *Notice() { return TfTransparentMessage::Instance(); }
};

// Runs after every test function and resets the shared instance. Without this, a timer left active
// by one test would break the isActive() checks of the next.
void TestTransparentMessage::cleanup()
{
    Notice()->TimerStart()->stop();
    Notice()->AutoHide()->stop();
    Notice()->TimerAlpha()->stop();
    Notice()->hide();
}

void TestTransparentMessage::showStartsAtFullOpacity_data()
{
    QTest::addColumn<bool>("autoHide");
    QTest::newRow("hiding by itself") << true;
    QTest::newRow("staying") << false;
}

void TestTransparentMessage::showStartsAtFullOpacity()
{
    QFETCH(bool, autoHide);
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("Данные сохранены"), autoHide);
    // ShowNotice() returns the singleton itself, not a new window.
    QCOMPARE(notice, Notice());
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->Text(), QStringLiteral("Данные сохранены"));
    QCOMPARE(notice->Alpha(), 255);
    QCOMPARE(notice->size(), QSize(280, 130));
    QVERIFY(notice->TimerStart()->isActive());
    QCOMPARE(notice->TimerStart()->interval(), 10);
    // AutoHide's interval is 1500 in both rows. Only whether it runs depends on the flag.
    QCOMPARE(notice->AutoHide()->isActive(), autoHide);
    QCOMPARE(notice->AutoHide()->interval(), 1500);
    QVERIFY(!notice->TimerAlpha()->isActive());
    QCOMPARE(notice->TimerAlpha()->interval(), 10);
    QVERIFY(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestTransparentMessage::settlesAt210()
{
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("x"), true);
    for (int i = 0; i < 44; ++i)
        notice->TimerStartTimer();
    // 255 - 44 = 211: each tick lowers alpha by exactly one, and the timer keeps running above
    // 210.
    QCOMPARE(notice->Alpha(), 211);
    QVERIFY(notice->TimerStart()->isActive());
    notice->TimerStartTimer();
    // The 45th tick reaches 210 and stops TimerStart.
    QCOMPARE(notice->Alpha(), 210);
    QVERIFY(!notice->TimerStart()->isActive());
    // Window opacity is alpha divided by 255.
    QCOMPARE(notice->windowOpacity(), 210 / 255.0);
}

void TestTransparentMessage::autoHideStartsFade()
{
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("x"), true);
    notice->AutoHideTimer();
    QVERIFY(!notice->AutoHide()->isActive());
    QVERIFY(notice->TimerAlpha()->isActive());
    QVERIFY(notice->isVisible());
}

void TestTransparentMessage::fadeStepsToHidden()
{
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("x"), true);
    for (int i = 0; i < 45; ++i)
        notice->TimerStartTimer();
    // By now the 45 start ticks have settled alpha at 210, so the fade below starts from 210.
    notice->AutoHideTimer();
    // 210 falls by 7 per tick: 30 ticks reach 0.
    for (int i = 0; i < 29; ++i)
        notice->TimerAlphaTimer();
    // 210 - 29 * 7 = 7, still above zero, so the window stays visible.
    QCOMPARE(notice->Alpha(), 7);
    QVERIFY(notice->isVisible());
    notice->TimerAlphaTimer();
    QCOMPARE(notice->Alpha(), 0);
    QVERIFY(!notice->TimerAlpha()->isActive());
    QVERIFY(!notice->isVisible());
}

void TestTransparentMessage::newNoticeStartsOver()
{
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("первый"), true);
    notice->AutoHideTimer();
    for (int i = 0; i < 3; ++i)
        notice->TimerAlphaTimer();
    // The start timer never ticked, so the fade began at 255: three steps of 7 leave 234.
    QCOMPARE(notice->Alpha(), 255 - 21);
    // A second notice without auto-hide resets alpha to 255 and stops the running fade. It then
    // restarts only the start timer.
    ShowNotice(QStringLiteral("второй"), false);
    QCOMPARE(notice->Text(), QStringLiteral("второй"));
    QCOMPARE(notice->Alpha(), 255);
    QVERIFY(!notice->TimerAlpha()->isActive());
    QVERIFY(!notice->AutoHide()->isActive());
    QVERIFY(notice->TimerStart()->isActive());
}

void TestTransparentMessage::clickHidesAtOnce()
{
    TfTransparentMessage *notice = ShowNotice(QStringLiteral("x"), false);
    // A click hides the window at once, with no fade, and stops the start timer.
    QTest::mouseClick(notice, Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    QVERIFY(!notice->TimerStart()->isActive());
}

QTEST_MAIN(TestTransparentMessage)
#include "tst_transparentmessage.moc"
