// Query components, in-memory tables and the connection module against a real server.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovViewQuery.h"
#include "net/WireProtocol.h"
#include "TestServer.h"
#include "TestSession.h"

#include <QSignalSpy>
#include <QtTest>

using ovnet::FieldType;

// Integration tests for queries, in-memory tables, the item model and the connection, all sharing
// one server and one logged-in connection for the whole run. QtTest calls init() before each slot,
// so every test starts from the same three T_ITEMS rows: IDs 1, 2 and 3 with codes A, B and C.
class tst_DataAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void openAndNavigate();
    void fieldsAndParams();
    void postStaysLocalUntilResolve();
    void autoApplyOnPost();
    void refusedResolveKeepsRows();
    void insertDeleteAndCompositeKeys();
    void refreshKeepPosition();
    void memTableFiltersIndexesRanges();
    void modelFollowsDataSet();
    void generators();
    void reconnectAfterServerRestart();

private:
    // Returns a new query bound to the connection's settings with the statement already set.
    // Callers that want it gone at the end of their test wrap it in unique_ptr or delete it
    // themselves.
    TovQuery *query(const QString &sql);
    // Started once in initTestCase. Its fixture defines the table and a generator that starts at
    // 100, which the generators test depends on.
    TestServer m_server;
    // Created only after the server is up, because it needs the server's port.
    std::unique_ptr<TmHC> m_hc;
};

TovQuery *tst_DataAccess::query(const QString &sql)
{
    TovQuery *q = CreateQuery(m_hc->MainSettings(), this);
    q->SetSQLText(sql);
    return q;
}

void tst_DataAccess::initTestCase()
{
    // Clients may not change the structure: the test table comes with the database.
    m_server.setFixture(QStringLiteral(
        "CREATE TABLE T_ITEMS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10) NOT NULL, NAME VARCHAR(40), "
        "PRICE NUMERIC(15,2), DAY_ DATE);\nCREATE GENERATOR T_ITEMS;\nSET GENERATOR T_ITEMS TO 100;\n"));
    QString error;
    // Without a running server every later step fails, so a start error stops the run here and
    // prints the server's reason.
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = std::make_unique<TmHC>(LogOnlyDialogs());
    m_hc->SetHost(QStringLiteral("127.0.0.1"), m_server.port());
    // The reconnect interval is set on the transport before any call is made, so the restart test
    // later inherits it.
    m_hc->Transport().setReconnectInterval(300);
    // LOGIN is called straight on the transport, and the returned token goes into the connection.
    // Every query made after this point relies on that token, including the ones opened after a
    // server restart.
    m_hc->SetToken(m_hc->Transport()
                       .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                     {QStringLiteral("admin"), QStringLiteral("admin")})
                       .toString());
}

void tst_DataAccess::cleanupTestCase()
{
    // The connection is dropped explicitly here, while the server is still running.
    m_hc.reset();
}

void tst_DataAccess::init()
{
    // Clears the table, then inserts all three rows in one statement, so RowsAffected below can
    // prove the whole set went in. RDB$DATABASE has exactly one row, so each SELECT in the UNION
    // ALL yields one row.
    TovQuery *q = query(QStringLiteral("DELETE FROM T_ITEMS"));
    q->ExecSQL();
    q->SetSQLText(
        QStringLiteral("INSERT INTO T_ITEMS (ID, CODE, NAME, PRICE, DAY_) "
                       "SELECT 1, 'A', 'Alpha', 10.50, DATE '2026-01-05' FROM RDB$DATABASE UNION ALL "
                       "SELECT 2, 'B', CAST('beta' AS VARCHAR(40)), 20.00, NULL FROM RDB$DATABASE UNION ALL "
                       "SELECT 3, 'C', 'Gamma', NULL, DATE '2026-02-01' FROM RDB$DATABASE"));
    q->ExecSQL();
    QCOMPARE(q->RowsAffected(), 3);
    delete q;
}

void tst_DataAccess::openAndNavigate()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, CODE, NAME FROM T_ITEMS ORDER BY ID")));
    int scrolls = 0;
    // Open must fire AfterScroll at least once, even before any explicit move.
    q->AfterScroll = [&](TovDataSet &) { ++scrolls; };
    q->Open();
    QVERIFY(q->Active());
    QCOMPARE(q->RecordCount(), 3);
    QVERIFY(scrolls >= 1);
    QStringList codes;
    // The name is given in lower case, so this loop also shows that field lookup ignores case.
    for (q->First(); !q->Eof(); q->Next())
        codes << q->FieldByName(QStringLiteral("code")).AsString();
    QCOMPARE(codes, QStringList({"A", "B", "C"}));
    q->Last();
    // Eof is already true on the last row after Last(), not only after moving past it.
    QVERIFY(q->Eof());
    QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    q->Prior();
    // RecNo counts from 1, so Prior() from row 3 gives 2.
    QCOMPARE(q->RecNo(), 2);
    const auto mark = q->GetBookmark();
    QVERIFY(q->Locate(QStringLiteral("NAME"), {QStringLiteral("ALPHA")}, true));
    QCOMPARE(q->RecNo(), 1);
    QVERIFY(!q->Locate(QStringLiteral("NAME"), {QStringLiteral("ALPHA")}));
    // Several fields are separated by ';' and take their values in the same order. The fourth
    // argument allows a partial match, so "Gam" finds "Gamma".
    QVERIFY(
        q->Locate(QStringLiteral("CODE;NAME"), {QStringLiteral("C"), QStringLiteral("Gam")}, false, true));
    QVERIFY(q->GotoBookmark(mark));
    QCOMPARE(q->FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("B"));
    // A missing field gives nullptr from FindField, but an exception from FieldByName.
    QVERIFY(q->FindField(QStringLiteral("NOPE")) == nullptr);
    QVERIFY_THROWS_EXCEPTION(TovDataError, q->FieldByName(QStringLiteral("NOPE")));
    q->ovClose();
    q->ovClose(); // closing twice is harmless
    QVERIFY(!q->Active());
    std::unique_ptr<TovQuery> bad(query(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")));
    try {
        bad->Open();
        QFAIL("no error");
    } catch (const TovDataError &e) {
        // The server's error text must name the table it could not find.
        QVERIFY2(e.message().contains(QLatin1String("NO_SUCH_TABLE")), qPrintable(e.message()));
    }
}

void tst_DataAccess::fieldsAndParams()
{
    // :Id and :id are one parameter, because names ignore case. That leaves three parameters (Id,
    // ID2, Code), even though the statement has four placeholders.
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, PRICE, DAY_ FROM T_ITEMS WHERE (ID = :Id OR "
                                                     "ID = :ID2 OR :id IS NULL) AND CODE <> :Code")));
    QCOMPARE(q->Params().Count(), 3);
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q->ParamByName(QStringLiteral("id2")).SetAsSmallInt(3);
    q->ParamByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("C"));
    q->Open();
    // With ID 1, ID2 3 and CODE not equal to C, row 3 is dropped by its code and only row 1
    // remains.
    QCOMPARE(q->RecordCount(), 1);
    QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).AsFloat(), 10.5);
    // The string form keeps the column's two decimal places, giving "10.50" and not "10.5".
    QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).AsString(), QStringLiteral("10.50"));
    QCOMPARE(q->FieldByName(QStringLiteral("DAY_")).AsDateTime().date(), QDate(2026, 1, 5));
    QCOMPARE(q->FieldByName(QStringLiteral("PRICE")).Alignment() & Qt::AlignRight, Qt::AlignRight);
    q->Close();
    q->ParamByName(QStringLiteral("ID")).Clear(); // NULL: every row but C
    q->Open();
    // :id IS NULL now holds for every row, so only CODE <> 'C' filters, leaving A and B.
    QCOMPARE(q->RecordCount(), 2);
    // An unknown parameter raises std::runtime_error, not the TovDataError that FieldByName
    // raises.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, q->ParamByName(QStringLiteral("missing")));
    // Changing the statement keeps values of parameters that stay.
    q->SetSQLText(QStringLiteral("SELECT COUNT(*) AS N FROM T_ITEMS WHERE CODE <> :CODE"));
    QCOMPARE(q->ParamByName(QStringLiteral("code")).AsString(), QStringLiteral("C"));
    q->Open();
    // The kept value C makes COUNT(*) return 2, which shows that the value survived the change of
    // statement.
    QCOMPARE(q->FieldByName(QStringLiteral("N")).AsInteger(), 2);
}

void tst_DataAccess::postStaysLocalUntilResolve()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT * FROM T_ITEMS WHERE ID = :ID")));
    // Gives the table that edits are written back to. Without it the query has no target for
    // Resolve.
    q->SetTableName(QStringLiteral("T_ITEMS"));
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(2);
    q->Open();
    q->Edit();
    q->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Beta changed"));
    q->FieldByName(QStringLiteral("PRICE")).SetAsFloat(21.99);
    // Post only stores the change in the local rows. The separate query below still reads the old
    // server value 'beta'.
    q->Post();
    QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Beta changed"));
    std::unique_ptr<TovQuery> check(query(QStringLiteral("SELECT NAME, PRICE FROM T_ITEMS WHERE ID = 2")));
    check->Open();
    QCOMPARE(check->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("beta"));
    // Resolve sends the stored changes to the server and clears the pending state. The check query
    // has to be reopened to see the new values.
    q->Resolve();
    QVERIFY(!q->hasPendingChanges());
    check->Close();
    check->Open();
    QCOMPARE(check->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Beta changed"));
    QCOMPARE(check->FieldByName(QStringLiteral("PRICE")).AsString(), QStringLiteral("21.99"));
}

void tst_DataAccess::autoApplyOnPost()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT * FROM T_ITEMS WHERE Id = :Id")));
    q->SetTableName(QStringLiteral("T_ITEMS"));
    // With this flag set, Post writes to the server at once, so no Resolve call follows.
    q->AutoApplyUpdatesOnPost = true;
    q->ParamByName(QStringLiteral("Id")).SetAsInteger(3);
    q->Open();
    q->Edit();
    // A string given to a NUMERIC field is converted, and "7.25" comes back unchanged from the
    // server.
    q->FieldByName(QStringLiteral("PRICE")).SetAsString(QStringLiteral("7.25"));
    q->Post();
    std::unique_ptr<TovQuery> check(query(QStringLiteral("SELECT PRICE FROM T_ITEMS WHERE ID = 3")));
    check->Open();
    QCOMPARE(check->FieldByName(QStringLiteral("PRICE")).AsString(), QStringLiteral("7.25"));
}

void tst_DataAccess::refusedResolveKeepsRows()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, CODE, NAME FROM T_ITEMS ORDER BY ID")));
    q->SetTableName(QStringLiteral("T_ITEMS"));
    q->Open();
    q->Append();
    // The existing comment explains the duplicate key. CODE is also set because the column is NOT
    // NULL.
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(1); // duplicate key: the server refuses
    q->FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("X"));
    q->Post();
    try {
        q->Resolve();
        QFAIL("resolve was not refused");
    } catch (const TovDataError &e) {
        // The server's wording is only loosely fixed, so either word is accepted, in any case.
        QVERIFY2(e.message().contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive) ||
                     e.message().contains(QLatin1String("violation"), Qt::CaseInsensitive),
                 qPrintable(e.message()));
    }
    // A refused Resolve leaves the appended row in place locally, 3 + 1 = 4 rows, and still
    // pending, so the user can correct it.
    QCOMPARE(q->RecordCount(), 4);
    QVERIFY(q->hasPendingChanges());
    // Mend the row and write again.
    QVERIFY(q->Locate(QStringLiteral("CODE"), {QStringLiteral("X")}));
    q->Edit();
    // ID 10 is unused, so the second Resolve succeeds and the server then holds four rows.
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(10);
    q->Post();
    q->Resolve();
    QVERIFY(!q->hasPendingChanges());
    std::unique_ptr<TovQuery> check(query(QStringLiteral("SELECT COUNT(*) AS N FROM T_ITEMS")));
    check->Open();
    QCOMPARE(check->FieldByName(QStringLiteral("N")).AsInteger(), 4);
}

void tst_DataAccess::insertDeleteAndCompositeKeys()
{
    std::unique_ptr<TovQuery> q(query(
        QStringLiteral("SELECT i.ID, i.CODE, i.NAME, UPPER(i.NAME) AS UNAME FROM T_ITEMS i ORDER BY i.ID")));
    // The table name is given in lower case, and writes still reach T_ITEMS.
    q->SetTableName(QStringLiteral("t_items"));
    // The key list is split on ';', so rows are matched on both ID and CODE when deleted or
    // updated.
    q->SetKeyFields(QStringLiteral("ID;CODE"));
    q->Open();
    q->First();
    q->Delete(); // ID 1
    q->Insert();
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(5);
    q->FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("E"));
    q->Post();
    q->Resolve(); // the computed UNAME column stays local
    std::unique_ptr<TovQuery> check(
        query(QStringLiteral("SELECT LIST(ID, ',') AS IDS FROM (SELECT ID FROM T_ITEMS ORDER BY ID)")));
    check->Open();
    QCOMPARE(check->FieldByName(QStringLiteral("IDS")).AsString(), QStringLiteral("2,3,5"));
}

void tst_DataAccess::refreshKeepPosition()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, NAME FROM T_ITEMS ORDER BY ID")));
    q->Open();
    QVERIFY(q->Locate(QStringLiteral("ID"), {2}));
    std::unique_ptr<TovQuery> other(
        query(QStringLiteral("UPDATE T_ITEMS SET NAME = 'renamed' WHERE ID = 2")));
    other->ExecSQL();
    q->DisableControls(); // the caller's own disabling is undone too
    q->RefreshKeepPosition();
    QCOMPARE(q->FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("renamed"));
    // DisableCount is back at zero, not just one lower, so RefreshKeepPosition also undoes the
    // DisableControls call made before it.
    QCOMPARE(q->DisableCount(), 0);
    // The current row deleted on the server: back to the first row, controls enabled.
    QVERIFY(q->Locate(QStringLiteral("ID"), {3}));
    other->SetSQLText(QStringLiteral("DELETE FROM T_ITEMS WHERE ID = 3"));
    other->ExecSQL();
    q->RefreshKeepPosition();
    // When the remembered row is gone, the refresh falls back to the first row. Only IDs 1 and 2
    // remain.
    QCOMPARE(q->RecNo(), 1);
    QCOMPARE(q->RecordCount(), 2);
    QVERIFY(!q->ControlsDisabled());
}

void tst_DataAccess::memTableFiltersIndexesRanges()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, CODE, NAME, PRICE FROM T_ITEMS")));
    q->Open();
    TovMemTable t;
    // Copies the open query's three rows into a local table. Everything after this runs without
    // the server.
    t.LoadFromDataSet(*q);
    QCOMPARE(t.RecordCount(), 3);
    t.SetFilter(QStringLiteral("Upper(NAME) like 'B%' or PRICE > 15"));
    t.SetFiltered(true);
    // The filter keeps only B. Upper('beta') matches 'B%' and its price is 20.00 > 15, Alpha's
    // 10.50 fails both tests, and Gamma's NULL price cannot be > 15.
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("B"));
    t.SetFiltered(false);
    // An incomplete expression is rejected when it is set, not when filtering is switched on.
    QVERIFY_THROWS_EXCEPTION(TovFilterError, t.SetFilter(QStringLiteral("CODE = ")));
    t.AddIndex(QStringLiteral("byName"), QStringLiteral("NAME"), true);
    t.SetIndexName(QStringLiteral("byName"));
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName(QStringLiteral("NAME")).AsString();
    // Plain code-point order would give Alpha, Gamma, beta, because 'G' comes before 'b'. Alpha,
    // beta, Gamma shows that the index created with true sorts without regard to case.
    QCOMPARE(names, QStringList({"Alpha", "beta", "Gamma"}));
    t.SetIndexFieldNames(QStringLiteral("ID"));
    // With ID as the index field, the range 2 to 3 includes both ends, so two rows remain and the
    // current row is ID 2.
    t.SetRange({2}, {3});
    QCOMPARE(t.RecordCount(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    t.CancelRange();
    QCOMPARE(t.RecordCount(), 3);
    // Sorting PRICE descending gives 20.00 (B), then 10.50 (A), then NULL (C).
    t.SortOn(QStringLiteral("PRICE"), false, true);
    t.SetIndexFieldNames(QString());
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("B"));
    t.Last();
    QVERIFY(t.FieldByName(QStringLiteral("PRICE")).IsNull()); // NULL sorts first, so last when descending
    t.EmptyTable();
    // After EmptyTable the table is both empty and at Eof.
    QVERIFY(t.IsEmpty() && t.Eof());
}

void tst_DataAccess::modelFollowsDataSet()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("SELECT ID, NAME, PRICE FROM T_ITEMS ORDER BY ID")));
    TovDataSetModel model(q.get());
    // A model bound to a closed dataset reports no rows until Open.
    QCOMPARE(model.rowCount(), 0);
    q->Open();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    // Column 2 is PRICE, and the model shows its text form "10.50".
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("10.50"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // While controls are disabled, Append and Post do not reach the model: no reset, and the row
    // count stays at 3 until EnableControls.
    q->DisableControls();
    q->Append();
    q->FieldByName(QStringLiteral("ID")).SetAsInteger(9);
    q->Post();
    QCOMPARE(model.rowCount(), 3); // frozen while controls are disabled
    QCOMPARE(resets.count(), 0);
    q->EnableControls();
    QCOMPARE(model.rowCount(), 4);
    // Editing a value in place changes that row only; the grid keeps its selection.
    resets.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // setData on row 0 also moves the dataset to that row, so FieldByName reads the new value
    // back.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("via model")));
    QCOMPARE(q->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("via model"));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("via model"));
}

void tst_DataAccess::generators()
{
    // The generator starts at 100, and asking for 5 values returns the last of them: 100 + 5 =
    // 105. The next single value is 106.
    QCOMPARE(m_hc->GetFewNewGeneratorValues(QStringLiteral("T_ITEMS"), 5), 105);
    QCOMPARE(m_hc->GetNewGeneratorValue(QStringLiteral("T_ITEMS")), 106);
    // An unknown generator gives 0 rather than an exception.
    QCOMPARE(m_hc->GetNewGeneratorValue(QStringLiteral("NO_SUCH_GENERATOR")), 0);
    // A name that carries extra statement text also gives 0. The next value, 107, shows that the
    // generator was not moved by 1000.
    QCOMPARE(m_hc->GetNewGeneratorValue(QStringLiteral("T_ITEMS, 1000) as NEWID FROM RDB$DATABASE --")), 0);
    // GenId accepts the name in lower case, but unlike GetNewGeneratorValue it raises an error for
    // an unknown generator.
    QCOMPARE(m_hc->MainSettings().GenId().GetId(QStringLiteral("t_items")), 107);
    QVERIFY_THROWS_EXCEPTION(TovDataError, m_hc->MainSettings().GenId().GetId(QStringLiteral("NO_SUCH")));
}

void tst_DataAccess::reconnectAfterServerRestart()
{
    std::unique_ptr<TovQuery> q(query(QStringLiteral("select rdb$relation_id from rdb$database")));
    q->Open();
    q->Close();
    QSignalSpy reconnecting(m_hc.get(), &TmHC::reconnecting);
    QSignalSpy connected(m_hc.get(), &TmHC::connected);
    // The query is reopened after the restart with the same token, and the connection must report
    // it is connected again.
    QVERIFY(m_server.restart());
    // Tokens are kept in the database, so the same login goes on after the restart.
    q->Open();
    QVERIFY(connected.count() >= 1);
    QCOMPARE(q->RecordCount(), 1);
    // A server that stays away: attempts count down from 21 to 1, then the call fails.
    m_server.stop();
    reconnecting.clear();
    q->Close();
    // A shorter interval keeps the full run of retries brief.
    m_hc->Transport().setReconnectInterval(10);
    QVERIFY_THROWS_EXCEPTION(TovDataError, q->Open());
    // Each failed attempt emits reconnecting once, with the attempts left as its argument, so
    // there are kMaxReconnectAttempts signals counting down from 21 to 1.
    QCOMPARE(reconnecting.count(), TmHC::kMaxReconnectAttempts);
    QCOMPARE(reconnecting.first().at(0).toInt(), 21);
    QCOMPARE(reconnecting.last().at(0).toInt(), 1);
}

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_DataAccess)
#include "tst_dataaccess.moc"
