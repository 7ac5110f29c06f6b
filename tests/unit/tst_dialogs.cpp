/*
 * Covers the question boxes, the choice boxes, the file dialogs and the rewriting of error texts
 * for users. Each dialog call blocks in its own event loop. Every such test therefore arms
 * WhenModal first: the armed action runs inside that loop on the shown dialog, and the call's
 * return value is compared afterwards. Parsing helpers are checked directly with data-driven rows.
 * The data folder is the repository's data directory, so captions and error texts come from the
 * shipped text table.
 */
#include "shell/AnyDialog.h"
#include "shell/csOpenDialog.h"
#include "shell/ovCommonDialogs.h"
#include "shell/ovMsgQuest.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include "net/WireError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{

// Runs the action on the modal dialog as soon as it is shown.
// The process's time locale is set before the application object exists, as the program does.
const bool kRussianTime = (UseRussianTimeLocale(), true);

// Polls every 5 ms for a visible active modal widget. When it finds one, it stops and schedules
// deletion of the timer, then runs the action. It must be armed before the blocking call, because
// the timer can only fire from inside the dialog's event loop.
void WhenModal(std::function<void(QWidget *)> action)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping before the action means it runs exactly once, even if the action itself
        // processes events while the timer would be due again.
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start();
}

// Buttons are found by object name, such as "B_1"; a missing one fails with that name in the
// message.
void ClickButton(QWidget *dialog, const QString &name)
{
    auto *button = dialog->findChild<QPushButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

// "position:caption(kind)" with "!" for the default and "?" for the cancel button.
QString Describe(const QList<TQuestButton> &buttons)
{
    // Produces text such as "1:Текущий(bkOk)!" per button, joined by "|", so one string comparison
    // checks position, caption, kind and both marks.
    QStringList parts;
    for (const TQuestButton &b : buttons) {
        QString part = QString::number(b.position) + u':' + b.caption;
        if (!b.kind.isEmpty())
            part += u'(' + b.kind + u')';
        part += QString(b.isDefault ? "!" : "") + QString(b.isCancel ? "?" : "");
        parts << part;
    }
    return parts.join(u'|');
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetDataFolder(QFINDTESTDATA("../../data")); }
    void questDescription_data();
    void questDescription();
    void askButtonsReturnsPosition_data();
    void askButtonsReturnsPosition();
    void askButtonsLayout();
    void choiceButtons_data();
    void choiceButtons();
    void askChoiceReturnsNumber();
    void askChoiceEnterPressesFocusedButton();
    void askYesNoNeedsAButton();
    void showTextList();
    void selectFileToOpen();
    void fileDialogCheckBox();
    void fileDialogSpeaksRussian();
    void fileFilters_data();
    void fileFilters();
    void reportExceptionSilent();
    void reportText();
    void userErrorTexts_data();
    void userErrorTexts();
};

// clang-format off
void TestDialogs::questDescription_data()
{
    // The rules shown by the rows are as follows. Both "," and ";" separate items, blanks around
    // the text are trimmed, "!" marks the default and "?" the cancel button. A "(kind)" suffix
    // counts only when closed. A single leading separator is skipped, and after it every item,
    // empty or not, takes the next 1-based position. For example, in ";;Да" one empty item remains
    // before Да, so Да is 2.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("record marking") << "!Текущий(bkOk),Отмеченные(bkAll),Отмена(bkCancel)"
                                    << "1:Текущий(bkOk)!|2:Отмеченные(bkAll)|3:Отмена(bkCancel)";
    QTest::newRow("empty items keep positions") << ",Да,,Нет" << "1:Да|3:Нет";
    QTest::newRow("semicolons and blanks") << "  Да;Нет  " << "1:Да|2:Нет";
    QTest::newRow("leading empty item counts") << ";;Да" << "2:Да";
    QTest::newRow("cancel mark") << "Да,?Отмена" << "1:Да|2:Отмена?";
    QTest::newRow("default and cancel") << "!?Закрыть(bkCancel)" << "1:Закрыть(bkCancel)!?";
    QTest::newRow("unclosed parenthesis is text") << "Итог(x" << "1:Итог(x";
    QTest::newRow("trailing separator") << "Да;" << "1:Да";
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("only separators") << ";,;" << "";
}
// clang-format on

void TestDialogs::questDescription()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(Describe(ParseQuestButtons(description)), expected);
}

// clang-format off
void TestDialogs::askButtonsReturnsPosition_data()
{
    QTest::addColumn<QString>("description");
    // "esc" sends Escape to the dialog and "close" closes the window; any other value is a
    // button's object name.
    QTest::addColumn<QString>("press"); // a button name, or "esc" / "close"
    QTest::addColumn<int>("expected");
    QTest::newRow("Да is 1") << ",Да,,Нет" << "B_1" << 1;
    QTest::newRow("Нет is 3") << ",Да,,Нет" << "B_3" << 3;
    QTest::newRow("marking: Отмена") << "!Текущий(bkOk),Отмеченные(bkAll),Отмена(bkCancel)" << "B_3" << 3;
    // Escape presses the button marked "?", which returns its position, 3. Without such a button,
    // Escape and closing the window both return -1.
    QTest::newRow("esc presses cancel button") << "Да,,?Отмена" << "esc" << 3;
    QTest::newRow("esc without cancel button") << "Да,Нет" << "esc" << -1;
    QTest::newRow("closed by the window") << "Да,?Нет" << "close" << -1;
}
// clang-format on

void TestDialogs::askButtonsReturnsPosition()
{
    QFETCH(QString, description);
    QFETCH(QString, press);
    QFETCH(int, expected);
    WhenModal([press](QWidget *dialog) {
        if (press == QLatin1String("esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (press == QLatin1String("close"))
            dialog->close();
        else
            ClickButton(dialog, press);
    });
    QCOMPARE(AskButtons(QStringLiteral("Вопрос"), QStringLiteral("Что делать?"), description), expected);
}

void TestDialogs::askButtonsLayout()
{
    // A freshly built dialog already carries the default title "Внимание!".
    TfrmovQuest dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Внимание!"));
    dialog.SetMessage(QStringLiteral("Коротко"));
    dialog.SetButtons(ParseQuestButtons(QStringLiteral("Один,!Два,Три")));
    const QList<QPushButton *> buttons = dialog.Buttons();
    QCOMPARE(buttons.size(), 3);
    // Each button is 90 wide with a 105 step between left edges. Three buttons plus 30 gives 345,
    // which is wider than the short message needs.
    QCOMPARE(dialog.width(), 3 * 105 + 30); // the buttons are wider than the short message
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(buttons[i]->width(), 90);
        QCOMPARE(buttons[i]->y(), buttons[0]->y());
    }
    QCOMPARE(buttons[1]->x() - buttons[0]->x(), 105);
    // The row is centred: the buttons span 3*105-15 = 300, so the first one sits at (345-300)/2-2
    // = 20.
    QCOMPARE(buttons[0]->x(), (dialog.width() - (3 * 105 - 15)) / 2 - 2);
    // The "!" on "Два" makes the second button the default.
    QVERIFY(buttons[1]->isDefault());
}

// clang-format off
void TestDialogs::choiceButtons_data()
{
    // Only ";" separates here, unlike question descriptions. One trailing separator adds nothing,
    // but "Да;;" still yields an empty second button. Empty text yields no buttons.
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("last is one letter") << "Сохранить;Отмена;Я" << QStringList{"Сохранить", "Отмена", "Я"};
    QTest::newRow("empty between") << "А;;Б" << QStringList{"А", "", "Б"};
    QTest::newRow("trailing separator adds nothing") << "Да;Нет;" << QStringList{"Да", "Нет"};
    QTest::newRow("empty last item before end") << "Да;;" << QStringList{"Да", ""};
    QTest::newRow("nothing") << "" << QStringList{};
}
// clang-format on

void TestDialogs::choiceButtons()
{
    QFETCH(QString, texts);
    QFETCH(QStringList, buttons);
    QCOMPARE(SplitChoiceButtons(texts), buttons);
}

void TestDialogs::askChoiceReturnsNumber()
{
    QStringList shown;
    QList<QSize> sizes;
    // Captions and sizes are read while the dialog is shown, before B_3 closes it.
    WhenModal([&](QWidget *dialog) {
        for (int i = 1; i <= 3; ++i) {
            auto *b = dialog->findChild<QPushButton *>(QStringLiteral("B_%1").arg(i));
            QVERIFY(b);
            shown << b->text();
            sizes << b->size();
        }
        ClickButton(dialog, QStringLiteral("B_3"));
    });
    // Clicking B_3 makes AskChoice return 3.
    QCOMPARE(AskChoice(QStringLiteral("Выход"), QStringLiteral("Сохранить вкладки?"), 4, {1, 2, 3},
                       QStringLiteral("Сохранить;Не сохранять;Я")),
             3);
    QCOMPARE(shown, (QStringList{"Сохранить", "Не сохранять", "Я"}));
    for (const QSize &size : sizes) {
        // Every button has the fixed height, and its width never drops below the minimum, even for
        // the one-letter "Я".
        QCOMPARE(size.height(), TfAnyDialog::ButtonHeight);
        QVERIFY(size.width() >= TfAnyDialog::MinButtonWidth);
    }
}

void TestDialogs::askChoiceEnterPressesFocusedButton()
{
    // Focus is put on B_2 first, so Return presses the focused button and AskChoice returns 2.
    WhenModal([](QWidget *dialog) {
        auto *second = dialog->findChild<QPushButton *>(QStringLiteral("B_2"));
        QVERIFY(second);
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
    });
    QCOMPARE(AskChoice(QStringLiteral("Сертификат"), QStringLiteral("Доверять?"), 4, {4, 2},
                       QStringLiteral("Доверять;Отмена")),
             2);
}

void TestDialogs::askYesNoNeedsAButton()
{
    bool stayedOpen = false;
    QString yes, no;
    WhenModal([&](QWidget *dialog) {
        // A fresh QCloseEvent starts accepted. If it reads as not accepted and the dialog is still
        // visible, then neither Escape nor a close request dismissed the Yes/No box.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCloseEvent closing;
        QApplication::sendEvent(dialog, &closing);
        stayedOpen = dialog->isVisible() && !closing.isAccepted();
        // Captions are read before the click, because clicking B_2 closes the dialog and makes
        // AskYesNo return 2.
        yes = dialog->findChild<QPushButton *>(QStringLiteral("B_1"))->text();
        no = dialog->findChild<QPushButton *>(QStringLiteral("B_2"))->text();
        ClickButton(dialog, QStringLiteral("B_2"));
    });
    QCOMPARE(AskYesNo(QStringLiteral("Связь"), QStringLiteral("Подключиться заново?")), 2);
    QVERIFY(stayedOpen);
    QCOMPARE(yes, QStringLiteral("Да"));
    QCOMPARE(no, QStringLiteral("Нет"));
}

void TestDialogs::showTextList()
{
    QString text, caption;
    WhenModal([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        text = dialog->findChild<QPlainTextEdit *>()->toPlainText();
        dialog->close();
    });
    // The lines are shown joined by newlines in a plain text editor titled with the caption.
    ShowTextList({QStringLiteral("первая"), QStringLiteral("вторая")}, QStringLiteral("Список"));
    QCOMPARE(caption, QStringLiteral("Список"));
    QCOMPARE(text, QStringLiteral("первая\nвторая"));
}

void TestDialogs::selectFileToOpen()
{
    QTemporaryDir dir;
    // A folder that does not exist must not become the dialog's starting directory. Closing the
    // dialog returns an empty string.
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder"));
    QString startedIn;
    WhenModal([&](QWidget *dialog) {
        startedIn = static_cast<QFileDialog *>(dialog)->directory().absolutePath();
        dialog->close();
    });
    QCOMPARE(SelectFileToOpen(missingFolder, QStringLiteral("Отчеты|*.fr3")), QString());
    QVERIFY(startedIn != missingFolder);

    const QString file = dir.filePath(QStringLiteral("report.fr3"));
    // An empty file is created so that selectFile has something real to pick.
    QFile(file).open(QIODevice::WriteOnly);
    WhenModal([&](QWidget *dialog) {
        auto *files = static_cast<QFileDialog *>(dialog);
        startedIn = files->directory().absolutePath();
        // ShownDialog returns the file dialog while it is open and nullptr once SelectFileToOpen
        // has returned.
        QCOMPARE(TcsFileDialog::ShownDialog(), dialog);
        files->selectFile(file);
        // Calls the dialog's accept slot by name, as an OK click would, so the selected path is
        // returned.
        QMetaObject::invokeMethod(files, "accept");
    });
    QCOMPARE(SelectFileToOpen(dir.path(), QStringLiteral("Отчеты|*.fr3")), file);
    QCOMPARE(startedIn, QDir(dir.path()).absolutePath());
    QCOMPARE(TcsFileDialog::ShownDialog(), nullptr);
}

void TestDialogs::fileDialogCheckBox()
{
    TcsSaveDialog plain;
    plain.setChecked(true);
    // Setting the state without a check box has no effect, and the save dialog reads as unchecked.
    QVERIFY(!plain.isChecked()); // no check box, nothing to read

    TcsOpenDialog withBox;
    // The checked state set before the caption still reads true once the caption is given.
    withBox.setChecked(true);
    withBox.setCheckBoxCaption(QStringLiteral("Только для чтения"));
    QCOMPARE(withBox.CheckBoxCaption(), QStringLiteral("Только для чтения"));
    QVERIFY(withBox.isChecked());
    withBox.setChecked(false);
    QVERIFY(!withBox.isChecked());
}

// clang-format off
// What the file dialogs list: type names and dates in Russian, whatever the session's locale.
void TestDialogs::fileDialogSpeaksRussian()
{
    // Reading kRussianTime makes sure its initialiser ran before the application object was built.
    QVERIFY(kRussianTime);
    QVERIFY(InstallToolkitTranslation());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    // QFileSystemModel fills its rows in the background, so the count is retried until both
    // entries appear.
    QTRY_COMPARE(model.rowCount(root), 2);
    const QModelIndex folder = model.index(dir.filePath(QStringLiteral("folder")));
    const QModelIndex notes = model.index(dir.filePath(QStringLiteral("notes.txt")));
    QCOMPARE(model.type(folder), QStringLiteral("Папка"));
    QVERIFY2(!model.type(notes).contains(QLatin1String("File")), qPrintable(model.type(notes)));
    const QString date = model.index(notes.row(), 3, root).data().toString();
    // Column 3 holds the modification date, which must begin in the day.month.year form.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}")).match(date).hasMatch(), qPrintable(date));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    // The toolkit's own standard buttons are translated too, not just the file model.
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}

void TestDialogs::fileFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // "|" alternates names and masks, ";" between masks becomes a space, and the pairs are joined
    // by ";;". A filter already in the toolkit's form passes through unchanged.
    QTest::newRow("pairs") << "Отчеты|*.fr3|Все|*.*" << "Отчеты (*.fr3);;Все (*.*)";
    QTest::newRow("several masks") << "Картинки|*.png;*.bmp" << "Картинки (*.png *.bmp)";
    QTest::newRow("toolkit form kept") << "Текст (*.txt)" << "Текст (*.txt)";
}
// clang-format on

void TestDialogs::fileFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(ToolkitFileFilter(filter), expected);
}

void TestDialogs::reportExceptionSilent()
{
    // The number of top-level widgets is recorded so that any window opened by the report would
    // show up as a difference.
    const auto before = QApplication::topLevelWidgets().size();
    try {
        throw ovnet::WireError(QStringLiteral("Not authenticated"));
    } catch (...) {
        // Called inside the handler, where the thrown WireError is still the current exception.
        // The last argument asks for no window, so neither a new top-level nor a modal widget may
        // appear.
        ReportException(QStringLiteral("TmHC"), QStringLiteral("GetNewGeneratorValue"), QString(), false);
    }
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestDialogs::reportText()
{
    const QString text = ExceptionReportText(QStringLiteral("TfAppointment"), QStringLiteral("Save"),
                                             QString(), QStringLiteral("Not authenticated"));
    QVERIFY(text.startsWith(QStringLiteral("Ошибка !!!")));
    QVERIFY(text.contains(QStringLiteral("TfAppointment")));
    // The report replaces the English wire text with the table's translation under the "Сообщение
    // об ошибке: " label.
    QVERIFY(text.contains(QStringLiteral("Сообщение об ошибке: ") +
                          TextByKey(QStringLiteral("err_notauthenticated"))));
}

// Technical texts a user may meet are shown in Russian; the system's own texts pass unchanged.
void TestDialogs::userErrorTexts_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    auto key = [](const char *k) { return TextByKey(QLatin1String(k)); };
    QTest::newRow("token refused") << "Not authenticated" << key("err_notauthenticated");
    QTest::newRow("timeout") << "Request timed out" << key("err_timeout");
    QTest::newRow("cannot connect") << "Cannot connect to 10.0.0.5:3005"
                                    << key("err_cannotconnect").arg(QStringLiteral("10.0.0.5:3005"));
    QTest::newRow("link lost") << "Connection lost" << key("err_connectionlost");
    QTest::newRow("bad reply") << "Malformed reply" << key("err_badreply");
    QTest::newRow("integer") << "'abc' is not a valid integer value"
                             << key("err_notinteger").arg(QStringLiteral("abc"));
    QTest::newRow("date") << "'32.13.2026' is not a valid date"
                          << key("err_notdate").arg(QStringLiteral("32.13.2026"));
    // For database engine messages, the translation is followed by the original text in
    // parentheses, so the technical detail is kept.
    QTest::newRow("engine keeps its detail")
        << "violation of FOREIGN KEY constraint \"FK_X\""
        << key("err_inuse") + QStringLiteral(" (violation of FOREIGN KEY constraint \"FK_X\")");
    QTest::newRow("server refusal") << "Statement not allowed: EXECUTE BLOCK"
                                    << key("err_statementnotallowed");
    QTest::newRow("wrong value") << "Value of the wrong type or out of range for :PRICE"
                                 << key("err_wrongvalue").arg(QStringLiteral("PRICE"));
    QTest::newRow("feeds off") << "Calendar feeds are off on this server (ics_listen)" << key("err_feedsoff");
    QTest::newRow("zone") << "Unknown time zone \"Mars/Olympus\""
                          << key("err_unknownzone").arg(QStringLiteral("Mars/Olympus"));
    QTest::newRow("too many feeds") << "You have 100 calendar feeds already; revoke one first"
                                    << key("err_feedstoomany").arg(QStringLiteral("100"));
    QTest::newRow("engine rights") << "no permission for SELECT access to TABLE OV_TOKENS"
                                   << key("err_nopermission") +
                                          QStringLiteral(
                                              " (no permission for SELECT access to TABLE OV_TOKENS)");
    // Texts that match no known pattern, English or Russian, come back unchanged.
    QTest::newRow("system text kept") << "Class TfNothing not found"
                                      << "Class TfNothing not found";
    QTest::newRow("russian kept") << "Запись заблокирована"
                                  << "Запись заблокирована";
}

void TestDialogs::userErrorTexts()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // If lookups came back as the keys themselves, both sides of the comparison could agree
    // without any translation being tested.
    QVERIFY(
        !TextByKey(QStringLiteral("err_timeout")).startsWith(QLatin1String("err_"))); // the table is there
    QCOMPARE(UserErrorText(message), expected);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
