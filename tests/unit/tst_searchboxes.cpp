// The two search boxes beside a list without a server: the word forms of the hint, the thresholds,
// keys taken from the grid, the debounce, leaving the box, the search field of a statement, the
// fragment search in a data set and the grid menu's entries.

#include "dataaccess/ovMemTable.h"
#include "grid/ovDbGrid.h"
#include "grid/SearchPatterns.h"
#include "grid/TovContextSearch.h"
#include "grid/TovIncrementalSearch.h"
#include "TestColumns.h"
#include "TestDialogs.h"
#include "text/TextLoading.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QTableView>
#include <QtTest>
#include <QVBoxLayout>

using ovnet::FieldType;

namespace
{
// Typed characters, Cyrillic included (keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // Each character is sent as a key click whose key code is the upper-case form's code point and
    // whose text is the character itself, so Cyrillic letters reach the widget as ordinary typed
    // text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// A form with a list of names, its grid and both boxes.
struct Form {
    // Parent of the grid and both boxes, so it owns and deletes them; the raw pointers below stay
    // valid as long as the Form lives.
    QWidget window;
    TovMemTable table;
    TovDBGrid *grid;
    TovIncrementalSearch *search;
    TovContextSearch *context;
    // Both boxes append here, so one list shows the order of reports from the two searches.
    QStringList reports; // the term each AfterChange saw
    // Only the incremental box records its sender, which lets a test tell a key taken from the
    // grid from one typed into the box.
    QList<QObject *> senders;
    TRecordingDialogs dialogs;
    // Each message the context box shows through its Dialogs lands in this list, so a test can
    // check it without opening a real dialog.
    QStringList &messages = dialogs.messages;

    // Record i of names gets ID i + 1, so the record number and the ID match, and RecNo() - 1 is
    // the index into names.
    explicit Form(const QStringList &names)
    {
        table.CreateTable({col("ID", FieldType::Integer), col("NAME", FieldType::Text)});
        for (int i = 0; i < names.size(); ++i) {
            table.Append();
            table.FieldByName("ID").SetAsInteger(i + 1);
            table.FieldByName("NAME").SetAsString(names.at(i));
            table.Post();
        }
        // The table is filled and put on its first record before the grid is bound, so every test
        // starts from the first name.
        table.First();
        auto *layout = new QVBoxLayout(&window);
        search = new TovIncrementalSearch(&window);
        context = new TovContextSearch(&window);
        grid = new TovDBGrid(&window);
        layout->addWidget(search);
        layout->addWidget(context);
        layout->addWidget(grid);
        grid->InitSetting();
        for (const char *f : {"ID", "NAME"}) {
            TovColumn *c = grid->CreateColumn();
            c->SetFieldName(QString::fromLatin1(f));
        }
        grid->SetDataSource(&table);
        search->SetCurrentControl(grid);
        // The lambdas capture this, so a Form must stay where it was built; tests only ever create
        // it as a local.
        search->AfterChange = [this](QObject *sender) {
            reports << search->text();
            senders << sender;
        };
        context->SetCurrentControl(grid);
        context->FieldName = QStringLiteral("NAME");
        context->Dialogs = &dialogs;
        context->AfterChange = [this](QObject *) { reports << context->text(); };
        // Showing the window lets isVisible() and focus checks on the hint label, the boxes and
        // the grid mean something.
        window.show();
    }
    // Keys go to the grid's inner view, the widget the incremental box takes keys from.
    void typeIntoGrid(const QString &keys) { typeText(grid->View(), keys); }
};
} // namespace

// QtTest runs the private slots in declaration order, feeding each test slot the rows of its
// matching _data slot.
class tst_SearchBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noSearchText_data();
    void noSearchText();
    void startThreshold_data();
    void startThreshold();
    void localFilter_data();
    void localFilter();
    void keysFromTheGrid_data();
    void keysFromTheGrid();
    void backspaceOnOneLetterReportsAtOnce();
    void debounceReportsOnceAfterTheLastKey();
    void tickTakesApostrophesOut();
    void leavingTheBox_data();
    void leavingTheBox();
    void searchFromLike();
    void searchFieldOfAStatement_data();
    void searchFieldOfAStatement();
    void fragmentSearchInATable_data();
    void fragmentSearchInATable();
    void contextKeys();
    void menuEntriesOnce_data();
    void menuEntriesOnce();
};

void tst_SearchBoxes::initTestCase()
{
    // The data folder comes from a build-time define, and the text table is loaded once before any
    // test slot runs.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

// Rows follow the Russian plural rule: a count ending in 1 but not 11 takes the first form (21,
// 101); one ending in 2 to 4 but not 12 to 14 takes the second (22, 34); every other count takes
// the third (11, 14, 111, 1013). Zero or a negative count gives no text.
void tst_SearchBoxes::noSearchText_data()
{
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("expected");
    const QString one = QStringLiteral("символ"), few = QStringLiteral("символа"),
                  many = QStringLiteral("символов");
    for (int n : {1, 21, 101, 1001})
        QTest::addRow("%d", n) << n << QStringLiteral("Введите еще %1 %2").arg(n).arg(one);
    for (int n : {2, 3, 4, 22, 34, 102})
        QTest::addRow("%d", n) << n << QStringLiteral("Введите еще %1 %2").arg(n).arg(few);
    for (int n : {5, 11, 12, 14, 20, 25, 100, 111, 112, 114, 211, 1013})
        QTest::addRow("%d", n) << n << QStringLiteral("Введите еще %1 %2").arg(n).arg(many);
    QTest::newRow("0: nothing") << 0 << QString();
    QTest::newRow("-1: nothing") << -1 << QString();
}

void tst_SearchBoxes::noSearchText()
{
    QFETCH(int, letters);
    QTEST(TovIncrementalSearch::GetNoSearchText(letters), "expected");
}

void tst_SearchBoxes::startThreshold_data()
{
    // Each row pairs a threshold with a typed text. The hint counts the letters still needed:
    // threshold 3 with "AB" leaves 3 - 2 = 1, giving the singular form, while an empty box needs
    // 3. A text starting with % counts as a fragment and starts at once.
    QTest::addColumn<int>("nStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("hint");
    QTest::newRow("two of three letters") << 3 << "AB" << false << "Введите еще 1 символ";
    QTest::newRow("nothing typed") << 3 << "" << false << "Введите еще 3 символа";
    QTest::newRow("three of three") << 3 << "ABC" << true << "";
    QTest::newRow("a fragment is never cut short") << 3 << "%A" << true << "";
    QTest::newRow("no threshold") << 0 << "A" << true << "";
}

void tst_SearchBoxes::startThreshold()
{
    QFETCH(int, nStart);
    QFETCH(QString, text);
    Form f({"ALPHA", "BETA"});
    // The table is filtered to ID = 1 beforehand, so a text below the threshold must visibly drop
    // that filter.
    f.table.SetFilter(QStringLiteral("ID = 1"));
    f.table.SetFiltered(true);
    f.search->SetNStartSearch(nStart);
    // The threshold given to the box must also be copied into the grid's NStartSearch.
    QCOMPARE(f.grid->NStartSearch, nStart);
    f.search->setText(text);
    QTEST(f.search->IsSearchStarted(), "started");
    QTEST(f.search->LabelSearchCaption(), "hint");
    QFETCH(bool, started);
    if (!started) { // the loaded records are no longer filtered by the old term
        QVERIFY(!f.table.Filtered());
        QVERIFY(f.table.Filter().isEmpty());
        QVERIFY(f.search->HintLabel()->isVisible());
    }
}

// With start threshold 2 and local threshold 3, a term of three or more letters becomes a LIKE
// filter on the result field. * becomes %, a trailing % is added and each apostrophe is doubled,
// so quotes stay inside the literal. Over the five names, upper-cased 'ИВА%' matches Иванов and
// ИВАНОВА (2 rows), while the raw field matches only ИВАНОВА (1 row).
void tst_SearchBoxes::localFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("filter"); // empty: no local search
    QTest::addColumn<int>("rows");
    QTest::newRow("prefix") << "ИВА" << true << "Upper(NAME) like 'ИВА%'" << 2;
    QTest::newRow("star is percent") << "И*ОВ" << true << "Upper(NAME) like 'И%ОВ%'" << 2;
    QTest::newRow("ends in percent") << "%ОВ%" << true << "" << 5;
    QTest::newRow("apostrophe stays in the literal") << "O'BR" << true << "Upper(NAME) like 'O''BR%'" << 1;
    QTest::newRow("quote and or stay text")
        << "X' OR '1'='1" << true << "Upper(NAME) like 'X'' OR ''1''=''1%'" << 0;
    QTest::newRow("raw field") << "ИВА" << false << "NAME like 'ИВА%'" << 1;
    QTest::newRow("not past the start threshold") << "ИВ" << true << "" << 5;
    QTest::newRow("blank") << "     " << true << "" << 5;
}

void tst_SearchBoxes::localFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, upper);
    QFETCH(QString, filter);
    Form f({"Иванов", "ИВАНОВА", "Петров", "O'Brien", "ЁЛКИН"});
    f.search->SetNStartSearch(2);
    f.search->SetNLocalSearch(3);
    f.search->SearchResultFieldName = QStringLiteral("NAME");
    f.search->IsUpperFiltrInSearch = upper;
    f.search->setText(text);
    // A local search counts as started exactly when the row expects a filter; otherwise all five
    // records stay visible.
    QCOMPARE(f.search->IsLocalSearchStarted(), !filter.isEmpty());
    if (!filter.isEmpty()) {
        QCOMPARE(f.table.Filter(), filter);
        QVERIFY(f.table.Filtered());
    }
    QTEST(f.table.RecordCount(), "rows");
}

// Letters typed into the grid arrive upper-cased. A blank is dropped in an empty box but kept
// after letters. No key is taken while a record is being edited. In display state a letter
// replaces the old term, and a blank leaves it as it is.
void tst_SearchBoxes::keysFromTheGrid_data()
{
    QTest::addColumn<QString>("before"); // the box's text; "*" first: in display state
    QTest::addColumn<bool>("recordEdited");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::newRow("letters") << "" << false << "ив"
                             << "ИВ";
    QTest::newRow("a blank into an empty box") << "" << false << " "
                                               << "";
    QTest::newRow("a blank after letters") << "" << false << "a b"
                                           << "A B";
    QTest::newRow("yo and digits") << "" << false << "ё1"
                                   << "Ё1";
    QTest::newRow("letters while a record is edited") << "" << true << "ab"
                                                      << "";
    QTest::newRow("display state starts a new term") << "*OLD" << false << "n"
                                                     << "N";
    QTest::newRow("a blank in display state") << "*OLD" << false << " "
                                              << "OLD";
    QTest::newRow("not a search character") << "" << false << "#!"
                                            << "";
}

void tst_SearchBoxes::keysFromTheGrid()
{
    QFETCH(QString, before);
    QFETCH(bool, recordEdited);
    QFETCH(QString, keys);
    Form f({"ALPHA", "BETA"});
    // The '*' prefix sets both the text and LastText, then switches the box to display state, as
    // if a term had just been searched.
    if (before.startsWith(u'*')) {
        f.search->setText(before.mid(1));
        f.search->LastText = before.mid(1);
        f.search->MakeOutEdit();
    }
    if (recordEdited)
        f.table.Edit();
    int reachedTheGrid = 0;
    // Counting OnKeyDown calls proves the grid still handles every key, even the ones the box
    // takes.
    f.grid->OnKeyDown = [&](TovDBGrid *, int &, int) { ++reachedTheGrid; };
    f.typeIntoGrid(keys);
    QTEST(f.search->text(), "after");
    QCOMPARE(reachedTheGrid, int(keys.size())); // the form still sees every key
    // Any change to the text puts the box into edit state.
    if (f.search->text() != before.mid(1))
        QVERIFY(f.search->InEdited());
}

// After "ab", one Backspace leaves "A" and reports nothing, because the debounce wait is still
// pending. A second Backspace empties the box and reports straight away, with the grid view as
// sender.
void tst_SearchBoxes::backspaceOnOneLetterReportsAtOnce()
{
    Form f({"ALPHA"});
    f.typeIntoGrid(QStringLiteral("ab"));
    QTest::keyClick(f.grid->View(), Qt::Key_Backspace);
    QCOMPARE(f.search->text(), QStringLiteral("A"));
    QVERIFY(f.reports.isEmpty());
    QTest::keyClick(f.grid->View(), Qt::Key_Backspace);
    QCOMPARE(f.search->text(), QString());
    QCOMPARE(f.reports, QStringList{QString()});
    QCOMPARE(f.senders, QList<QObject *>{f.grid->View()});
    // LastText now differs from the empty text, so the next tick reports the empty term again and
    // then stores it.
    QCOMPARE(f.search->LastText, QStringLiteral("1"));
    f.search->TimerTick(); // the running timer reports the empty term once more
    QCOMPARE(f.reports.size(), 2);
    QCOMPARE(f.search->LastText, QString());
}

// Each keystroke restarts the 300 ms wait; the term is reported once, after the last one.
void tst_SearchBoxes::debounceReportsOnceAfterTheLastKey()
{
    Form f({"ALPHA"});
    QElapsedTimer clock;
    clock.start();
    qint64 lastKey = 0;
    for (const char *key : {"a", "l", "p"}) {
        f.typeIntoGrid(QString::fromLatin1(key));
        lastKey = clock.elapsed();
        QTest::qWait(100);
    }
    QVERIFY(f.reports.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.reports, QStringList{QStringLiteral("ALP")}, 2000);
    QVERIFY(clock.elapsed() - lastKey >= 250);
    QTest::qWait(700);
    QCOMPARE(f.reports.size(), 1);
}

// A tick strips apostrophes before reporting and keeps the stripped term in LastText, so "O'BR'"
// is reported as "OBR". A term that differs from LastText only in letter case is not reported
// again. With DoSearch false, a tick reports nothing even for a new term.
void tst_SearchBoxes::tickTakesApostrophesOut()
{
    Form f({"ALPHA"});
    f.search->setText(QStringLiteral("O'BR'"));
    f.search->TimerTick();
    QCOMPARE(f.reports, QStringList{QStringLiteral("OBR")});
    QCOMPARE(f.search->LastText, QStringLiteral("OBR"));
    f.search->setText(QStringLiteral("obr")); // the same term in other letters
    f.search->TimerTick();
    QCOMPARE(f.reports.size(), 1);
    f.search->DoSearch = false;
    f.search->setText(QStringLiteral("OBRI"));
    f.search->TimerTick();
    QCOMPARE(f.reports.size(), 1);
}

void tst_SearchBoxes::leavingTheBox_data()
{
    QTest::addColumn<QString>("text");
    // When the box is left, a pending term is reported unless it is a fragment starting with %, or
    // OnSearchExit clears the repeat flag.
    QTest::addColumn<int>("handler"); // 0 none, 1 leaves RepeatSearch false, 2 sets it
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("pending term runs") << "AB" << 0 << QStringList{"AB"};
    QTest::newRow("a fragment never runs on leaving") << "%AB" << 0 << QStringList{};
    QTest::newRow("the handler drops it") << "AB" << 1 << QStringList{};
    QTest::newRow("the handler repeats it") << "AB" << 2 << QStringList{"AB"};
}

void tst_SearchBoxes::leavingTheBox()
{
    QFETCH(QString, text);
    QFETCH(int, handler);
    Form f({"ALPHA"});
    // The box is put into edit state first, so DoExit has an edit to end.
    f.search->MakeInEdit();
    f.search->setText(text);
    if (handler > 0)
        f.search->OnSearchExit = [handler](bool &repeat) { repeat = handler == 2; };
    f.search->SetLabelSearchCaption(QStringLiteral("hint"));
    // Leaving ends the edit, sets a bold font, stops the search timer and clears the hint, but
    // keeps the typed text.
    f.search->DoExit();
    QTEST(f.reports, "reports");
    QVERIFY(!f.search->InEdited());
    QVERIFY(f.search->font().bold());
    QVERIFY(!f.search->TimerSearch()->isActive());
    QVERIFY(f.search->LabelSearchCaption().isEmpty()); // the list was not emptied
    QCOMPARE(f.search->text(), text);
}

void tst_SearchBoxes::searchFromLike()
{
    // With no start threshold set, CheckSearchFromLike changes nothing. With threshold 2, the
    // leading %, * and % are removed, so "%*%AB" becomes "AB" and the hint explains this is not a
    // fragment search.
    Form f({"ALPHA"});
    f.search->setText(QStringLiteral("%*%AB"));
    f.search->CheckSearchFromLike();
    QCOMPARE(f.search->text(), QStringLiteral("%*%AB")); // no threshold: nothing to check
    f.search->SetNStartSearch(2);
    f.search->CheckSearchFromLike();
    QCOMPARE(f.search->text(), QStringLiteral("AB"));
    QCOMPARE(f.search->LabelSearchCaption(), QStringLiteral("Это не поиск по фрагменту !!!"));
}

// The field is the name before LIKE in the WHERE clause, upper-cased, with UPPER() and any table
// prefix removed. Extra blanks and line breaks are allowed. With no WHERE, or with a WHERE that
// has no LIKE, the result is empty.
void tst_SearchBoxes::searchFieldOfAStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("field");
    QTest::newRow("upper of a prefixed field") << "SELECT * FROM T WHERE UPPER(T.NAME) LIKE :Search"
                                               << "NAME";
    QTest::newRow("blanks before LIKE") << "select * from t where name   like :search"
                                        << "NAME";
    QTest::newRow("lines") << "SELECT ID\nFROM T\nWHERE Upper(Name)\nLIKE :Search"
                           << "NAME";
    QTest::newRow("no WHERE") << "SELECT NAME LIKE_X FROM T"
                              << "";
    QTest::newRow("no LIKE") << "SELECT * FROM T WHERE NAME = :Search"
                             << "";
}

void tst_SearchBoxes::searchFieldOfAStatement()
{
    QFETCH(QString, sql);
    QTEST(ovgrid::SearchFieldFromStatement(sql), "field");
}

// from and to are zero-based indexes into the six names. The search starts after the current
// record and ignores case. From 1, "ова" first matches ИВАНОВА at 3. "o'br" loses its apostrophe
// and then matches nothing. From 4, Петров lies behind, so the record stays at 4 and the end
// message appears.
void tst_SearchBoxes::fragmentSearchInATable_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("next match") << 1 << "ова" << 3 << "";
    QTest::newRow("apostrophe removed: no match") << 1 << "o'br" << 1 << "Поиск окончен";
    QTest::newRow("yo") << 1 << "ёл" << 4 << "";
    QTest::newRow("none after: back to the start") << 4 << "ПЕТ" << 4 << "Поиск окончен";
    QTest::newRow("empty: nothing") << 1 << "" << 1 << "";
}

void tst_SearchBoxes::fragmentSearchInATable()
{
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Form f({"Иванов", "Петров", "O'Brien", "ИВАНОВА", "ЁЛКИН", "Сидоров"});
    f.context->TableForSearch = &f.table;
    f.table.First();
    // Calling Next from First 'from' times makes RecNo() - 1 equal the starting index.
    for (int i = 0; i < from; ++i)
        f.table.Next();
    f.context->show();
    f.context->setText(typed);
    // Return in the context box runs the search. Each non-empty search reports once through
    // AfterChange; an empty box reports nothing.
    QTest::keyClick(f.context, Qt::Key_Return);
    QTEST(f.table.RecNo() - 1, "to");
    QCOMPARE(f.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(f.reports.size(), typed.isEmpty() ? 0 : 1);
}

// Enter on an empty box repeats the last fragment; Esc clears the box, the fragment stays.
void tst_SearchBoxes::contextKeys()
{
    // Record 1 is Иванов. "иван" arrives as "ИВАН", and Return from record 1 skips the current
    // record and lands on ИВАНОВА at 2. After Esc, Return on the empty box reuses LastText, skips
    // Петров and reaches Иваненко at 4.
    Form f({"Иванов", "ИВАНОВА", "Петров", "Иваненко"});
    f.context->TableForSearch = &f.table;
    // Focus checks need an active window, so the test waits for activation before typing.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.context->setFocus();
    QVERIFY(f.context->hasFocus());
    typeText(f.context, QStringLiteral("иван"));
    QCOMPARE(f.context->text(), QStringLiteral("ИВАН"));
    QTest::keyClick(f.context, Qt::Key_Return);
    QCOMPARE(f.table.RecNo(), 2);
    QTest::keyClick(f.context, Qt::Key_Escape);
    QCOMPARE(f.context->text(), QString());
    QCOMPARE(f.context->LastText, QStringLiteral("ИВАН"));
    QVERIFY(f.grid->View()->hasFocus());
    f.context->setFocus();
    QTest::keyClick(f.context, Qt::Key_Return);
    QCOMPARE(f.table.RecNo(), 4);
}

void tst_SearchBoxes::menuEntriesOnce_data()
{
    // After the box is attached, the menu gains a hidden F7 action, listed as "(F7)", and the
    // visible fragment entry, placed second or last. An existing F7 shortcut suppresses the hidden
    // action. A caption equal apart from case and '&' suppresses the entry.
    QTest::addColumn<QStringList>("items"); // "caption|shortcut"
    QTest::addColumn<QStringList>("after"); // captions, "(F7)" for the hidden item
    const QString fragment = QStringLiteral("Поиск по фрагменту");
    QTest::newRow("empty menu") << QStringList{} << QStringList{"(F7)", fragment};
    QTest::newRow("second item") << QStringList{"Открыть|", "Закрыть|"}
                                 << QStringList{"(F7)", "Открыть", fragment, "Закрыть"};
    QTest::newRow("an F7 item already")
        << QStringList{"Найти|F7", "Закрыть|"} << QStringList{"Найти", fragment, "Закрыть"};
    QTest::newRow("the caption already")
        << QStringList{"ПОИСК ПО &ФРАГМЕНТУ|Ctrl+K"} << QStringList{"(F7)", "ПОИСК ПО &ФРАГМЕНТУ"};
}

void tst_SearchBoxes::menuEntriesOnce()
{
    QFETCH(QStringList, items);
    Form f({"ALPHA"});
    auto *menu = new QMenu(f.grid);
    for (const QString &item : items)
        menu->addAction(item.section(u'|', 0, 0))->setShortcut(QKeySequence(item.section(u'|', 1)));
    f.grid->SetPopupMenu(menu);
    // Attaching the box twice checks that the entries are added only once.
    f.context->SetCurrentControl(f.grid);
    f.context->SetCurrentControl(f.grid);
    QStringList after;
    // Hidden actions are listed by their shortcut in parentheses, so the expected list can place
    // them without a caption.
    for (const QAction *a : menu->actions())
        after << (a->isVisible() ? a->text() : u'(' + a->shortcut().toString() + u')');
    QTEST(after, "after");
    // With the box hidden and focus on the grid, each action captioned exactly "Поиск по
    // фрагменту" is triggered, and afterwards the box must be visible.
    f.context->hide();
    f.grid->View()->setFocus();
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Поиск по фрагменту"))
            a->trigger();
    QVERIFY(f.context->isVisible());
}

// QTEST_MAIN creates the application the widgets need. The moc include is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_SearchBoxes)
#include "tst_searchboxes.moc"
