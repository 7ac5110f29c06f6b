// What the application object does for every window: an exception that escapes an event handler or a
// queued call is shown once and the program goes on; a message box is never narrower than its title.

#include "net/OvError.h"
#include "shell/TovApplication.h"
#include "text/TextLoading.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <QWidget>

namespace
{
class TThrowingBox : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        if (event->key() == Qt::Key_X)
            throw ovnet::OvError(QStringLiteral("сбой в обработчике"));
    }
};
} // namespace

class tst_LastResort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void escapedErrorsAreShownAndWorkGoesOn();
    void messageBoxShowsItsWholeTitle();

private:
    QStringList m_shown;
};

void tst_LastResort::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    TovApplication::SetUncaughtReporter([this](const QString &text) { m_shown << text; });
}

void tst_LastResort::escapedErrorsAreShownAndWorkGoesOn()
{
    TThrowingBox box;
    box.show();
    QTest::keyClick(&box, Qt::Key_X);
    QCOMPARE(m_shown, QStringList{TextByKey(QStringLiteral("err_uncaught")).arg("сбой в обработчике")});
    QTest::keyClick(&box, Qt::Key_A);
    QCOMPARE(box.keys, 2);
    // a queued call that fails, and one that throws something that is no exception class
    QTimer::singleShot(0, &box, [] { throw std::runtime_error("queued"); });
    QTimer::singleShot(0, &box, [] { throw 42; });
    QTRY_COMPARE(m_shown.size(), 3);
    QVERIFY(m_shown[1].contains(QLatin1String("queued")));
    QCOMPARE(m_shown[2],
             TextByKey(QStringLiteral("err_uncaught")).arg(TextByKey(QStringLiteral("err_unknown"))));
}

void tst_LastResort::messageBoxShowsItsWholeTitle()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orvanta — бронирование ресурсов"),
                    QStringLiteral("Готово"), QMessageBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QFont bold = box.font();
    bold.setBold(true);
    QVERIFY2(box.width() >= QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100,
             qPrintable(QString::number(box.width())));
}

int main(int argc, char *argv[])
{
    TovApplication app(argc, argv);
    tst_LastResort test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lastresort.moc"
