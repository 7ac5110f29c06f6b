// A grid in grid mode over a large query on a real server: the rows stay in a cursor the server keeps
// open and come in pages as they are shown; what is read equals the whole result, the client holds a
// bounded number of pages, the search runs on the server, and the server bounds its cursors.

#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovSession.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "refbooks/RefBooks.h"
#include "refbooks/TfAnyTableFiltered.h"
#include "TestServer.h"
#include "TestSession.h"

#include <QTableView>
#include <QtTest>

namespace
{
constexpr int kRows = 30000;
const QString kAll = QStringLiteral("SELECT ID, NAME, AMOUNT, DAYDATE FROM T_MANY ORDER BY ID DESC");

// The row at a position of kAll, as the fixture made it.
qint64 idAt(int position)
{
    return kRows - position;
}
} // namespace

class tst_GridWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsEqualTheWholeResult();
    void gridShowsAnyPlaceFetchingOnlyThat();
    void searchGoesToTheServer();
    void smallOrLockingQueriesComeWhole();
    void snapshotHoldsUntilRefresh();
    void cursorsAreBoundedPerConnection();
    void countIsOfTheRowsReturned_data();
    void anyPlaceReadsAsTheWholeResult_data();
    void anyPlaceReadsAsTheWholeResult();
    void countIsOfTheRowsReturned();
    void fullServerRefusesOneOpenOnly();
    void cursorLostWithItsLinkOpensAgain();
    void bookOfMoreThanAHundredThousandRows();

private:
    TovQuery *windowed(const QString &sql, TovDBGrid *grid);
    void bigBook();

    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
};

void tst_GridWindow::initTestCase()
{
    m_server.setFixture(QStringLiteral(R"(
CREATE TABLE T_MANY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(12,2), DAYDATE DATE);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 30000) DO BEGIN
    INSERT INTO T_MANY VALUES (:I, 'Гость ' || :I, :I * 0.25, DATE '2026-01-01' + MOD(:I, 365));
    I = I + 1;
  END
END^
SET TERM ; ^
CREATE TABLE T_BIG (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), STATUS INTEGER DEFAULT 0 NOT NULL,
  RECORDCOLOR INTEGER, RECORDFONT VARCHAR(40));
INSERT INTO T_BIG (ID, NAME) WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL
  SELECT I + 1 FROM N WHERE I < 999) SELECT A.I * 1000 + B.I + 1, 'Номер ' || (A.I * 1000 + B.I + 1)
  FROM N A CROSS JOIN N B WHERE A.I <= 100 AND A.I * 1000 + B.I < 100001;
INSERT INTO DEFINESPRINANYTABLE (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME, FILTERTEXT)
  VALUES (950, 'Большой справочник', 'T_BIG', 'TB', '', 'NAME', '');
INSERT INTO DEFINESPRFIELDS (ID, IDTYPESPR, FIELDNAME, FIELDNOTE, FIELDTYPE, FIELDLENGTH, NOMER)
  VALUES (950, 950, 'NAME', 'Наименование', 0, '40', 1);
)"));
    m_server.setSetting(QStringLiteral("max_cursors"), 6);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = LoggedInConnection(m_server, QStringLiteral("admin"));
}

void tst_GridWindow::cleanupTestCase()
{
    m_hc.reset();
}

TovQuery *tst_GridWindow::windowed(const QString &sql, TovDBGrid *grid)
{
    TovQuery *q = CreateQuery(m_hc->MainSettings(), grid);
    q->SetSQLText(sql);
    grid->InitSetting();
    grid->SetGridMode(true);
    grid->SetDataSource(q);
    q->SetWindowing(true, 1000); // a small table does
    q->Open();
    return q;
}

void tst_GridWindow::windowsEqualTheWholeResult()
{
    TovDBGrid grid;
    TovQuery *q = windowed(kAll, &grid);
    QVERIFY(q->Windowed());
    QCOMPARE(q->RecordCount(), kRows);
    const TovRowWindow *w = q->rowWindow();
    QCOMPARE(w->rowsFetched(), 0); // the first rows came with the count

    // Forward, far ahead, back into rows not held, and the last row.
    for (int pos : {0, 999, 1000, 1199, 15000, 29999, 14999, 7000, 6999, 200}) {
        QCOMPARE(q->valueAt(pos, 0).toLongLong(), idAt(pos));
        QCOMPARE(q->valueAt(pos, 1).toString(), QStringLiteral("Гость %1").arg(idAt(pos)));
        QCOMPARE(q->valueAt(pos, 3).toDate(), QDate(2026, 1, 1).addDays(idAt(pos) % 365));
    }
    QVERIFY2(w->rowsFetched() <= 7 * TovRowWindow::kPageRows * TovRowWindow::kBackPages,
             qPrintable(QString::number(w->rowsFetched())));

    // Walking the whole result with the cursor: every row once, in order, pages held stay bounded.
    int seen = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->FieldByName(QStringLiteral("ID")).AsInteger() != idAt(seen))
            QFAIL(qPrintable(QStringLiteral("row %1 reads %2")
                                 .arg(seen)
                                 .arg(q->FieldByName(QStringLiteral("ID")).AsInteger())));
        ++seen;
    }
    QCOMPARE(seen, kRows);
    QVERIFY(w->pagesHeld() <= TovRowWindow::kMaxPages);
    QVERIFY(q->FieldByName(QStringLiteral("AMOUNT")).AsFloat() == 0.25);

    // Read-only: the rows are the server's.
    QVERIFY_THROWS_EXCEPTION(TovDataError, q->Edit());
    QVERIFY_THROWS_EXCEPTION(TovDataError, q->Delete());

    // Out of grid mode the whole result comes back as before.
    grid.SetGridMode(false);
    QVERIFY(!q->Windowed());
    QCOMPARE(q->RecordCount(), kRows);
}

void tst_GridWindow::gridShowsAnyPlaceFetchingOnlyThat()
{
    TovDBGrid grid;
    grid.resize(600, 400);
    grid.CreateColumn()->SetFieldName(QStringLiteral("ID"));
    grid.CreateColumn()->SetFieldName(QStringLiteral("NAME"));
    TovQuery *q = windowed(kAll, &grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.GridModel()->rowCount(), kRows);

    QTableView *view = grid.View();
    const qint64 before = q->rowWindow()->rowsFetched();
    view->scrollToBottom();
    view->viewport()->repaint();
    // A paint waits for no server (its wait would repaint inside the paint): the rows come after it.
    QCOMPARE(q->rowWindow()->rowsFetched(), before);
    QTRY_VERIFY(q->rowWindow()->holds(kRows - 1));
    const int last = view->rowAt(view->viewport()->height() - 2);
    QVERIFY(last > kRows - 50);
    const QModelIndex cell = grid.GridModel()->index(last, 0);
    QCOMPARE(view->model()->data(view->model()->index(last, cell.column())).isValid(), true);
    QCOMPARE(q->valueAt(last, 0).toLongLong(), idAt(last));
    // Shown: the last page (and the one before when the screen spans two); nothing between.
    QVERIFY2(q->rowWindow()->rowsFetched() <= 2 * TovRowWindow::kPageRows,
             qPrintable(QString::number(q->rowWindow()->rowsFetched())));
}

void tst_GridWindow::searchGoesToTheServer()
{
    TovDBGrid grid;
    TovQuery *q = windowed(kAll, &grid);
    const qint64 before = q->rowWindow()->rowsFetched();
    QVERIFY(q->Locate(QStringLiteral("NAME"), {QStringLiteral("гость 1234")}, true, true));
    // "Гость 12340".."12349" come before "Гость 1234" in descending order of ID.
    QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 12349);
    QVERIFY(q->Locate(QStringLiteral("ID"), {QVariant(qlonglong(17))}));
    QCOMPARE(q->RecNo(), kRows - 17 + 1);
    QVERIFY(q->Locate(QStringLiteral("ID;NAME"), {QVariant(5), QStringLiteral("Гость 5")}));
    QCOMPARE(q->RecNo(), kRows - 5 + 1);
    // Case as asked: the server's match is checked again here.
    QVERIFY(!q->Locate(QStringLiteral("NAME"), {QStringLiteral("гость 7")}, false, true));
    QCOMPARE(q->RecNo(), kRows - 5 + 1);
    QVERIFY(q->Locate(QStringLiteral("NAME"), {QStringLiteral("Гость 7")}, false, true));
    QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 7999);
    QVERIFY(q->Locate(QStringLiteral("ID;NAME"), {QVariant(5), QStringLiteral("Гость 5")}));
    // Not found: the cursor stays.
    QVERIFY(!q->Locate(QStringLiteral("NAME"), {QStringLiteral("Нет такого")}, true, true));
    QCOMPARE(q->RecNo(), kRows - 5 + 1);
    // The server walked the rows; the client fetched only the pages the found rows are on.
    QVERIFY(q->rowWindow()->rowsFetched() - before <= 3 * TovRowWindow::kPageRows);

    // Read again, the current row is kept by its key.
    q->RefreshKeepPosition();
    QVERIFY(q->Windowed());
    QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 5);
}

void tst_GridWindow::smallOrLockingQueriesComeWhole()
{
    struct Case {
        const char *sql;
        int rows;
    };
    const Case cases[] = {
        {"SELECT ID, NAME FROM T_MANY WHERE ID <= 1000 ORDER BY ID", 1000}, // at the bound
        {"SELECT ID, NAME FROM T_MANY WHERE ID < 0", 0},
        {"SELECT ID FROM T_MANY WHERE ID < 3000 FOR UPDATE", 2999}, // not a plain query
    };
    for (const Case &c : cases) {
        TovDBGrid grid;
        TovQuery *q = windowed(QString::fromLatin1(c.sql), &grid);
        QVERIFY2(!q->Windowed(), c.sql);
        QCOMPARE(q->RecordCount(), c.rows);
    }
    // A statement the engine refuses is reported as it would be without windows.
    TovDBGrid grid;
    QVERIFY_THROWS_EXCEPTION(TovDataError, windowed(QStringLiteral("SELECT NOPE FROM T_MANY"), &grid));
}

void tst_GridWindow::snapshotHoldsUntilRefresh()
{
    TovDBGrid grid;
    TovQuery *q = windowed(QStringLiteral("SELECT ID FROM T_MANY WHERE ID > 20000 ORDER BY ID"), &grid);
    QVERIFY(q->Windowed());
    QCOMPARE(q->RecordCount(), 10000);
    auto other = LoggedInConnection(m_server, QStringLiteral("admin"));
    QCOMPARE(other->Transport().execute(QStringLiteral("DELETE FROM T_MANY WHERE ID > 29000"), {}), 1000);
    // Pages read after the change still belong to the result as counted.
    QCOMPARE(q->valueAt(9999, 0).toLongLong(), 30000);
    q->RefreshData();
    QCOMPARE(q->RecordCount(), 9000);
    QCOMPARE(q->valueAt(8999, 0).toLongLong(), 29000);
    other->Transport().execute(
        QStringLiteral("INSERT INTO T_MANY SELECT ID + 1000, NAME, AMOUNT, DAYDATE FROM T_MANY "
                       "WHERE ID > 28000 AND ID <= 29000"),
        {});
}

void tst_GridWindow::cursorsAreBoundedPerConnection()
{
    auto client = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    QList<qint64> cursors;
    try {
        for (int i = 0; i < 5; ++i) {
            const auto w = client->openWindow(kAll, {}, 10);
            QCOMPARE(w.count, qint64(kRows));
            QCOMPARE(w.first.rows.size(), 10);
            cursors << w.cursor;
        }
        // The oldest made room for the fifth; the others read on.
        try {
            client->fetchWindow(cursors[0], {}, 0, 1);
            QFAIL("a closed cursor answered");
        } catch (const ovnet::WireError &e) {
            QCOMPARE(e.message(), QString(ovnet::kNoCursor));
        }
        const auto sixth = client->openWindow(kAll, {}, 0);
        const auto cols = sixth.first.columns;
        cursors << sixth.cursor;
        QCOMPARE(client->fetchWindow(cursors[4], cols, 29990, 50).size(), 10); // ends with the result
        QVERIFY(client->fetchWindow(cursors[4], cols, kRows, 5).isEmpty());
        QCOMPARE(client->fetchWindow(cursors[4], cols, 0, 100000).size(), ovnet::kMaxWindowRows);
        QVERIFY_THROWS_EXCEPTION(ovnet::WireError,
                                 client->findInWindow(cursors[4], 9, QVariant(1), false, 0));
        for (qint64 c : std::as_const(cursors)) // closing one already gone is no error
            client->closeWindow(c);
    } catch (const ovnet::WireError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

// The count leaves out a final ORDER BY, and only that: quoted and commented look-alikes, an inner
// one, and row limits after it stay.
void tst_GridWindow::countIsOfTheRowsReturned_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("count");
    QTest::newRow("order in a literal") << QStringLiteral("SELECT ID FROM T_MANY WHERE NAME <> ') ORDER BY' "
                                                          "ORDER BY ID -- ORDER BY (")
                                        << qint64(kRows);
    QTest::newRow("rows after order")
        << QStringLiteral("SELECT ID FROM T_MANY ORDER BY ID ROWS 1 TO 1500") << qint64(1500);
    QTest::newRow("offset after order")
        << QStringLiteral("SELECT ID FROM T_MANY ORDER BY ID OFFSET 29000 ROWS") << qint64(1000);
    QTest::newRow("inner order") << QStringLiteral(
                                        "SELECT ID FROM (SELECT FIRST 2000 ID FROM T_MANY ORDER BY "
                                        "ID DESC) /* ORDER BY */ ORDER BY ID")
                                 << qint64(2000);
    QTest::newRow("parameter in order") << QStringLiteral("SELECT ID FROM T_MANY WHERE ID > 100 ORDER BY "
                                                          "IIF(ID > :P, 0, 1), ID")
                                        << qint64(kRows - 100);
}

void tst_GridWindow::countIsOfTheRowsReturned()
{
    QFETCH(QString, sql);
    QFETCH(qint64, count);
    auto client = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    QList<ovnet::WireParam> params;
    if (sql.contains(QLatin1Char(':')))
        params << ovnet::WireParam{QStringLiteral("P"), ovnet::FieldType::Integer, 5000, 0};
    ovnet::WireClient::Window w;
    try {
        w = client->openWindow(sql, params, 3);
    } catch (const ovnet::WireError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(w.count, count);
    QCOMPARE(w.first.rows.size(), 3);
    client->closeWindow(w.cursor);
}

// Far ahead, behind, at the start and the end, on an index walk and on a sort, with and without the
// form that lets the engine skip: each window equals the same rows of the whole result.
void tst_GridWindow::anyPlaceReadsAsTheWholeResult_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("index walk") << QStringLiteral("SELECT ID, NAME FROM T_MANY ORDER BY ID");
    QTest::newRow("sorted") << QStringLiteral("SELECT ID, NAME FROM T_MANY ORDER BY NAME DESC -- by name");
    QTest::newRow("limited by FIRST")
        << QStringLiteral("SELECT FIRST 25000 ID, NAME FROM T_MANY ORDER BY ID");
    QTest::newRow("no order") << QStringLiteral("SELECT ID, NAME FROM T_MANY WHERE ID > 100");
}

void tst_GridWindow::anyPlaceReadsAsTheWholeResult()
{
    QFETCH(QString, sql);
    auto client = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    const ovnet::WireDataset whole = client->open(sql, {});
    const auto w = client->openWindow(sql, {}, 0);
    QCOMPARE(w.count, qint64(whole.rows.size()));
    const int last = int(w.count) - 1;
    for (int at : {20000, 5000, 5001, last, 4097, 0, 12345, last - 1}) {
        const QList<QVariantList> rows = client->fetchWindow(w.cursor, w.first.columns, at, 3);
        QCOMPARE(rows, whole.rows.mid(at, 3));
    }
    client->closeWindow(w.cursor);
}

void tst_GridWindow::fullServerRefusesOneOpenOnly()
{
    // max_cursors is 6: four on one connection, two on another, and the server is full.
    auto first = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    auto second = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    for (int i = 0; i < 4; ++i)
        first->openWindow(kAll, {}, 1);
    const qint64 kept = second->openWindow(kAll, {}, 1).cursor;
    second->openWindow(kAll, {}, 1);
    try {
        second->openWindow(kAll, {}, 1);
        QFAIL("a seventh cursor opened");
    } catch (const ovnet::WireError &e) {
        QCOMPARE(e.message(), QString(ovnet::kTooManyCursors));
    }
    // The refusal cost nothing else: the open cursor reads on, and a grid reads its query whole.
    const auto cols =
        second->open(QStringLiteral("SELECT ID, NAME, AMOUNT, DAYDATE FROM T_MANY WHERE ID = 1"), {}).columns;
    QCOMPARE(second->fetchWindow(kept, cols, 0, 1).value(0).value(0).toLongLong(), idAt(0));
    {
        TovDBGrid grid;
        TovQuery *q = windowed(kAll, &grid);
        QVERIFY(!q->Windowed());
        QCOMPARE(q->RecordCount(), kRows);
    }
    // A connection that goes gives its cursors back.
    first.reset();
    auto opens = [&] {
        try {
            second->openWindow(kAll, {}, 1);
            return true;
        } catch (const ovnet::WireError &) {
            return false;
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT(opens(), 5000);
}

// A new link has none of the old one's cursors: the window opens its query again and reads on.
void tst_GridWindow::cursorLostWithItsLinkOpensAgain()
{
    TovDBGrid grid;
    TovQuery *q = windowed(kAll, &grid);
    QVERIFY(q->Windowed());
    m_hc->Transport().disconnectFromServer();
    QCOMPARE(q->valueAt(20000, 0).toLongLong(), idAt(20000));
    QVERIFY(q->rowWindow()->lastError().isEmpty());
}

// The list form of a book over 100,001 rows: in windows by itself (grid mode is its default), and
// what changes a row re-reads the window instead of patching rows it does not hold.
void tst_GridWindow::bookOfMoreThanAHundredThousandRows()
{
    try {
        bigBook();
    } catch (const std::exception &e) {
        const auto *known = dynamic_cast<const ovnet::OvError *>(&e);
        QFAIL(qPrintable(known ? known->message() : QString::fromUtf8(e.what())));
    }
}

void tst_GridWindow::bigBook()
{
    constexpr int kBig = 100001;
    TovSession session(m_hc->MainSettings(), LogOnlyDialogs());
    TdHR hr(m_hc->MainSettings());
    hr.UserID = 1;
    hr.LoadUserRights();
    session.SetHR(&hr);
    RegisterRefBookForms();
    TfAnyTableFiltered form(session);
    form.SetIdTypeSpr(950);
    form.RefreshData();
    form.resize(800, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.qSpr->Windowed());
    QCOMPARE(form.grd->GridModel()->rowCount(), kBig);

    form.grd->View()->scrollToBottom();
    QCoreApplication::processEvents();
    form.qSpr->Last();
    const qint64 lastId = form.qSpr->FieldByName(QStringLiteral("ID")).AsInteger();
    QVERIFY(lastId > 0);
    const int name = form.qSpr->FieldByName(QStringLiteral("TB_NAME")).Index();
    QCOMPARE(form.qSpr->valueAt(kBig - 1, name).toString(), QStringLiteral("Номер %1").arg(lastId));

    // Another desk renames the current row: the list reads it again and stays on it.
    auto other = LoggedInConnection(m_server, QStringLiteral("admin"));
    other->Transport().execute(
        QStringLiteral("UPDATE T_BIG SET NAME = 'Переименован' WHERE ID = %1").arg(lastId), {});
    form.RefreshOneRecord(lastId);
    QVERIFY(form.qSpr->Windowed());
    QCOMPARE(form.qSpr->FieldByName(QStringLiteral("ID")).AsInteger(), lastId);
    QCOMPARE(form.qSpr->FieldByName(QStringLiteral("TB_NAME")).AsString(), QStringLiteral("Переименован"));
    QCOMPARE(form.qSpr->RecNo(), kBig);
    form.close();
}

QTEST_MAIN(tst_GridWindow)
#include "tst_gridwindow.moc"
