// The list grid against a real server: per-user layouts in UsersGridSetting and sorting by
// rewriting the statement of an open query.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "grid/GridLayoutCodec.h"
#include "grid/ovDbGrid.h"
#include "grid/TovDropBox.h"
#include "grid/TovGridModel.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QTableView>
#include <QtTest>
#include <zlib.h>

// Tests that save, read and clear per-user grid layouts in UsersGridSetting, and that turn sorting
// into ORDER BY changes on open queries. init() deletes the user's layout rows before each test.
class tst_GridLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void layoutSavedAndReadInANewSession();
    void plainXmlValueIsApplied();
    void damagedValueKeepsTheDefaultLayout_data();
    void damagedValueKeepsTheDefaultLayout();
    void clearUserSetting();
    void headerClicksSortOnTheServer();
    void sortCases_data();
    void sortCases();
    void resizeIsNoClick();
    void diagnosticLinesOfAQuery();
    void dropPanelsThroughTheServer();

private:
    // Every grid made here has the same object and owner names, so all of them read and write the
    // same UsersGridSetting row.
    std::unique_ptr<TovDBGrid> makeGrid();
    void bindKey(TovQuery &q);
    // Returns the SETTINGS value for the test grid's key, or an empty array when no row exists.
    QByteArray storedValue();
    // Inserts a value directly, bypassing the grid, so tests can plant plain, compressed or
    // damaged layouts.
    void storeValue(const QByteArray &value);
    TovQuery *rooms();

    TovSession &session() const { return *m_desk->session; }

    TestServer m_server;
    std::unique_ptr<TTestDesk> m_desk;
    // The logged-in user's ID, which keys every layout row the tests touch.
    qint64 m_user = 0;
};

void tst_GridLayout::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = LoggedInDesk(m_server, QStringLiteral("admin"));
    m_user = session().UserID();
    // A zero ID would not match the user's rows, so the tests stop here if it is not positive.
    QVERIFY(m_user > 0);
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
}

void tst_GridLayout::cleanupTestCase()
{
    m_desk.reset();
}

void tst_GridLayout::init()
{
    // Deletes the user's rows so each test starts with no saved layout.
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    q->SetSQLText(QStringLiteral("DELETE FROM UsersGridSetting WHERE IdUser = :IdUser"));
    q->ParamByName(QStringLiteral("IdUser")).SetAsInteger(m_user);
    q->ExecSQL();
}

std::unique_ptr<TovDBGrid> tst_GridLayout::makeGrid()
{
    auto grid = std::make_unique<TovDBGrid>();
    grid->setObjectName(QStringLiteral("dbgTest"));
    grid->GridOwnerName = QStringLiteral("fTestList");
    // InitSetting runs before the columns are created, so the key is set up while the column list
    // is still empty.
    grid->InitSetting();
    for (const char *f : {"NAME", "NORDER", "STATUS"}) {
        TovColumn *c = grid->CreateColumn();
        c->SetFieldName(QString::fromLatin1(f));
        c->SetCaption(QString::fromLatin1(f));
    }
    return grid;
}

// The key as the grid writes it (the system's upper-casing of form and grid names included).
void tst_GridLayout::bindKey(TovQuery &q)
{
    // A throwaway grid supplies FormName and GridName, so the key matches exactly what the grid
    // itself writes.
    const auto grid = makeGrid();
    q.ParamByName(QStringLiteral("IdUser")).SetAsInteger(m_user);
    q.ParamByName(QStringLiteral("FormName")).SetAsString(grid->FormName());
    q.ParamByName(QStringLiteral("GridName")).SetAsString(grid->GridName());
}

QByteArray tst_GridLayout::storedValue()
{
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    q->SetSQLText(
        QStringLiteral("SELECT SETTINGS FROM UsersGridSetting WHERE IdUser = :IdUser AND FormName = "
                       ":FormName AND GridName = :GridName"));
    bindKey(*q);
    q->Open();
    // An empty result gives an empty array, which clearUserSetting uses to prove the value was
    // removed.
    return q->IsEmpty() ? QByteArray() : q->FieldByName(QStringLiteral("SETTINGS")).Value().toByteArray();
}

void tst_GridLayout::storeValue(const QByteArray &value)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    q->SetSQLText(QStringLiteral("Insert Into UsersGridSetting (IdUser,FormName,GridName,SETTINGS) Values "
                                 "(:IdUser,:FormName,:GridName,:SETTINGS)"));
    bindKey(*q);
    q->ParamByName(QStringLiteral("SETTINGS")).SetAsBlob(value);
    q->ExecSQL();
}

void tst_GridLayout::layoutSavedAndReadInANewSession()
{
    QString saved;
    {
        auto grid = makeGrid();
        // The existing comment says no row exists yet. Because of that, the SaveUserSetting call
        // below inserts a row rather than updating one.
        QVERIFY(!grid->LoadUserSetting(session())); // no row yet
        grid->ColumnByField("NORDER")->SetVisible(false);
        grid->ColumnByField("NAME")->SetWidth(173);
        grid->ColumnByField("STATUS")->SetBandColumnIndex(0);
        grid->SetSortFieldName(QStringLiteral("NAME"));
        // The XML is taken before saving, to compare with what the server holds afterwards.
        saved = grid->ExportUserSettingsToXML();
        grid->SaveUserSetting(session(), 0); // no row: an insert
    }
    const QByteArray stored = storedValue();
    // The stored value is a raw zlib stream. The buffer is 1 << 16 = 65536 bytes, and uncompress
    // replaces size with the real length, which left() then uses.
    uLongf size = 1 << 16;
    QByteArray plain(int(size), '\0');
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(plain.data()), &size,
                        reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size())),
             Z_OK);
    QCOMPARE(QString::fromUtf8(plain.left(int(size))), saved);

    // A second login gives a fresh session, so the layout can only come from the server row.
    auto other = LoggedInDesk(m_server, QStringLiteral("admin"));
    auto grid = makeGrid();
    const bool loaded = grid->LoadUserSetting(*other->session);
    QVERIFY(loaded);
    // The face comes back upper-cased, as the font string is read.
    const QRegularExpression font(QStringLiteral("Font=\"[^;]*;"));
    QCOMPARE(grid->ExportUserSettingsToXML().replace(font, QString()),
             QString(saved).replace(font, QString()));
    QCOMPARE(grid->GridFont().family().toUpper(), QFont().family().toUpper());
    QVERIFY(!grid->ColumnByField("NORDER")->Visible());
    QCOMPARE(grid->ColumnByField("NAME")->Width(), 173);
    QCOMPARE(grid->SortFieldNames, QStringList{"NAME"});

    grid->ColumnByField("NAME")->SetWidth(99); // a change is an update of the same row
    grid->SaveUserSetting(session(), 0);
    // The earlier save must have updated the same row, so its layout now shows width 99.
    QVERIFY(ovgrid::InflateLayout(storedValue())->contains("Width=\"99\""));
    grid->ColumnByField("NAME")->SetWidth(98);
    grid->SaveUserSetting(session(), 5); // a profile id: nothing written
    QVERIFY(ovgrid::InflateLayout(storedValue())->contains("Width=\"99\""));
}

void tst_GridLayout::plainXmlValueIsApplied()
{
    storeValue("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserSettings FixedColumn=\"1\"><Columns>"
               "<Column FieldName=\"NAME\" Index=\"0\" BandIndex=\"1\" Width=\"222\" Visible=\"true\"/>"
               "</Columns></UserSettings>");
    auto grid = makeGrid();
    QVERIFY(!grid->LoadUserSetting(session())); // applied, yet false
    QCOMPARE(grid->ColumnByField("NAME")->Width(), 222);
    QCOMPARE(grid->FixedColumn(), 1);
    // Position 0 is checked after loading the plain XML, which gave NAME a BandIndex of 1. The
    // column there must report band 0.
    QCOMPARE(grid->ColumnByPos(0)->BandIndex(), 0);
}

void tst_GridLayout::damagedValueKeepsTheDefaultLayout_data()
{
    QTest::addColumn<QByteArray>("value");
    // The length 16 is passed explicitly because the literal contains a zero byte.
    QTest::newRow("not zlib") << QByteArray("\x98\x00\x01 not a layout", 16);
    // The first 20 bytes of a valid compressed stream, cut off before its end.
    QTest::newRow("truncated zlib") << ovgrid::CompressLayout(QByteArray(3000, 'a')).left(20);
    QTest::newRow("zlib of no XML") << ovgrid::CompressLayout("just text");
    QTest::newRow("plain XML cut short")
        << QByteArray("<?xml version=\"1.0\"?><UserSettings FixedColumn=\"2\"><Col");
    // A negative fixed column count, an unknown field and a huge width, all inside a valid
    // compressed stream.
    QTest::newRow("absurd widths, unknown columns")
        << ovgrid::CompressLayout("<?xml version=\"1.0\"?><UserSettings FixedColumn=\"-7\"><Columns>"
                                  "<Column FieldName=\"NOPE\" Width=\"99999\"/><Column FieldName=\"NAME\" "
                                  "Width=\"99999999\" Visible=\"true\"/></Columns></UserSettings>");
}

void tst_GridLayout::damagedValueKeepsTheDefaultLayout()
{
    QFETCH(QByteArray, value);
    storeValue(value);
    auto grid = makeGrid();
    // The return value is ignored, because only the resulting layout matters in these cases.
    grid->LoadUserSetting(session());
    // Every damaged value must leave a sane layout: NAME's width within 2000, no fixed column, and
    // STATUS visible.
    QVERIFY(grid->ColumnByField("NAME")->Width() <= 2000);
    QCOMPARE(grid->FixedColumn(), 0);
    QVERIFY(grid->ColumnByField("STATUS")->Visible());
}

void tst_GridLayout::clearUserSetting()
{
    storeValue(ovgrid::CompressLayout("<?xml version=\"1.0\"?><UserSettings/>"));
    auto grid = makeGrid();
    QVERIFY(!grid->ClearUserSetting(session(), false)); // not loaded yet: nothing to clear
    QVERIFY(grid->LoadUserSetting(session()));
    // After loading, clearing succeeds and empties SETTINGS, as checked below.
    QVERIFY(grid->ClearUserSetting(session(), false));
    QVERIFY(storedValue().isEmpty());
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    q->SetSQLText(QStringLiteral("SELECT SortFieldName FROM UsersGridSetting WHERE IdUser = :IdUser"));
    q->ParamByName(QStringLiteral("IdUser")).SetAsInteger(m_user);
    q->Open();
    // The user's row stays, with SortFieldName set to a single space.
    QCOMPARE(q->Fields(0)->AsString(), QStringLiteral(" "));
}

TovQuery *tst_GridLayout::rooms()
{
    // Opens room rows. The newline and the 'room' literal let the sort tests prove that only the
    // ORDER BY part changes.
    TovQuery *q = CreateQuery(session(), this);
    q->SetSQLText(QStringLiteral("SELECT R.ID, R.NAME, R.NORDER, R.STATUS FROM HOTEL_ROOMS R\n"
                                 "WHERE R.NAME <> 'room' ORDER BY R.ID DESC"));
    q->Open();
    return q;
}

// Shift adds a field, a plain click starts over; the literal keeps its case.
void tst_GridLayout::headerClicksSortOnTheServer()
{
    TovQuery *q = rooms();
    auto grid = makeGrid();
    grid->SetDataSource(q);
    // Header clicks sort only in grid mode.
    grid->SetGridMode(true);
    // A plain click replaces the whole ORDER BY clause with the clicked field name. The text
    // before it, including the newline and the literal, stays as it was.
    grid->HeaderClick(grid->ColumnByField("NORDER"), false);
    QCOMPARE(q->SQLText(), QStringLiteral("SELECT R.ID, R.NAME, R.NORDER, R.STATUS FROM HOTEL_ROOMS R\n"
                                          "WHERE R.NAME <> 'room' ORDER BY NORDER"));
    grid->HeaderClick(grid->ColumnByField("NAME"), true);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("'room' ORDER BY NORDER,NAME")));
    // The statement joins the fields with a bare comma, while SortFieldNameFew puts a space after
    // each comma.
    QCOMPARE(grid->SortFieldNameFew(), QStringLiteral("NORDER, NAME"));
    QVERIFY(q->Active());
    q->First();
    // The query is reopened with the new order, so the first row has the lowest NORDER.
    QCOMPARE(q->FieldByName(QStringLiteral("NORDER")).AsInteger(), 1);
    grid->HeaderClick(grid->ColumnByField("STATUS"), false);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("ORDER BY STATUS")));
    QCOMPARE(grid->SortFieldNames, QStringList{"STATUS"});
    // Starting over also clears the sort mark on NAME, the column used before.
    QCOMPARE(grid->ColumnByField("NAME")->Sort(), TovColumn::SortOrder::None);

    grid->SetGridMode(false); // outside grid mode a header click changes nothing
    grid->HeaderClick(grid->ColumnByField("NAME"), false);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("ORDER BY STATUS")));
    grid->SetGridMode(true);
    // SortingDisabled blocks a header click even in grid mode.
    grid->SortingDisabled = true;
    grid->HeaderClick(grid->ColumnByField("NAME"), false);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("ORDER BY STATUS")));
}

void tst_GridLayout::sortCases_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("replaces");
    QTest::addColumn<int>("handler"); // 0 none, 1 veto, 2 throws, 3 allows
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("orderBy"); // the statement's clause afterwards
    QTest::addColumn<QStringList>("sortFields");
    // The lower-case replacement "name=r.name" still applies to NAME, and the clause comes out
    // upper-cased as R.NAME.
    QTest::newRow("replaced expression")
        << "NAME"
        << "name=r.name" << 0 << true << "ORDER BY R.NAME" << QStringList{"NAME"};
    // A veto leaves the statement as it was. SortFieldNames keeps the NAME that the test set
    // before sorting.
    QTest::newRow("veto") << "NAME"
                          << "" << 1 << false << "ORDER BY R.ID DESC" << QStringList{"NAME"};
    // An exception from the handler leaves the statement unchanged and clears SortFieldNames.
    QTest::newRow("handler raises") << "NAME"
                                    << "" << 2 << false << "ORDER BY R.ID DESC" << QStringList{};
    // The server rejects NO_SUCH_COLUMN. The old ORDER BY is restored, and the query is reopened,
    // active with six rows.
    QTest::newRow("failing sort restores")
        << "NAME"
        << "NAME=NO_SUCH_COLUMN" << 0 << false << "ORDER BY R.ID DESC" << QStringList{};
    // For the client-computed TOTAL, with no replacement and a handler that keeps the incoming
    // allow, nothing goes to the server.
    QTest::newRow("calculated: nothing sent")
        << "TOTAL"
        << "" << 0 << false << "ORDER BY R.ID DESC" << QStringList{"TOTAL"};
    QTest::newRow("calculated, handler allows")
        << "TOTAL"
        << "TOTAL=R.NORDER" << 3 << true << "ORDER BY R.NORDER" << QStringList{"TOTAL"};
}

void tst_GridLayout::sortCases()
{
    QFETCH(QString, field);
    QFETCH(QString, replaces);
    QFETCH(int, handler);
    TovQuery *q = rooms();
    auto grid = makeGrid();
    // TOTAL has a column in the grid but no field in the statement.
    grid->CreateColumn()->SetFieldName(QStringLiteral("TOTAL")); // computed on the client
    grid->SetDataSource(q);
    grid->SetGridMode(true);
    if (!replaces.isEmpty())
        grid->SortFieldReplaces.Add(replaces);
    grid->OnSort = [handler](const QString &, const QString &, QString &, bool &allow) {
        if (handler == 2)
            throw std::runtime_error("no");
        // Handler 0 keeps the allow value it was given, 1 vetoes, and 3 allows.
        allow = handler == 3 || (handler == 0 && allow);
    };
    grid->SortFieldNames = QStringList{field};
    QTEST(grid->doSorting(field, true), "result");
    QVERIFY(
        q->SQLText().startsWith(QStringLiteral("SELECT R.ID, R.NAME, R.NORDER, R.STATUS FROM HOTEL_ROOMS R\n"
                                               "WHERE R.NAME <> 'room' ")));
    // Compares from "ORDER BY" to the end, so each row's expected clause is checked in full.
    QTEST(q->SQLText().mid(q->SQLText().indexOf(QStringLiteral("ORDER BY"))), "orderBy");
    QTEST(grid->SortFieldNames, "sortFields");
    QVERIFY(q->Active());
    // Every case, refused or failed, ends with the query active and all six rooms.
    QCOMPARE(q->RecordCount(), 6);
}

void tst_GridLayout::resizeIsNoClick()
{
    TovQuery *q = rooms();
    auto grid = makeGrid();
    grid->SetDataSource(q);
    grid->SetGridMode(true);
    const int name = grid->ColumnByField("NAME")->Index();
    // After a section resize, the next header click is not taken as a sort. Only the second click
    // changes the ORDER BY.
    grid->View()->horizontalHeader()->resizeSection(name, 140);
    grid->HeaderClick(grid->ColumnByField("NAME"), false);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("ORDER BY R.ID DESC")));
    grid->HeaderClick(grid->ColumnByField("NAME"), false);
    QVERIFY(q->SQLText().endsWith(QStringLiteral("ORDER BY NAME")));
}

void tst_GridLayout::diagnosticLinesOfAQuery()
{
    std::unique_ptr<TovQuery> q(CreateQuery(session(), nullptr));
    // The statement is given as two lines, and the diagnostics below repeat each line separately.
    q->SetSQL(
        {QStringLiteral("SELECT R.ID, R.NAME FROM HOTEL_ROOMS R"), QStringLiteral("WHERE R.ID > :MinId")});
    q->ParamByName(QStringLiteral("MinId")).SetAsInteger(0);
    q->Open();
    q->SetFilter(QStringLiteral("ID > 1"));
    q->SetFiltered(true);
    q->First();
    auto grid = makeGrid();
    grid->SetDataSource(q.get());
    // These two counts show up in the last two diagnostic lines.
    grid->NStartSearch = 2;
    grid->NLocalSearch = 3;
    // The output is the current row's ID, the statement lines, then sections for parameters, the
    // local filter and incremental search, each after a blank line and a heading.
    const QStringList lines = grid->DiagnosticLines();
    const QStringList expected{
        QStringLiteral("Id = %1").arg(q->FieldByName(QStringLiteral("ID")).AsInteger()),
        QStringLiteral("SELECT R.ID, R.NAME FROM HOTEL_ROOMS R"),
        QStringLiteral("WHERE R.ID > :MinId"),
        QString(),
        QStringLiteral("\t********\tПараметры  ********\t"),
        QStringLiteral("MinId=0"),
        QString(),
        QStringLiteral("\t********\tЛокальный фильтр ********\t"),
        QStringLiteral("ID > 1"),
        QString(),
        QStringLiteral("\t********\tПараметры инкрементального поиска ********\t"),
        QStringLiteral("Количество букв, с которых начинается поиск 2"),
        QStringLiteral("Количество букв для локальной фильтрации 3")};
    // Only the leading lines are compared, so any extra lines after them are allowed.
    QCOMPARE(lines.mid(0, expected.size()), expected);
}

// A panel saved with the layout comes back in the next session: an item whose field the list no
// longer shows is left out, a memo item keeps its kind, and the items follow the current room.
void tst_GridLayout::dropPanelsThroughTheServer()
{
    {
        QMainWindow window;
        // Both sessions use a window with the same object name, one holding the grid and the
        // panel.
        window.setObjectName(QStringLiteral("DockSite"));
        // The window takes ownership of its central widget, so the grid is released from the
        // unique_ptr.
        auto *grid = makeGrid().release();
        window.setCentralWidget(grid);
        window.show();
        QVERIFY(!grid->LoadUserSetting(session()));
        TovDropBox *panel = TovDropBox::CreateFor(*grid);
        panel->show();
        const QList<QPair<TControlKind, QString>> items = {
            {ckTextEdit, "NORDER"}, {ckMemo, "NAME"}, {ckImageComboBox, "STATUS"}};
        for (const auto &[kind, field] : items) {
            // The image combo box gets parameter 2, and the other items get 0. The second session
            // reads the 2 back.
            panel->AddItem(kind, kind == ckImageComboBox ? 2 : 0);
            panel->SetItemFieldName(panel->ItemsCount() - 1, field);
            panel->SetItemCaption(panel->ItemsCount() - 1, field.toLower());
            panel->SetItemWidth(panel->ItemsCount() - 1, 120);
        }
        // Saved while the panel is still open, so its items go into the layout row.
        grid->SaveUserSetting(session(), 0);
    }
    QMainWindow window;
    window.setObjectName(QStringLiteral("DockSite"));
    auto *grid = makeGrid().release();
    // The default columns are replaced with NAME and STATUS only, leaving the NORDER item without
    // a field.
    grid->ClearColumns();
    for (const char *f : {"NAME", "STATUS"}) // NORDER is no longer shown
        grid->CreateColumn()->SetFieldName(QString::fromLatin1(f));
    TovQuery *q = rooms();
    grid->SetDataSource(q);
    window.setCentralWidget(grid);
    window.show();
    QVERIFY(grid->LoadUserSetting(session()));
    QCOMPARE(grid->FloatPanelsList.size(), 1);
    auto *panel = qobject_cast<TovDropBox *>(grid->FloatPanelsList[0].data());
    QVERIFY(panel && panel->isVisible() && panel->isFloating());
    // Only two items come back: the NORDER text item is dropped.
    QCOMPARE(panel->ItemsCount(), 2);
    QCOMPARE(panel->ItemKind(0), QStringLiteral("memo"));
    QCOMPARE(panel->ItemCaption(0), QStringLiteral("name"));
    QCOMPARE(panel->ItemKind(1), QStringLiteral("imagecombobox"));
    QCOMPARE(panel->ItemParam(1), 2);
    QCOMPARE(panel->ItemDataSource(0), static_cast<TovDataSet *>(q));
    // Moving the grid's current row to 0 and then 2 must change the panel's text along with the
    // query's NAME.
    for (int row : {0, 2}) {
        grid->View()->setCurrentIndex(grid->GridModel()->index(row, 0));
        QCOMPARE(panel->ItemText(0), q->FieldByName(QStringLiteral("NAME")).AsString());
    }
}

QTEST_MAIN(tst_GridLayout)
#include "tst_gridlayout.moc"
