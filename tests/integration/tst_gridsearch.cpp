// The incremental and the context search boxes narrowing a list through a search query on a real
// server: Cyrillic in any case, "ё", an apostrophe, a term under the threshold, and the rules that
// spare the server a query.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovContextSearch.h"
#include "grid/TovIncrementalSearch.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QtTest>

// Tests the incremental and the context search boxes against a server seeded once in initTestCase
// with eight guests, shared by every test over one logged-in connection. Each test builds a grid
// with an unfiltered query and a search query whose WHERE takes the term as :Search, hands both to
// a box, types a term and fires the box by a timer tick or the Return key. It then checks which of
// the two queries the grid shows, the names it lists, and how often the search query was opened or
// the data set switched.
class tst_GridSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void narrowingSearch_data();
    void narrowingSearch();
    void extendingAMatchingTermSendsNoQuery();
    void shortTermEmptiesTheList();
    void fragmentSearch_data();
    void fragmentSearch();

private:
    // Per-test grid and its two queries: all is opened and shown at once, search stays closed
    // until a box opens it; switches counts OnChangeDataSetQuery calls.
    struct Lists {
        TovDBGrid grid;
        TovQuery *all;
        TovQuery *search;
        int switches = 0;
    };
    std::unique_ptr<Lists> makeLists(const QString &where);
    static QStringList names(TovDataSet *ds);

    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
};

void tst_GridSearch::initTestCase()
{
    m_server.setFixture(QStringLiteral(
        "CREATE TABLE T_GUESTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
        "INSERT INTO T_GUESTS VALUES (1, 'Иванов');\nINSERT INTO T_GUESTS VALUES (2, 'ИВАНОВА');\n"
        "INSERT INTO T_GUESTS VALUES (3, 'иваненко');\nINSERT INTO T_GUESTS VALUES (4, 'Ёлкин');\n"
        "INSERT INTO T_GUESTS VALUES (5, 'Елкина');\nINSERT INTO T_GUESTS VALUES (6, 'O''Brien');\n"
        "INSERT INTO T_GUESTS VALUES (7, 'OBrien');\nINSERT INTO T_GUESTS VALUES (8, 'Пётр');\n"));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"));
    // The text table is read from the data folder, so the folder must be set first.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_GridSearch::cleanupTestCase()
{
    // Releases the connection while the server member is still alive.
    m_hc.reset();
}

std::unique_ptr<tst_GridSearch::Lists> tst_GridSearch::makeLists(const QString &where)
{
    auto l = std::make_unique<Lists>();
    l->all = CreateQuery(m_hc->MainSettings(), &l->grid);
    l->all->SetSQLText(QStringLiteral("SELECT ID, NAME FROM T_GUESTS ORDER BY ID"));
    l->search = CreateQuery(m_hc->MainSettings(), &l->grid);
    // The where argument fills %1, so every caller's condition must use :Search.
    l->search->SetSQLText(QStringLiteral("SELECT ID, NAME FROM T_GUESTS WHERE %1 ORDER BY ID").arg(where));
    // InitSetting runs before the column is made so the column is part of the initialized grid.
    l->grid.InitSetting();
    l->grid.CreateColumn()->SetFieldName(QStringLiteral("NAME"));
    l->all->Open();
    l->grid.SetDataSource(l->all);
    return l;
}

QStringList tst_GridSearch::names(TovDataSet *ds)
{
    QStringList result;
    for (ds->First(); !ds->Eof(); ds->Next())
        result << ds->FieldByName(QStringLiteral("NAME")).AsString();
    // Rewinds after the walk so the data set is not left at Eof for later reads.
    ds->First();
    return result;
}

void tst_GridSearch::narrowingSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("any case") << "иван" << QStringList{"Иванов", "ИВАНОВА", "иваненко"};
    // The star works as a wildcard inside the term: "И*КО" matches only "иваненко".
    QTest::newRow("star inside") << "и*ко" << QStringList{"иваненко"};
    // "Ё" is not folded to "Е", so "Елкина" stays out.
    QTest::newRow("yo is its own letter") << "ёл" << QStringList{"Ёлкин"};
    // The apostrophe is stripped from the term, so "OBR" matches "OBrien" but not "O'Brien".
    QTest::newRow("apostrophe removed") << "o'br" << QStringList{"OBrien"};
    // With the quotes stripped the whole text is one literal term that no name contains.
    QTest::newRow("quote cannot end the literal") << "x' or '1'='1" << QStringList{};
    QTest::newRow("empty: the whole list")
        << "" << QStringList{"Иванов", "ИВАНОВА", "иваненко", "Ёлкин", "Елкина", "O'Brien", "OBrien", "Пётр"};
}

void tst_GridSearch::narrowingSearch()
{
    QFETCH(QString, typed);
    auto l = makeLists(QStringLiteral("UPPER(NAME) LIKE :Search"));
    TovIncrementalSearch box;
    box.SetCurrentControl(&l->grid);
    box.Query = l->all;
    box.QuerySearch = l->search;
    box.QueryDataSource = &l->grid;
    box.OnChangeDataSetQuery = [&](QObject *) { ++l->switches; };
    if (typed.isEmpty())
        box.LastText = QStringLiteral("#"); // a term in force, so that the empty one takes effect
    // Typed in upper case to match UPPER(NAME) in the condition.
    box.setText(typed.toUpper());
    box.TimerTick();
    // An empty term puts the unfiltered query back instead of searching.
    QCOMPARE(l->grid.DataSet(), typed.isEmpty() ? static_cast<TovDataSet *>(l->all) : l->search);
    QTEST(names(l->grid.DataSet()), "shown");
    QCOMPARE(l->switches, typed.isEmpty() ? 0 : 1);
    QVERIFY(!box.text().contains(u'\''));
}

// Extending a term that the current record matches asks nothing; shortening always asks.
void tst_GridSearch::extendingAMatchingTermSendsNoQuery()
{
    auto l = makeLists(QStringLiteral("UPPER(NAME) LIKE :Search"));
    TovIncrementalSearch box;
    box.SetCurrentControl(&l->grid);
    box.Query = l->all;
    box.QuerySearch = l->search;
    box.QueryDataSource = &l->grid;
    int opens = 0;
    l->search->AfterOpen = [&](TovDataSet &) { ++opens; };
    // Each pair is a term and the open count after it: "ИВА" and "ИВАН" extend a term the current
    // "Иванов" matches, so stay at 1; "И" shortens, giving 2; repeating "И" changes nothing;
    // "ИВАНОВ" extends again with "Иванов" current; "ИВАНЕ" is no extension of "ИВАНОВ", giving 3.
    const QList<std::pair<QString, int>> steps{{"ИВ", 1}, {"ИВА", 1},    {"ИВАН", 1}, {"И", 2},
                                               {"И", 2},  {"ИВАНОВ", 2}, {"ИВАНЕ", 3}};
    for (const auto &[term, expected] : steps) {
        box.setText(term);
        box.TimerTick();
        QVERIFY2(opens == expected, qPrintable(term));
    }
    QCOMPARE(names(l->search), QStringList{"иваненко"});
}

// Under NStartSearch letters the list is emptied by the form, not searched: the data set is marked.
void tst_GridSearch::shortTermEmptiesTheList()
{
    auto l = makeLists(QStringLiteral("UPPER(NAME) LIKE :Search"));
    TovIncrementalSearch box;
    box.SetCurrentControl(&l->grid);
    // With a threshold of 3, "ИВ" is one letter short, which the caption reports.
    box.SetNStartSearch(3);
    box.setText(QStringLiteral("ИВ"));
    QVERIFY(!box.IsSearchStarted());
    // The unfiltered data set is marked empty rather than a query being sent.
    QVERIFY(l->all->IsEmpted);
    QCOMPARE(box.LabelSearchCaption(), QStringLiteral("Введите еще 1 символ"));
    box.setText(QStringLiteral("ИВА"));
    QVERIFY(box.IsSearchStarted());
}

void tst_GridSearch::fragmentSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // "ано" occurs inside "Иванов" and "ИВАНОВА" but not "иваненко".
    QTest::newRow("inside, any case") << "ано" << QStringList{"Иванов", "ИВАНОВА"};
    QTest::newRow("yo") << "ётр" << QStringList{"Пётр"};
    // With the apostrophe stripped the fragment is "bri", found in both spellings.
    QTest::newRow("apostrophe removed") << "'bri" << QStringList{"O'Brien", "OBrien"};
}

void tst_GridSearch::fragmentSearch()
{
    QFETCH(QString, typed);
    auto l = makeLists(QStringLiteral("UPPER(NAME) LIKE :Search"));
    TovContextSearch box;
    box.SetCurrentControl(&l->grid);
    box.FieldName = QStringLiteral("NAME");
    box.Query = l->all;
    box.QuerySearch = l->search;
    box.QueryDataSource = &l->grid;
    box.setText(typed);
    // The context box searches on Return, with no timer tick needed.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(l->grid.DataSet(), l->search);
    QTEST(names(l->search), "shown");
}

QTEST_MAIN(tst_GridSearch)
#include "tst_gridsearch.moc"
