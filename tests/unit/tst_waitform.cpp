/*
 * Tests the wait shown while the connection to the server is lost. TWaitThread covers the main
 * window and centres a box holding a wrapping label, a progress bar and an exit button over it.
 * TConnectionLossHandler listens to TmHC's reconnecting(attempts) and connected signals. On each
 * attempt above 1 it updates the box; at attempt 1 it removes the box and asks whether to
 * reconnect; connected removes the box. The ask, reconnect and terminate actions are injected, so
 * no dialog opens and the test process never exits.
 */
#include "app/ConnectionLossHandler.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/TovDialogs.h"
#include "shell/WaitForm.h"
#include "text/TextLoading.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class TestWaitForm : public QObject
{
    Q_OBJECT

private slots:
    // The program's texts, as the desk reads them.
    void initTestCase() { SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR)); }
    void waitText_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("text");
        // The expected line break is "\n\r" in that order, so a "\r\n" pair would fail.
        QTest::newRow("21") << 21 << QStringLiteral("Разрыв соединения\n\rОсталось попыток: 21");
        QTest::newRow("2") << 2 << QStringLiteral("Разрыв соединения\n\rОсталось попыток: 2");
        QTest::newRow("1") << 1 << QStringLiteral("Разрыв соединения\n\rОсталось попыток: 1");
    }
    void waitText()
    {
        QFETCH(int, attempts);
        QFETCH(QString, text);
        QCOMPARE(TConnectionLossHandler::WaitText(attempts), text);
    }

    void boxCoversAndCentresOnMainWindow_data()
    {
        QTest::addColumn<QRect>("mainBounds");
        QTest::newRow("even") << QRect(100, 80, 800, 600);
        QTest::newRow("odd") << QRect(7, 9, 601, 401);
    }
    void boxCoversAndCentresOnMainWindow()
    {
        QFETCH(QRect, mainBounds);
        QWidget main;
        main.setGeometry(mainBounds);
        main.show();
        TWaitThread wait(&main);
        // Nothing is shown until the first Update().
        QVERIFY(!wait.IsShown());
        // The arguments are the text, the position and the maximum.
        wait.Update(QStringLiteral("text"), 5, 21);

        const QRect outer = main.frameGeometry();
        // The cover matches the main window's frame geometry, frame included, not just its client
        // area.
        QCOMPARE(wait.Cover()->geometry(), outer);
        QCOMPARE(wait.Cover()->windowOpacity(), 1.0); // dimmed by drawing, see below
        QVERIFY(wait.Cover()->windowFlags() & Qt::FramelessWindowHint);
        const QRect box = wait.Box()->frameGeometry();
        QCOMPARE(box.size(), QSize(338, 154));
        // With no frame in the "odd" row, x = 7 + (601 - 338) / 2 = 7 + 131 = 138; integer
        // division drops the half pixel.
        QCOMPARE(box.topLeft(),
                 QPoint(outer.x() + (outer.width() - 338) / 2, outer.y() + (outer.height() - 154) / 2));
        QVERIFY(wait.Box()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(wait.Box()->isVisible());
    }

    void updateSetsTextAndBar()
    {
        QWidget main;
        main.setGeometry(50, 50, 700, 500);
        TWaitThread wait(&main);
        wait.Update(QStringLiteral("Первая строка, достаточно длинная, чтобы переноситься"), 7, 21);
        QCOMPARE(wait.TextLabel()->text(),
                 QStringLiteral("Первая строка, достаточно длинная, чтобы переноситься"));
        QVERIFY(wait.TextLabel()->wordWrap());
        QCOMPARE(wait.TextLabel()->alignment(), Qt::AlignCenter);
        // When a position and maximum are given, the bar is shown as value 7 of 21 with no
        // percentage text.
        QVERIFY(!wait.ProgressBar()->isHidden());
        QVERIFY(!wait.ProgressBar()->isTextVisible());
        QCOMPARE(wait.ProgressBar()->maximum(), 21);
        QCOMPARE(wait.ProgressBar()->value(), 7);
        QCOMPARE(wait.ExitButton()->text(), QStringLiteral("Завершить приложение"));

        QWidget *box = wait.Box();
        // A text-only Update() reuses the same box and hides the bar.
        wait.Update(QStringLiteral("без позиции"));
        QCOMPARE(wait.Box(), box); // the same box is updated
        QVERIFY(wait.ProgressBar()->isHidden());
        QCOMPARE(wait.TextLabel()->text(), QStringLiteral("без позиции"));

        int ended = 0;
        // The injected action replaces the real exit, so the click only counts.
        wait.SetTerminate([&ended] { ++ended; });
        wait.ExitButton()->click();
        QCOMPARE(ended, 1);

        // After Remove() both the shown flag and the cover pointer are cleared.
        wait.Remove();
        QVERIFY(!wait.IsShown());
        QVERIFY(!wait.Cover());
    }

    void lostConnectionFlow_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("reconnects");
        QTest::addColumn<int>("ends");
        // An answer of 1 reconnects; 2, and -1 for a closed dialog, both end the program.
        QTest::newRow("yes reconnects") << 1 << 1 << 0;
        QTest::newRow("no ends") << 2 << 0 << 1;
        QTest::newRow("closed ends") << -1 << 0 << 1;
    }
    void lostConnectionFlow()
    {
        QFETCH(int, answer);
        QFETCH(int, reconnects);
        QFETCH(int, ends);
        QWidget main;
        main.setGeometry(0, 0, 640, 480);
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TConnectionLossHandler handler(hc, &main);
        QStringList asked;
        int reconnected = 0;
        int ended = 0;
        bool boxShownWhileAsking = true;
        handler.SetAsk([&](const QString &caption, const QString &message) {
            asked << caption << message;
            // Records whether the wait box was still up at the moment of asking. The test expects
            // it was not, so the question never sits under the box.
            boxShownWhileAsking = handler.WaitBox().IsShown();
            return answer;
        });
        handler.SetReconnect([&reconnected] { ++reconnected; });
        handler.SetTerminate([&ended] { ++ended; });

        // Attempt 2 is still above 1: the box shows the wait text, and the bar shows the attempt
        // count out of kMaxReconnectAttempts. Nothing is asked yet.
        emit hc.reconnecting(2);
        QVERIFY(handler.WaitBox().IsShown());
        QCOMPARE(handler.WaitBox().TextLabel()->text(), TConnectionLossHandler::WaitText(2));
        QCOMPARE(handler.WaitBox().ProgressBar()->value(), 2);
        QCOMPARE(handler.WaitBox().ProgressBar()->maximum(), TmHC::kMaxReconnectAttempts);
        QVERIFY(asked.isEmpty());

        // Attempt 1 removes the box, asks once with the connectionlost and reconnect? texts, and
        // then calls exactly one of the injected actions.
        emit hc.reconnecting(1);
        QCOMPARE(asked, QStringList({TextByKey(QStringLiteral("connectionlost")),
                                     TextByKey(QStringLiteral("reconnect?"))}));
        QVERIFY(!boxShownWhileAsking);
        QVERIFY(!handler.WaitBox().IsShown());
        QCOMPARE(reconnected, reconnects);
        QCOMPARE(ended, ends);
    }

    // The wait holds back user input except for the exit button, which must still end the program.
    void onlyTheExitButtonTakesInputDuringTheWait()
    {
        QWidget main;
        main.setGeometry(0, 0, 640, 480);
        auto *other = new QPushButton(QStringLiteral("other"), &main);
        main.show();
        int otherClicks = 0;
        connect(other, &QPushButton::clicked, this, [&otherClicks] { ++otherClicks; });
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TConnectionLossHandler handler(hc, &main);
        int ended = 0;
        handler.SetTerminate([&ended] { ++ended; });

        emit hc.reconnecting(5);
        QVERIFY(hc.Transport().userInputAllowed());
        QPushButton *exit = handler.WaitBox().ExitButton();
        // The exit button either already holds focus or can take it.
        QVERIFY(exit->hasFocus() || exit->focusPolicy() != Qt::NoFocus);
        // While waiting, a click on any other control of the main window does not reach it.
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(otherClicks, 0);
        QCOMPARE(ended, 0);
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(ended, 1);
        // Space on the exit button ends the program too, raising the count to 2.
        QTest::keyClick(exit, Qt::Key_Space);
        QCOMPARE(ended, 2);
        // Wherever the window manager left the keyboard, Space presses the exit button.
        QTest::keyClick(other, Qt::Key_Space);
        QTest::keyClick(&main, Qt::Key_Space);
        // Two more Space presses, on the other button and on the window, add one each: 2 + 2 = 4.
        QCOMPARE(ended, 4);
        QCOMPARE(otherClicks, 0);

        emit hc.connected();
        // After connected, clicks reach the rest of the window again, so otherClicks becomes 1.
        QVERIFY(!hc.Transport().userInputAllowed());
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(otherClicks, 1);
    }

    // Without a compositor window opacity does nothing: the cover is a dimmed picture instead.
    void coverIsADimmedPictureOfTheWindow()
    {
        QWidget main;
        main.setGeometry(0, 0, 320, 200);
        main.setStyleSheet(QStringLiteral("background: white"));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TWaitThread wait(&main);
        wait.Update(QStringLiteral("x"));
        // The cover must be a QLabel holding a pixmap; any other widget type makes the cast give
        // null.
        auto *cover = qobject_cast<QLabel *>(wait.Cover());
        QVERIFY(cover);
        // Opacity stays at 1.0, because the dimming is painted into the picture.
        QCOMPARE(cover->windowOpacity(), 1.0);
        const QImage picture = cover->pixmap().toImage();
        QVERIFY(!picture.isNull());
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        // White under black at 100/255: 255 * (1 - 100/255) = 155.
        QVERIFY2(qAbs(centre.red() - 155) <= 2, qPrintable(centre.name()));
    }

    void connectedRemovesBox()
    {
        QWidget main;
        TovLogDialogs dialogs;
        TmHC hc(dialogs);
        TConnectionLossHandler handler(hc, &main);
        // Attempt 15 is above 1, so the box is shown without asking anything; no ask action is set
        // here.
        emit hc.reconnecting(15);
        QVERIFY(handler.WaitBox().IsShown());
        emit hc.connected();
        QVERIFY(!handler.WaitBox().IsShown());
    }
};

QTEST_MAIN(TestWaitForm)
#include "tst_waitform.moc"
