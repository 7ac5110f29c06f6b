// The encoder menu's room question: an empty answer is told and asked again, never taken as a cancel.

#include "app/EncoderMenu.h"
#include "TestDialogs.h"
#include "text/TextLoading.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QtTest>

class tst_EncoderMenu : public QObject
{
    Q_OBJECT

private slots:
    // The notice text compared below is read with TextByKey from this folder's text table.
    void initTestCase() { SetDataFolder(QFINDTESTDATA("../../data")); }
    void emptyRoomIsAskedAgain();
};

void tst_EncoderMenu::emptyRoomIsAskedAgain()
{
    // Records notices instead of showing them, so the count of notices can be checked.
    TRecordingDialogs dialogs;
    // A blank answer, then " 201 " that comes back trimmed to "201", then a cancelled third
    // question.
    QStringList answers{QStringLiteral("  "), QStringLiteral(" 201 "), QString()};
    QList<bool> accept{true, true, false};
    int asked = 0;
    // Declared before it is assigned so that the lambda can schedule itself again by reference.
    std::function<void()> answer;
    answer = [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // Checks again every 20 ms until the input dialog is the active modal window.
        if (!box) {
            QTimer::singleShot(20, answer);
            return;
        }
        box->findChild<QLineEdit *>()->setText(answers.value(asked));
        accept.value(asked) ? box->accept() : box->reject();
        ++asked;
    };
    QTimer::singleShot(0, answer);
    // A second timer answers the question asked again after the blank answer.
    QTimer::singleShot(50, answer); // the second question, after the empty answer
    QCOMPARE(AskRoomNumber(nullptr, QStringLiteral("Энкодер"), dialogs), QStringLiteral("201"));
    QCOMPARE(asked, 2);
    QCOMPARE(dialogs.notices, QStringList{TextByKey(QStringLiteral("encoderroomempty"))});
    QTimer::singleShot(0, answer);
    // A rejected dialog returns an empty string and adds no notice.
    QCOMPARE(AskRoomNumber(nullptr, QStringLiteral("Энкодер"), dialogs), QString()); // cancelled
    QCOMPARE(dialogs.notices.size(), 1);
}

QTEST_MAIN(tst_EncoderMenu)
#include "tst_encodermenu.moc"
