// Record marks without a server: text order of the marks, the keys, marking and unmarking a whole
// list, the panel, .INS files written and read back byte for byte (with a byte-order mark, LF only,
// junk lines), the question before an operation and the grid's indicator question.

#include "dataaccess/ovMemTable.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"
#include "grid/TovInsertRecord.h"
#include "grid/TovInsFile.h"
#include "TestColumns.h"
#include "text/TextLoading.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using ovnet::FieldType;

namespace
{
// A list whose records have the given identifiers (an invalid QVariant: null), its grid and marks.
struct List {
    // The table has an Integer "ID" and a Text "NAME" column. A null identifier leaves "ID" unset
    // on that record.
    TovMemTable table;
    TovDBGrid grid;
    QLabel panel;
    TovInsertRecord marks;
    // Texts passed to the message dialog, in order.
    QStringList messages;
    QStringList events; // "+id", "-id", "refresh"
    // The path both file dialogs return.
    QString fileAnswer;
    // The button number `askButtons` returns; -1 is the value the "closed" row of `docsCopy_data`
    // uses.
    int askAnswer = -1;
    // How many times the question was asked.
    int asked = 0;

    explicit List(const QVariantList &ids)
    {
        table.CreateTable({col("ID", FieldType::Integer), col("NAME", FieldType::Text)});
        for (const QVariant &id : ids) {
            table.Append();
            if (!id.isNull())
                table.FieldByName("ID").SetAsInteger(id.toLongLong());
            // "NAME" is "N" followed by the identifier's text, so record 1 reads "N1". The
            // type-ahead row of the keys test relies on this.
            table.FieldByName("NAME").SetAsString(QStringLiteral("N") + id.toString());
            table.Post();
        }
        // Record 1 is current before the grid is wired up.
        table.First();
        grid.InitSetting();
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(QStringLiteral("NAME"));
        grid.SetDataSource(&table);
        marks.SetGrid(&grid);
        // The identifier field is given in lower case while the table column is "ID"; the tests
        // still expect marks to be found.
        marks.SetFieldId(QStringLiteral("id"));
        marks.SetInsertPanel(&panel);
        marks.OnAfterInsertRecord = [this](qint64 id) { events << QStringLiteral("+%1").arg(id); };
        marks.OnBeforeUnInsertRecord = [this](qint64 id) { events << QStringLiteral("-%1").arg(id); };
        marks.OnRefreshInsertPanel = [this](TovInsertRecord *) { events << QStringLiteral("refresh"); };
        marks.Dialogs.message = [this](const QString &text) { messages << text; };
        marks.Dialogs.selectFileToSave = [this](const QString &, const QString &) { return fileAnswer; };
        // The open dialog reuses the save lambda, so loading gets the same `fileAnswer`.
        marks.Dialogs.selectFileToOpen = marks.Dialogs.selectFileToSave;
        marks.Dialogs.askButtons = [this](const QString &, const QString &, const QString &) {
            ++asked;
            return askAnswer;
        };
        // Routes the grid's icon and key hooks to the marks. Key clicks on the grid view then
        // reach `KeyDown`, and the indicator shows marked rows.
        grid.OnGetIconIndex = [this](QObject *s, int r, int c, int n, const QString &f, const QVariant &v,
                                     int &i) { marks.oncxGetIconIndex(s, r, c, n, f, v, i); };
        grid.OnKeyDown = [this](TovDBGrid *, int &key, int shift) { marks.KeyDown(key, shift); };
        // Shown so that key clicks are delivered and the panel's visibility can be checked.
        grid.show();
    }
};

// A missing file yields "<missing>", which fails any byte comparison with a readable value.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// `QVERIFY` inside a `void` helper returns from the helper only; the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class tst_InsertRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marksInTextOrder_data();
    void marksInTextOrder();
    void marksMatchAnIndependentSort();
    void keys_data();
    void keys();
    void markAllSaveAndUnmarkAll();
    void eventsOnlyForChanges();
    void loadFiles_data();
    void loadFiles();
    void fileNames_data();
    void fileNames();
    void nothingToSave();
    void fileFailuresKeepMarks_data();
    void fileFailuresKeepMarks();
    void docsCopy_data();
    void docsCopy();
    void indicatorAndImageCombo();
    void gotoMarkedRecord();

private:
    QTemporaryDir m_dir;
};

// Loads the real text table, so messages are compared with their Russian texts.
void tst_InsertRecord::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    QVERIFY(m_dir.isValid());
}

// `ListId()` joins the marks in text order, not numeric order: "10" sorts before "5" because '1' <
// '5'. Zero and negative identifiers are never marked, and a repeat is kept once, so {4, 4, 0, -4}
// gives "4".
void tst_InsertRecord::marksInTextOrder_data()
{
    QTest::addColumn<QList<qint64>>("marked");
    QTest::addColumn<QString>("listId");
    QTest::newRow("5 10 9") << QList<qint64>{5, 10, 9} << "10,5,9";
    QTest::newRow("7 12 3") << QList<qint64>{7, 12, 3} << "12,3,7";
    QTest::newRow("prefixes") << QList<qint64>{100, 1, 10, 101, 2, 19} << "1,10,100,101,19,2";
    QTest::newRow("64-bit") << QList<qint64>{9223372036854775807LL, 92233720368547758LL, 3000000000LL}
                            << "3000000000,92233720368547758,9223372036854775807";
    QTest::newRow("twice, zero, negative") << QList<qint64>{4, 4, 0, -4} << "4";
}

void tst_InsertRecord::marksInTextOrder()
{
    QFETCH(QList<qint64>, marked);
    List l({});
    for (qint64 id : marked)
        l.marks.DoInsert(id);
    QTEST(l.marks.ListId(), "listId");
}

// Many random identifiers, marked in bulk and one by one, against a sort of their texts.
void tst_InsertRecord::marksMatchAnIndependentSort()
{
    TovMarkList list;
    QStringList texts;
    QRandomGenerator random(15);
    for (int i = 0; i < 5000; ++i) {
        const qint64 id = qint64(random.bounded(1, 1 << 30)) * (i % 3 == 0 ? 1000003 : 1);
        if (list.insert(id))
            texts << QString::number(id);
    }
    for (int i = 0; i < texts.size(); i += 7) {
        QVERIFY(list.remove(texts.at(i).toLongLong()));
        texts[i].clear();
    }
    texts.removeAll(QString());
    std::sort(texts.begin(), texts.end());
    QCOMPARE(list.texts(), texts);
    for (const QString &t : std::as_const(texts))
        QVERIFY(list.contains(t.toLongLong()));
    // 7 may be in the list only if its text survived removal.
    QVERIFY(!list.contains(7) || texts.contains(QStringLiteral("7")));
}

// Each row gives the record's identifier and the shift state passed to `KeyDown` (0x7F is the
// indicator double-click), whether the record is being edited, and whether a type-ahead search is
// active. It also gives the expected marks and the focused row afterwards.
void tst_InsertRecord::keys_data()
{
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("row"); // the focused row afterwards, from row 1
    QTest::newRow("Space marks and moves") << QVariant(7) << 0 << false << false << "7" << 2;
    QTest::newRow("indicator double-click stays") << QVariant(7) << 0x7F << false << false << "7" << 1;
    // Zero, negative and null records get no mark, but Space still moves down one row.
    QTest::newRow("zero: no mark, still moves") << QVariant(0) << 0 << false << false << "" << 2;
    QTest::newRow("negative") << QVariant(-3) << 0 << false << false << "" << 2;
    QTest::newRow("null") << QVariant() << 0 << false << false << "" << 2;
    QTest::newRow("record edited") << QVariant(7) << 0 << true << false << "" << 1;
    QTest::newRow("type-ahead search") << QVariant(7) << 0x7F << false << true << "" << 0; // on "N1"
    // Shift state 1 with Space does nothing.
    QTest::newRow("Shift+Space is no command") << QVariant(7) << 1 << false << false << "" << 1;
}

void tst_InsertRecord::keys()
{
    QFETCH(QVariant, id);
    QFETCH(int, shift);
    QFETCH(bool, editing);
    QFETCH(bool, searching);
    // The identifier under test sits at row 1, between records 1, 3 and 4.
    List l({1, id, 3, 4});
    l.grid.View()->setCurrentIndex(
        l.grid.GridModel()->index(1, l.grid.ColumnByField(QStringLiteral("NAME"))->Index()));
    // Row 1 of the view is record 2 because `RecNo` counts from 1.
    QCOMPARE(l.table.RecNo(), 2);
    if (searching) {
        // The grid is sorted by "NAME" before Ctrl+F starts the search. Typing 'N' then puts the
        // focus on "N1", row 0.
        l.grid.ColumnByField(QStringLiteral("NAME"))->SetSort(TovColumn::SortOrder::Ascending);
        l.grid.SortFieldNames = QStringList{QStringLiteral("NAME")};
        QTest::keyClick(l.grid.View(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(l.grid.View(), Qt::Key_N);
        QVERIFY(l.grid.IncSearch());
    }
    if (editing)
        l.table.Edit();
    l.marks.KeyDown(Qt::Key_Space, shift);
    // Space posts a Down arrow, so events must be processed before the focused row is checked.
    QCoreApplication::processEvents(); // the posted Down arrow
    QTEST(l.marks.ListId(), "marks");
    QTEST(l.grid.FocusedRecord(), "row");
}

// Ctrl+A over 5, 10, null and 9 marks three; the file holds 10, 5 and 9 with CR LF; Ctrl+D unmarks
// in text order and refreshes the panel once.
void tst_InsertRecord::markAllSaveAndUnmarkAll()
{
    // Starting from the last record shows that Ctrl+A walks the list and then returns to record 1.
    List l({5, 10, QVariant(), 9});
    l.table.Last();
    int scrolls = 0;
    l.table.AfterScroll = [&](TovDataSet &) { ++scrolls; };
    QTest::keyClick(l.grid.View(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(l.marks.CountInsert(), 3);
    // Each new mark fires its hook, and the panel refreshes once at the end.
    QCOMPARE(l.events, QStringList({"+5", "+10", "+9", "refresh"}));
    QCOMPARE(l.panel.text(), QStringLiteral("Отмечено записей:   3   "));
    QVERIFY(l.panel.isVisible());
    QCOMPARE(l.table.RecNo(), 1);
    // Controls are enabled again after the walk.
    QVERIFY(scrolls <= 2); // the walk itself was not followed, only the moves to the first record
    QVERIFY(!l.table.ControlsDisabled());

    l.fileAnswer = m_dir.filePath(QStringLiteral("all"));
    // Ctrl+Alt+C saves to `fileAnswer`, adding ".INS" because the name has no ending. The lines
    // come out in text order, each ending in CR LF.
    QTest::keyClick(l.grid.View(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    const QString saved = m_dir.filePath(QStringLiteral("all.INS"));
    QCOMPARE(fileBytes(saved), QByteArray("10\r\n5\r\n9\r\n"));
    QCOMPARE(l.messages, QStringList{QStringLiteral("Файл '%1' сформирован. ").arg(saved)});

    l.events.clear();
    QTest::keyClick(l.grid.View(), Qt::Key_D, Qt::ControlModifier);
    // Ctrl+D unmarks in the same text order and ends with one refresh. The panel is hidden once no
    // record is marked.
    QCOMPARE(l.events, QStringList({"-10", "-5", "-9", "refresh"}));
    QVERIFY(l.panel.isHidden());

    l.events.clear();
    // Ctrl+Alt+V loads the same "all.INS" back into an empty list.
    QTest::keyClick(l.grid.View(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(l.marks.ListId(), QStringLiteral("10,5,9")); // read back; no phantom 0
    QCOMPARE(l.messages.constLast(), QStringLiteral("Отмечено 3 записей"));
}

// The "+" and "-" hooks fire only when a mark really changes: the second `DoInsert(8)` adds no
// "+8", and `DoUnInsert(9)` on an unmarked record adds no "-9". Only one "-8" appears across the
// two `ChangeInsertState` calls.
void tst_InsertRecord::eventsOnlyForChanges()
{
    List l({1});
    l.marks.DoInsert(8);
    l.marks.DoInsert(8);
    l.marks.DoUnInsert(9);
    l.marks.ChangeInsertState(8);
    l.marks.ChangeInsertState(-8);
    QCOMPARE(l.events, QStringList({"+8", "refresh", "refresh", "refresh", "-8", "refresh"}));
}

// 12 is marked before each load, so the expected list shows loading adds to the existing marks.
// The message counts only the newly marked records.
void tst_InsertRecord::loadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("listId"); // 12 is marked before
    QTest::newRow("CR LF") << QByteArray("7\r\n3\r\n") << "Отмечено 2 записей"
                           << "12,3,7";
    // The final line "40" has no line end and is still read.
    QTest::newRow("LF only") << QByteArray("7\n3\n40") << "Отмечено 3 записей"
                             << "12,3,40,7";
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                             "7\r\n3\r\n")
                               << "Отмечено 2 записей"
                               << "12,3,7";
    // The length 10 is given because the literal holds zero bytes, which would otherwise end it
    // early.
    QTest::newRow("UTF-16 BOM") << QByteArray("\xFF\xFE"
                                              "7\0\r\0\n\0"
                                              "3\0",
                                              10)
                                << "Отмечено 2 записей"
                                << "12,3,7";
    // Junk lines are counted into a single second line of the same message. The repeated 7 and the
    // already marked 12 add no new marks, so the count is 1.
    QTest::newRow("junk lines, reported once")
        << QByteArray("7\r\nabc\r\n0\r\n-3\r\n7\r\n12\r\n\r\n\xC0\xC1\r\n")
        << "Отмечено 1 записей\n"
           "Пропущено строк без номера записи: 4"
        << "12,7";
    QTest::newRow("empty file") << QByteArray() << "Отмечено 0 записей"
                                << "12";
}

// Messages are joined with '|', and no expected text contains '|', so each row expects exactly one
// message.
void tst_InsertRecord::loadFiles()
{
    QFETCH(QByteArray, bytes);
    List l({1});
    l.marks.DoInsert(12);
    const QString path = m_dir.filePath(QStringLiteral("load.INS"));
    writeBytes(path, bytes);
    l.fileAnswer = path;
    l.marks.LoadFromFile();
    QTEST(l.messages.join(u'|'), "message");
    QTEST(l.marks.ListId(), "listId");
    QVERIFY(!l.table.ControlsDisabled());
}

// ".INS" is appended unless the chosen name already ends in it, in any case. "sel.txt" becomes
// "sel.txt.INS".
void tst_InsertRecord::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("typed name") << "sel"
                                << "sel.INS";
    QTest::newRow("lower-case ending") << "sel.ins"
                                       << "sel.ins";
    QTest::newRow("other ending") << "sel.txt"
                                  << "sel.txt.INS";
}

void tst_InsertRecord::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The folder is emptied for each row, so the file list shows only the file this row wrote.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    List l({1});
    l.marks.DoInsert(21);
    l.fileAnswer = m_dir.filePath(chosen);
    l.marks.SaveToFile();
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(fileBytes(m_dir.filePath(written)), QByteArray("21\r\n"));
    l.marks.DoUnInsertAll();
    // After unmarking everything, loading the same chosen name finds the file written above
    // through the same naming rule.
    l.marks.LoadFromFile(); // the same name rule on loading
    QCOMPARE(l.marks.ListId(), QStringLiteral("21"));
    l.fileAnswer = m_dir.filePath(QStringLiteral("none"));
    l.marks.LoadFromFile();
    // A missing file is reported under the name with ".INS" added.
    QCOMPARE(l.messages.constLast(),
             QStringLiteral("Файл '%1' не найден. ").arg(m_dir.filePath(QStringLiteral("none.INS"))));
}

// With no marks, saving only shows a message and creates no file.
void tst_InsertRecord::nothingToSave()
{
    List l({1});
    l.fileAnswer = m_dir.filePath(QStringLiteral("empty"));
    l.marks.SaveToFile();
    QCOMPARE(l.messages, QStringList{QStringLiteral("Не найдено отмеченных записей")});
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("empty.INS"))));
}

void tst_InsertRecord::fileFailuresKeepMarks_data()
{
    // Each row gives a path under the test folder, whether to save or load, and the text key of
    // the expected failure message.
    QTest::addColumn<QString>("name"); // under the test folder
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("failedKey");
    QTest::newRow("save: the name is a folder") << "folder.INS" << true << "inswritefailed";
    QTest::newRow("save: under a file") << "plain.txt/sel.INS" << true << "inswritefailed";
    QTest::newRow("save: folder without rights") << "locked/sel.INS" << true << "inswritefailed";
    QTest::newRow("load: the name is a folder") << "folder.INS" << false << "insreadfailed";
    QTest::newRow("load: file without rights") << "locked.INS" << false << "insreadfailed";
}

// Through the grid's own keys: the command ends with the system's message, the marks and the
// grid stay as they were.
void tst_InsertRecord::fileFailuresKeepMarks()
{
    QFETCH(QString, name);
    QFETCH(bool, save);
    QFETCH(QString, failedKey);
    // The superuser ignores file rights, so these rows could not fail as intended.
    if (name.startsWith(QLatin1String("locked")) && ::geteuid() == 0)
        QSKIP("file rights do not bind the superuser");
    QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("folder.INS"));
    dir.mkpath(QStringLiteral("locked"));
    writeBytes(dir.filePath(QStringLiteral("plain.txt")), "x");
    writeBytes(dir.filePath(QStringLiteral("locked.INS")), "5\r\n");
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(dir.filePath(QStringLiteral("locked.INS")), QFile::WriteOwner);
    List l({1, 2});
    l.marks.DoInsert(2);
    l.fileAnswer = dir.filePath(name);
    QTest::keyClick(l.grid.View(), save ? Qt::Key_C : Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(l.messages.size(), 1);
    // The expected message is the failure text with the path filled in and an empty reason. It
    // must be followed by more than two further characters, which is the system's reason.
    const QString prefix = TextByKey(failedKey).arg(dir.filePath(name), QString()).trimmed();
    QVERIFY2(l.messages[0].startsWith(prefix) && l.messages[0].size() > prefix.size() + 2,
             qPrintable(l.messages[0]));
    QCOMPARE(l.marks.ListId(), QStringLiteral("2"));
    QVERIFY(!l.table.ControlsDisabled());
    // Space marks record 1, the current record, beside the kept 2.
    QTest::keyClick(l.grid.View(), Qt::Key_Space); // the grid goes on working
    QCOMPARE(l.marks.ListId(), QStringLiteral("1,2"));
    // Gives the owner the write right back, so the folder's contents can be removed along with the
    // temporary folder.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Answer 1 copies the current record's identifier (42, as passed). Answer 2 copies the marks in
// text order, "12" before "7". Answer 3 (cancel) and -1 (closed) give an empty list. Without marks
// no question is asked and 42 is used.
void tst_InsertRecord::docsCopy_data()
{
    QTest::addColumn<QList<qint64>>("marked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("copy");
    QTest::newRow("no marks: never asks") << QList<qint64>{} << 3 << 0 << QStringList{"42"};
    QTest::newRow("current") << QList<qint64>{7, 12} << 1 << 1 << QStringList{"42"};
    QTest::newRow("marked") << QList<qint64>{7, 12} << 2 << 1 << QStringList{"12", "7"};
    QTest::newRow("cancel") << QList<qint64>{7, 12} << 3 << 1 << QStringList{};
    QTest::newRow("closed") << QList<qint64>{7, 12} << -1 << 1 << QStringList{};
}

void tst_InsertRecord::docsCopy()
{
    QFETCH(QList<qint64>, marked);
    List l({1});
    for (qint64 id : marked)
        l.marks.DoInsert(id);
    QFETCH(int, answer);
    l.askAnswer = answer;
    l.marks.MakeS_InsertDocsCopy(QStringLiteral("Печать"), 42);
    QTEST(l.asked, "asked");
    QTEST(l.marks.S_InsertDocsCopy(), "copy");
}

// Row 2 holds the marked 9 and gets image 1. The unmarked 5 and the null row get -1.
void tst_InsertRecord::indicatorAndImageCombo()
{
    List l({5, QVariant(), 9});
    l.marks.DoInsert(9);
    QCOMPARE(l.grid.IndicatorImage(0), -1);
    QCOMPARE(l.grid.IndicatorImage(1), -1);
    QCOMPARE(l.grid.IndicatorImage(2), 1);
    QString text = QStringLiteral("keep");
    int image = 0;
    l.marks.GetImageComboBoxDisplayValue(QVariant(9), text, image);
    QCOMPARE(image, 1);
    // 5 is not marked, so the image is -1. The text argument is never changed, only the image.
    l.marks.GetImageComboBoxDisplayValue(QVariant(QStringLiteral("5")), text, image);
    QCOMPARE(image, -1);
    QCOMPARE(text, QStringLiteral("keep"));
}

// Marking 9 while it is the current record lets `GotoInsertRecord(9)` return to record 3. Asking
// for the unmarked 6 leaves the position where it was.
void tst_InsertRecord::gotoMarkedRecord()
{
    List l({5, 6, 9});
    l.table.Last();
    l.marks.DoInsert(9); // remembers the position
    l.marks.DoInsert(5); // does not: not the current record
    l.table.First();
    l.marks.GotoInsertRecord(9);
    QCOMPARE(l.table.RecNo(), 3);
    l.marks.GotoInsertRecord(5);
    QCOMPARE(l.table.RecNo(), 1);
    l.marks.GotoInsertRecord(6); // not marked: stays
    QCOMPARE(l.table.RecNo(), 1);
}

QTEST_MAIN(tst_InsertRecord)
#include "tst_insertrecord.moc"
