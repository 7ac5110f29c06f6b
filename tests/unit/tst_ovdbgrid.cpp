// The list grid without a server: the ORDER BY rewrite, the stored layout's bytes, display
// positions, band rules, damaged layouts, the content-style rule and grouping with footer sums.

#include "dataaccess/ovMemTable.h"
#include "grid/GridLayoutCodec.h"
#include "grid/OrderByClause.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"
#include "net/OvDecimal.h"
#include "TestColumns.h"
#include "text/TextLoading.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QtTest>
#include <QVBoxLayout>
#include <zlib.h>

using ovnet::FieldType;

// Each test builds its own TovMemTable and TovDBGrid with no server. Several show the grid because
// geometry, focus, mouse hits and wheel events need a laid-out widget.
class tst_ovDbGrid : public QObject
{
    Q_OBJECT

private slots:
    void orderByRewrite_data();
    void orderByRewrite();
    void storedBytesAreTheZlibStream();
    void damagedStoredValues_data();
    void damagedStoredValues();
    void columnByPosAcrossHiddenColumns();
    void bandRules_data();
    void bandRules();
    void exportDocument();
    void importSortAndSearchFields();
    void damagedDocumentsKeepTheColumns_data();
    void damagedDocumentsKeepTheColumns();
    void contentStyleRule_data();
    void contentStyleRule();
    void groupingWithFooterSums();
    void getFullOrderString();
    void wheelOutsideGridMode_data();
    void wheelOutsideGridMode();
    void keysAndTypeAheadSearch();
    void typeAheadEndsOnForeignMove_data();
    void typeAheadEndsOnForeignMove();
    void indicatorDoubleClickAsksForTheMark();
    void diagnosticLines();
    void checkBoxClick_data();
    void checkBoxClick();
    void checkBoxOnlyOnTheBox();
    void searchShowsItsText();

private:
    // Adds one column per field name, with the caption equal to the field name. New columns land
    // in band 1, as exportDocument's expected text shows.
    static void addColumns(TovDBGrid &grid, const QStringList &fields);
    // Posts IDs 1..rows with names "name 00", "name 01" and so on. The two-digit padding makes
    // text order match row order, so row i has name i.
    static void fillNames(TovMemTable &t, int rows);
};

void tst_ovDbGrid::addColumns(TovDBGrid &grid, const QStringList &fields)
{
    for (const QString &f : fields) {
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(f);
        c->SetCaption(f);
    }
}

void tst_ovDbGrid::orderByRewrite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");
    // With no top-level ORDER BY the list goes on a new line after the text, and a final line
    // break is not doubled.
    QTest::newRow("none: a new last line") << "SELECT * FROM T\n"
                                           << "ID"
                                           << "SELECT * FROM T\n ORDER BY ID";
    QTest::newRow("none, no final break") << "SELECT * FROM T"
                                          << "A,B"
                                          << "SELECT * FROM T\n ORDER BY A,B";
    // The keyword is found in any case and rewritten in upper case. Everything from ORDER BY to
    // the end of the old list, DESC included, is replaced.
    QTest::newRow("replaced in place") << "select * from t where n = 'room' order by name desc"
                                       << "ID"
                                       << "select * from t where n = 'room' ORDER BY ID";
    QTest::newRow("literal keeps its case") << "SELECT * FROM T WHERE S = 'order by x' ORDER BY A"
                                            << "B"
                                            << "SELECT * FROM T WHERE S = 'order by x' ORDER BY B";
    // Only an ORDER BY at the outer level counts. One inside parentheses stays, and a new one is
    // added after the statement.
    QTest::newRow("sub-select's order untouched")
        << "SELECT * FROM T WHERE ID IN (SELECT FIRST 1 ID FROM U ORDER BY X)"
        << "Y"
        << "SELECT * FROM T WHERE ID IN (SELECT FIRST 1 ID FROM U ORDER BY X)\n ORDER BY Y";
    QTest::newRow("comment is no clause") << "SELECT * FROM T -- ORDER BY Z\n"
                                          << "Y"
                                          << "SELECT * FROM T -- ORDER BY Z\n ORDER BY Y";
    // The old list ends where a comment starts, so the comment stays after the new list.
    QTest::newRow("block comment inside the clause") << "SELECT * FROM T ORDER BY A /* was B */"
                                                     << "C"
                                                     << "SELECT * FROM T ORDER BY C /* was B */";
    QTest::newRow("trailing ROWS kept") << "SELECT * FROM T ORDER BY A ROWS 1 TO 10"
                                        << "B"
                                        << "SELECT * FROM T ORDER BY B ROWS 1 TO 10";
    // Without ORDER BY the clause goes before a trailing ROWS, on the same line, rather than at
    // the end.
    QTest::newRow("ROWS without order") << "SELECT * FROM T ROWS 5"
                                        << "B"
                                        << "SELECT * FROM T ORDER BY B ROWS 5";
    QTest::newRow("FOR UPDATE kept") << "SELECT * FROM T\nORDER BY A\nFOR UPDATE"
                                     << "B"
                                     << "SELECT * FROM T\nORDER BY B\nFOR UPDATE";
    QTest::newRow("quoted name") << "SELECT \"order by\" FROM T"
                                 << "A"
                                 << "SELECT \"order by\" FROM T\n ORDER BY A";
    QTest::newRow("empty list changes nothing") << "SELECT * FROM T ORDER BY A"
                                                << ""
                                                << "SELECT * FROM T ORDER BY A";
    // In a UNION the final ORDER BY belongs to the whole statement and is the one replaced.
    QTest::newRow("union: the last one") << "SELECT A FROM T UNION SELECT A FROM U ORDER BY 1"
                                         << "A"
                                         << "SELECT A FROM T UNION SELECT A FROM U ORDER BY A";
}

void tst_ovDbGrid::orderByRewrite()
{
    QFETCH(QString, sql);
    QFETCH(QString, list);
    QFETCH(QString, expected);
    QCOMPARE(ovgrid::WithOrderBy(sql, list), expected);
}

// Bytes a code-page pass would lose (0x98, 0x00) come back as they were.
void tst_ovDbGrid::storedBytesAreTheZlibStream()
{
    QByteArray document("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserSettings Font=\"Шрифт\"/>");
    QByteArray stored;
    // Appending a counter changes the compressed bytes. The loop stops at the first stream
    // containing both a 0x98 byte and a zero byte, or after 5000 tries so it cannot spin forever.
    for (int salt = 0; !(stored.contains('\x98') && stored.contains('\0')) && salt < 5000; ++salt)
        stored = ovgrid::CompressLayout(document + QByteArray::number(salt));
    QVERIFY(stored.contains('\x98') && stored.contains('\0'));
    QCOMPARE(quint8(stored[0]), quint8(0x78)); // a zlib header
    QCOMPARE(quint8(stored[1]), quint8(0xDA)); // level 9
    // 4096 bytes leave ample room for the short document plus a counter of at most four digits.
    uLongf size = 4096;
    QByteArray plain(int(size), '\0');
    // Plain zlib uncompress must accept the stored bytes exactly as produced, so nothing between
    // compressing and storing may alter them.
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(plain.data()), &size,
                        reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size())),
             Z_OK);
    QVERIFY(plain.left(int(size)).startsWith(document));
    // InflateLayout's result, when present, must be the same document.
    QVERIFY(ovgrid::InflateLayout(stored)->startsWith(document));
}

void tst_ovDbGrid::damagedStoredValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    const QByteArray good = ovgrid::CompressLayout(QByteArray(5000, 'x'));
    QTest::newRow("not zlib") << QByteArray("\x01\x02garbage", 9);
    // Cutting a valid stream in half leaves data that starts right but never ends.
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("empty") << QByteArray();
    // This stream itself is intact; it is rejected only because its inflated size passes
    // kMaxLayoutBytes.
    QTest::newRow("over the cap") << ovgrid::CompressLayout(QByteArray(ovgrid::kMaxLayoutBytes + 10, ' '));
}

void tst_ovDbGrid::damagedStoredValues()
{
    QFETCH(QByteArray, stored);
    // Each damaged input gives an empty result rather than a partial document.
    QVERIFY(!ovgrid::InflateLayout(stored));
}

// Hidden columns keep their positions; band 1 follows the columns of band 0.
void tst_ovDbGrid::columnByPosAcrossHiddenColumns()
{
    TovDBGrid grid;
    addColumns(grid, {"A", "B", "C", "D"});
    // Hiding B does not close the gap: B keeps position 1 and C stays at 2.
    grid.Columns(1)->SetVisible(false);
    QCOMPARE(grid.ColumnByPos(1)->FieldName(), QStringLiteral("B"));
    QCOMPARE(grid.ColumnByPos(2)->FieldName(), QStringLiteral("C"));
    // Moving C and D into band 0 puts them first. A and B follow in their own order.
    grid.Columns(2)->SetBand(0);
    grid.Columns(3)->SetBand(0);
    QCOMPARE(grid.ColumnByPos(0)->FieldName(), QStringLiteral("C"));
    QCOMPARE(grid.ColumnByPos(1)->FieldName(), QStringLiteral("D"));
    QCOMPARE(grid.ColumnByPos(2)->FieldName(), QStringLiteral("A"));
    QCOMPARE(grid.ColumnByPos(3)->FieldName(), QStringLiteral("B"));
    // Positions run from 0 to the column count minus one; past that ColumnByPos gives null.
    QVERIFY(!grid.ColumnByPos(4));
}

void tst_ovDbGrid::bandRules_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("band0");
    QTest::addColumn<int>("fixed");
    // InitSetting places ID, RECORDCOLOR and RECORDFONT first, so FixedColumn 3 puts exactly those
    // three in band 0.
    QTest::newRow("3 with band 0 empty: system columns count")
        << 3 << QStringList{"ID", "RECORDCOLOR", "RECORDFONT"} << 3;
    // A negative stored value is read as 0 and leaves band 0 empty.
    QTest::newRow("-1 reads as 0") << -1 << QStringList{} << 0;
    // 9 is more than the five columns: all five go to band 0, and FixedColumn still reads 9.
    QTest::newRow("more frozen than columns")
        << 9 << QStringList{"ID", "RECORDCOLOR", "RECORDFONT", "A", "B"} << 9;
}

void tst_ovDbGrid::bandRules()
{
    QFETCH(int, stored);
    QFETCH(QStringList, band0);
    QFETCH(int, fixed);
    TovDBGrid grid;
    grid.InitSetting(); // ID, RECORDCOLOR, RECORDFONT come first
    addColumns(grid, {"A", "B"});
    grid.ImportUserSettingsFromXML(
        QStringLiteral("<?xml version=\"1.0\"?><UserSettings FixedColumn=\"%1\"/>").arg(stored));
    QCOMPARE(grid.FixedColumn(), fixed);
    QStringList inBand0;
    // Band-0 columns are collected in display order, so the comparison checks their order too.
    for (int p = 0; p < grid.ColumnCount(); ++p)
        if (grid.ColumnByPos(p) && grid.ColumnByPos(p)->BandIndex() == 0)
            inBand0 << grid.ColumnByPos(p)->FieldName();
    QCOMPARE(inBand0, band0);
    // The frozen view is visible only when band 0 has at least one column.
    QCOMPARE(grid.FixedView()->isVisibleTo(&grid), !band0.isEmpty());
}

void tst_ovDbGrid::exportDocument()
{
    TovDBGrid grid;
    addColumns(grid, {"NAME", "CODE"});
    // The second column keeps the default width, which the document shows as 80.
    grid.Columns(0)->SetWidth(120);
    grid.Columns(1)->SetVisible(false);
    grid.Columns(1)->SetCaption(QStringLiteral("Код"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    font.setBold(true);
    // A bold 9-point font is written as family;size;B; in the Font attribute.
    grid.SetGridFont(font);
    grid.SetSortFieldNameFew(QStringLiteral("NAME"));
    // Attributes come in a fixed order. A hidden column is still listed with Visible false, and
    // its Cyrillic caption is written as is.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<UserSettings GridMode=\"false\" SortFieldName=\"NAME\" SearchFieldName=\"\" FixedColumn=\"0\" "
        "Font=\"DejaVu Sans;9;B;\" HighlightAlternationRows=\"false\" "
        "HighlightAlternationRowsColor=\"15987699\">\n"
        "    <dummy/>\n"
        "    <Columns>\n"
        "        <Column Caption=\"NAME\" FieldName=\"NAME\" GroupIndex=\"-1\" Index=\"0\" BandIndex=\"1\" "
        "Width=\"120\" Visible=\"true\"/>\n"
        "        <Column Caption=\"Код\" FieldName=\"CODE\" GroupIndex=\"-1\" Index=\"1\" BandIndex=\"1\" "
        "Width=\"80\" Visible=\"false\"/>\n"
        "    </Columns>\n"
        "</UserSettings>\n");
    // The comparison is exact, so any change in attribute order, spacing or defaults breaks it.
    QCOMPARE(grid.ExportUserSettingsToXML(), expected);
}

void tst_ovDbGrid::importSortAndSearchFields()
{
    TovDBGrid grid;
    addColumns(grid, {"A", "B", "C"});
    // The columns are listed out of creation order, and the sort and search fields name a column
    // that does not exist.
    grid.ImportUserSettingsFromXML(QStringLiteral(
        "<?xml version=\"1.0\"?><UserSettings SortFieldName=\"B, GONE, C\" SearchFieldName=\"GONE\" "
        "Font=\"ARIAL;12;B;\"><Columns><Column FieldName=\"C\" Index=\"0\" BandIndex=\"1\" Width=\"50\" "
        "Visible=\"true\"/><Column FieldName=\"B\" Index=\"1\" Width=\"60\" Visible=\"true\"/>"
        "<Column FieldName=\"A\" Index=\"2\" Width=\"70\" Visible=\"false\"/></Columns></UserSettings>"));
    // Names with no column are dropped from SortFieldNames. SortFieldNameFew keeps the stored text
    // unchanged.
    QCOMPARE(grid.SortFieldNames, (QStringList{"B", "C"}));
    QCOMPARE(grid.SortFieldNameFew(), QStringLiteral("B, GONE, C"));
    // A search field with no matching column is cleared rather than kept.
    QVERIFY(grid.SearchFieldName.isEmpty());
    // The Index attributes set display positions, so C comes first and A last.
    QCOMPARE(grid.ColumnByPos(0)->FieldName(), QStringLiteral("C"));
    QCOMPARE(grid.ColumnByPos(2)->FieldName(), QStringLiteral("A"));
    QVERIFY(!grid.ColumnByField("A")->Visible());
    // Columns named in the sort list are marked ascending; the others have no sort.
    QCOMPARE(grid.ColumnByField("B")->Sort(), TovColumn::SortOrder::Ascending);
    QCOMPARE(grid.ColumnByField("A")->Sort(), TovColumn::SortOrder::None);
    QCOMPARE(grid.GridFont().family().toUpper(), QStringLiteral("ARIAL"));
    QVERIFY(!grid.GridFont().bold());
    QVERIFY(grid.GridMode()); // absent GridMode reads true
}

void tst_ovDbGrid::damagedDocumentsKeepTheColumns_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("throws");
    QTest::newRow("no Columns") << "<?xml version=\"1.0\"?><UserSettings/>" << false;
    // A column naming an unknown field and a column with no attributes are both ignored.
    QTest::newRow("unknown columns")
        << "<?xml version=\"1.0\"?><UserSettings><Columns><Column FieldName=\"X\" Width=\"5\"/><Column/>"
           "</Columns></UserSettings>"
        << false;
    QTest::newRow("not XML") << "<?xml version=\"1.0\"?><UserSettings><Col" << true;
}

void tst_ovDbGrid::damagedDocumentsKeepTheColumns()
{
    QFETCH(QString, document);
    QFETCH(bool, throws);
    TovDBGrid grid;
    addColumns(grid, {"A", "B"});
    // The text from the Columns element onward is compared, so only the column list is part of the
    // check.
    const QString before = grid.ExportUserSettingsToXML().section(u'\n', 3);
    bool raised = false;
    try {
        grid.ImportUserSettingsFromXML(document);
    } catch (const std::exception &) {
        raised = true;
    }
    // Malformed XML must raise a std::exception, and well-formed documents with nothing usable
    // must not. Either way the columns stay as they were.
    QCOMPARE(raised, throws);
    QCOMPARE(grid.ExportUserSettingsToXML().section(u'\n', 3), before);
}

void tst_ovDbGrid::contentStyleRule_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<QVariant>("color");
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("bold");
    const QColor none;
    QTest::newRow("even row, nothing") << 0 << true << QVariant() << "" << false << none << none << false;
    // On an odd row with Highlight off, RECORDCOLOR and RECORDFONT are ignored and the alternating
    // grey is used.
    QTest::newRow("odd row alternates")
        << 1 << false << QVariant(255) << "B" << true << QColor(0xF3, 0xF3, 0xF3) << none << false;
    // RECORDCOLOR is read with blue in the high byte and red in the low byte, so 0x0000FF gives
    // pure red.
    QTest::newRow("colour is BGR") << 0 << true << QVariant(0x0000FF) << "" << true << QColor(255, 0, 0)
                                   << none << false;
    // A zero colour counts as none, and on an even row nothing else applies, so no style is
    // reported.
    QTest::newRow("zero is no colour") << 0 << true << QVariant(0) << "" << false << none << none << false;
    // "B; 65280" gives bold plus text colour 65280, which is 0x00FF00, green in either byte order.
    QTest::newRow("font: bold, text colour")
        << 0 << true << QVariant() << "B; 65280" << true << none << QColor(0, 255, 0) << true;
}

void tst_ovDbGrid::contentStyleRule()
{
    QFETCH(int, row);
    QFETCH(bool, highlight);
    QFETCH(QVariant, color);
    QFETCH(QString, font);
    TovMemTable t;
    t.CreateTable({col("ID", FieldType::Integer), col("RECORDCOLOR", FieldType::Integer),
                   col("RECORDFONT", FieldType::Text)});
    for (int i = 0; i < 2; ++i) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(i);
        t.FieldByName("RECORDCOLOR").SetValue(color);
        t.FieldByName("RECORDFONT").SetAsString(font);
        t.Post();
    }
    TovDBGrid grid;
    grid.InitSetting();
    grid.SetDataSource(&t);
    // Alternation is on in every row; only Highlight varies.
    grid.HighlightAlternationRows = true;
    grid.Highlight = highlight;
    TovGridStyle style;
    // dfGetContentStyle reports whether any style was applied and fills the style fields it sets;
    // unset colours stay invalid.
    QTEST(grid.dfGetContentStyle(row, grid.Columns(0), style), "applied");
    QTEST(style.Color, "background");
    QTEST(style.TextColor, "text");
    QTEST(style.Font.bold(), "bold");
}

// Grouped by day: a group row, its records, and a footer with exact sums.
void tst_ovDbGrid::groupingWithFooterSums()
{
    TovMemTable t;
    t.CreateTable({col("STAMP", FieldType::Timestamp), col("AMOUNT", FieldType::Decimal, 2),
                   col("N", FieldType::Integer), col("NAME", FieldType::Text), col("ID", FieldType::Integer),
                   col("NDOCIN", FieldType::Integer)});
    // Amounts are in cents at scale 2: 10.10 and 0.02 on 2 January, and 0.05 on 1 January.
    const QList<std::tuple<QString, qint64, int>> rows{
        {"2024-01-02 10:00", 1010, 1}, {"2024-01-01 09:00", 5, 2}, {"2024-01-02 23:59", 2, 3}};
    for (const auto &[stamp, cents, n] : rows) {
        t.Append();
        t.FieldByName("STAMP").SetValue(QDateTime::fromString(stamp, "yyyy-MM-dd HH:mm"));
        t.FieldByName("AMOUNT").SetValue(QVariant::fromValue(ovnet::OvDecimal{cents, 2}));
        t.FieldByName("N").SetAsInteger(n);
        t.FieldByName("NAME").SetAsString(QStringLiteral("room"));
        t.FieldByName("ID").SetAsInteger(100 + n);
        t.FieldByName("NDOCIN").SetAsInteger(n);
        t.Post();
    }
    TovDBGrid grid;
    addColumns(grid, {"STAMP", "AMOUNT", "N", "NAME", "ID", "NDOCIN"});
    grid.SetDataSource(&t);
    // Grouping by the timestamp column groups by calendar day.
    grid.Columns(0)->SetGroupIndex(0);
    TovGridModel *m = grid.GridModel();
    // 1 January has a head, one record and a footer, which is 3 rows. 2 January has a head, two
    // records and a footer, which is 4. Groups run in date order, though the earlier day's record
    // was posted second.
    QCOMPARE(m->rowCount(), 7); // two groups: head, records, footer
    const QList<int> kinds{TovGridModel::GroupRow, TovGridModel::DataRow, TovGridModel::FooterRow,
                           TovGridModel::GroupRow, TovGridModel::DataRow, TovGridModel::DataRow,
                           TovGridModel::FooterRow};
    for (int r = 0; r < kinds.size(); ++r)
        QCOMPARE(m->rowKind(r), kinds[r]);
    QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("0.05"));
    // 10.10 + 0.02 = 10.12, summed exactly as decimals. The integer column sums to 1 + 3 = 4.
    QCOMPARE(m->index(6, 1).data().toString(), QStringLiteral("10.12"));
    QCOMPARE(m->index(6, 2).data().toString(), QStringLiteral("4"));
    QVERIFY(!m->index(6, 0).data().isValid()); // dates and texts have no sum
    QVERIFY(!m->index(6, 3).data().isValid());
    QVERIFY(!m->index(6, 4).data().isValid()); // identifiers and document numbers are no amounts
    QVERIFY(!m->index(6, 5).data().isValid());
    // A column's GroupSummaryFormat applies to the footer at once. This pattern gives 10,12, and
    // an empty format hides the integer sum.
    grid.Columns(1)->GroupSummaryFormat = QStringLiteral(",0.00");
    grid.Columns(2)->GroupSummaryFormat = QString();
    QCOMPARE(m->index(6, 1).data().toString(), QStringLiteral("10,12"));
    QVERIFY(!m->index(6, 2).data().isValid());
    // Model row 4 is the first record of the second group, which was posted first, so it is table
    // row 0.
    QCOMPARE(m->sourceRow(4), 0);
    // A group head ends with its record count in parentheses.
    QVERIFY(m->index(3, 0).data().toString().endsWith(QStringLiteral("(2)")));
    grid.SetGridMode(true); // grid mode reads a window of records: no grouping
    QCOMPARE(m->rowCount(), 3);
}

void tst_ovDbGrid::getFullOrderString()
{
    TovDBGrid grid;
    // With no replacements the list passes through unchanged, blanks included.
    QCOMPARE(grid.GetFullOrderString("A, B"), QStringLiteral("A, B"));
    grid.SortFieldReplaces.Add(QStringLiteral("A=T.A"));
    grid.SortFieldReplaces.Add(QStringLiteral(" B=T.B"));
    // Each entry is NAME=expression. Once replacements exist, the blanks around names are dropped
    // and names without an entry pass through as they are.
    QCOMPARE(grid.GetFullOrderString("A, B,C"), QStringLiteral("T.A,T.B,C"));
}

void tst_ovDbGrid::fillNames(TovMemTable &t, int rows)
{
    t.CreateTable({col("ID", FieldType::Integer), col("NAME", FieldType::Text)});
    for (int i = 0; i < rows; ++i) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(i + 1);
        t.FieldByName("NAME").SetAsString(QStringLiteral("name %1").arg(i, 2, 10, QLatin1Char('0')));
        t.Post();
    }
}

void tst_ovDbGrid::wheelOutsideGridMode_data()
{
    QTest::addColumn<bool>("gridMode");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("to");
    // One wheel notch is 120. Outside grid mode a notch moves the current record three rows, down
    // for a negative delta.
    QTest::newRow("down 3") << false << 2 << -120 << 5;
    // Three down from 17 would pass the end, so the move stops at the last record, 19.
    QTest::newRow("down from the third-last: last") << false << 17 << -120 << 19;
    // 15 + 3 = 18, which is still inside the 20 rows.
    QTest::newRow("down, 4 follow: 3 on") << false << 15 << -120 << 18;
    QTest::newRow("up 3") << false << 10 << 120 << 7;
    // 3 - 3 = 0, the first row.
    QTest::newRow("up from the fourth: first") << false << 3 << 120 << 0;
    // In grid mode the wheel only scrolls the view, and the current row stays.
    QTest::newRow("grid mode: the view scrolls") << true << 2 << -120 << 2;
}

void tst_ovDbGrid::wheelOutsideGridMode()
{
    QFETCH(bool, gridMode);
    QFETCH(int, from);
    QFETCH(int, delta);
    TovMemTable t;
    fillNames(t, 20);
    TovDBGrid grid;
    addColumns(grid, {"NAME"});
    grid.SetDataSource(&t);
    grid.SetGridMode(gridMode);
    grid.resize(300, 200);
    grid.show();
    grid.View()->setCurrentIndex(grid.GridModel()->index(from, 0));
    const QPointF at(20, 20);
    // A vertical angle delta of ±120 is one notch. The event goes to the viewport, which is where
    // the view receives wheel input.
    QWheelEvent wheel(at, grid.View()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.View()->viewport(), &wheel);
    QTEST(grid.View()->currentIndex().row(), "to");
    // RecNo counts from 1, so subtracting 1 matches the model row.
    QTEST(t.RecNo() - 1, "to"); // the data set follows the grid
}

// Enter acts as double-click; Ctrl+F starts the search in the first sorted column, typed letters
// move to the first match, Ctrl+F again ends it; keys the grid does not take go to OnKeyDown.
void tst_ovDbGrid::keysAndTypeAheadSearch()
{
    TovMemTable t;
    fillNames(t, 20);
    TovDBGrid grid;
    addColumns(grid, {"ID", "NAME"});
    grid.SetDataSource(&t);
    grid.SetGridMode(true);
    grid.show();
    int dblClicks = 0;
    QList<int> keys;
    grid.OnDblClick = [&](TovDBGrid *) { ++dblClicks; };
    grid.OnKeyDown = [&](TovDBGrid *, int &key, int) { keys << key; };
    QTest::keyClick(grid.View(), Qt::Key_Return);
    QCOMPARE(dblClicks, 1);
    // Return raises OnDblClick and is still passed on to OnKeyDown.
    QCOMPARE(keys, QList<int>{Qt::Key_Return});
    grid.ColumnByField("NAME")->SetSort(TovColumn::SortOrder::Ascending);
    grid.SortFieldNames = QStringList{"NAME"};
    // The NAME column is marked sorted, both on the column and in SortFieldNames, before Ctrl+F,
    // so the search runs in that column.
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid.IncSearch());
    QCOMPARE(grid.SearchColumn(), grid.ColumnByField("NAME"));
    // The match ignores case: "NAME 1" first matches "name 10", which is record 10.
    QTest::keyClicks(grid.View(), "NAME 1");
    QCOMPARE(grid.FocusedRecord(), 10);
    QTest::keyClick(grid.View(), Qt::Key_7);
    // The added 7 narrows the match to "name 17".
    QCOMPARE(grid.FocusedRecord(), 17);
    QCOMPARE(grid.SearchText(), QStringLiteral("NAME 17"));
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!grid.IncSearch());
    // With pmDenyMode set, Ctrl+F does not start a search.
    grid.PossibleSearchMode = pmDenyMode;
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!grid.IncSearch());
    for (int key : {Qt::Key_F, Qt::Key_N, Qt::Key_1, Qt::Key_7, Qt::Key_Space})
        QVERIFY(!keys.contains(key)); // search keys never reached the form
}

void tst_ovDbGrid::typeAheadEndsOnForeignMove_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("arrow key") << "down";
    QTest::newRow("row set by the program") << "program";
    QTest::newRow("focus to another control") << "focus";
}

// Only the search's own moves keep it on: the dark selection goes and letters no longer jump.
void tst_ovDbGrid::typeAheadEndsOnForeignMove()
{
    QFETCH(QString, how);
    TovMemTable t;
    fillNames(t, 20);
    // A window holding a second focusable widget, so focus can leave the grid.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TovDBGrid(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(other);
    addColumns(*grid, {"ID", "NAME"});
    grid->SetDataSource(&t);
    grid->SetGridMode(true);
    window.show();
    // Focus changes only take effect in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->View()->setFocus();
    grid->ColumnByField("NAME")->SetSort(TovColumn::SortOrder::Ascending);
    grid->SortFieldNames = QStringList{"NAME"};
    QTest::keyClick(grid->View(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(grid->View(), "NAME 1");
    // Pending events are handled first, so an end caused by the search's own moves would already
    // show here.
    QCoreApplication::processEvents();
    QVERIFY(grid->IncSearch()); // its own moves did not end it
    QCOMPARE(grid->FocusedRecord(), 10);
    if (how == QLatin1String("down"))
        QTest::keyClick(grid->View(), Qt::Key_Down);
    else if (how == QLatin1String("program"))
        t.setCurrentRow(4);
    else
        other->setFocus();
    // QTRY_VERIFY retries until the check holds or times out, letting the end arrive through the
    // event loop.
    QTRY_VERIFY(!grid->IncSearch());
    const int row = grid->FocusedRecord();
    grid->View()->setFocus();
    // With the search over, a digit no longer jumps, so the current record stays.
    QTest::keyClick(grid->View(), Qt::Key_2);
    QCOMPARE(grid->FocusedRecord(), row);
}

void tst_ovDbGrid::indicatorDoubleClickAsksForTheMark()
{
    TovMemTable t;
    fillNames(t, 3);
    TovDBGrid grid;
    grid.InitSetting();
    grid.SetDataSource(&t);
    grid.show();
    int key = 0, shift = 0;
    grid.OnKeyDown = [&](TovDBGrid *, int &k, int s) {
        key = k;
        shift = s;
    };
    // The vertical header's viewport is the row indicator column.
    QWidget *indicator = grid.View()->verticalHeader()->viewport();
    QTest::mouseDClick(indicator, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(key, int(Qt::Key_Space));
    // A double-click on the indicator reaches OnKeyDown as Space with the shift value 0x7F.
    QCOMPARE(shift, 0x7F);
    // IndicatorImage returns whatever index the handler sets: 1 for field INS of record 1, -1
    // otherwise.
    grid.OnGetIconIndex = [](QObject *, int record, int, int, const QString &field, const QVariant &,
                             int &index) { index = field == QLatin1String("INS") && record == 1 ? 1 : -1; };
    QCOMPARE(grid.IndicatorImage(0), -1);
    QCOMPARE(grid.IndicatorImage(1), 1);
}

void tst_ovDbGrid::diagnosticLines()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    TovMemTable t;
    t.setObjectName(QStringLiteral("tNames"));
    fillNames(t, 2);
    TovDBGrid grid;
    grid.setObjectName(QStringLiteral("dbgNames"));
    grid.SetDataSource(&t);
    QMenu menu;
    menu.setObjectName(QStringLiteral("pmList"));
    menu.addAction(QStringLiteral("Открыть"))->setShortcut(QKeySequence(Qt::Key_F4));
    QAction *off = menu.addAction(QStringLiteral("Удалить"));
    off->setShortcut(QKeySequence(Qt::Key_Delete));
    off->setEnabled(false);
    grid.SetPopupMenu(&menu);
    // The caption joins the grid's object name and its data set's.
    QCOMPARE(grid.DiagnosticCaption(), QStringLiteral("dbgNames: tNames"));
    const QStringList lines = grid.DiagnosticLines();
    // Each field is listed with its name padded to 40 and then its type; a text field from
    // fillNames shows as Char(0). Each menu action shows its caption padded to 50 and its shortcut
    // padded to 15, and a disabled action is tagged after them.
    const QStringList expected{"",
                               "",
                               " ********\tПоля  ********\t",
                               "  " + QStringLiteral("ID").leftJustified(40) + "Integer",
                               "  " + QStringLiteral("NAME").leftJustified(40) + "Char(0)",
                               "",
                               "",
                               "",
                               "   ******************************************************  ",
                               "Горячие клавиши меню pmList",
                               "  " + QStringLiteral("Открыть").leftJustified(50) + "  " +
                                   QStringLiteral("F4").leftJustified(15),
                               "  " + QStringLiteral("Удалить").leftJustified(50) + "  " +
                                   QStringLiteral("Del").leftJustified(15) + "  (Запрещен)"};
    QCOMPARE(lines, expected);
}

void tst_ovDbGrid::checkBoxClick_data()
{
    QTest::addColumn<bool>("gridReadOnly");
    QTest::addColumn<bool>("columnReadOnly");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");
    // A click on the box flips 0 and 1, and a null value counts as unchecked. Read-only on either
    // the grid or the column leaves the value as it was.
    QTest::newRow("unchecked -> 1") << false << false << QVariant(0) << QVariant(1);
    QTest::newRow("checked -> 0") << false << false << QVariant(1) << QVariant(0);
    QTest::newRow("null -> 1") << false << false << QVariant() << QVariant(1);
    QTest::newRow("read-only grid") << true << false << QVariant(0) << QVariant(0);
    QTest::newRow("read-only column") << false << true << QVariant(1) << QVariant(1);
}

void tst_ovDbGrid::checkBoxClick()
{
    QFETCH(bool, gridReadOnly);
    QFETCH(bool, columnReadOnly);
    QFETCH(QVariant, before);
    TovMemTable t;
    t.CreateTable({col("ID", FieldType::Integer), col("OK", FieldType::Integer)});
    t.Append();
    t.FieldByName("ID").SetAsInteger(1);
    t.FieldByName("OK").SetValue(before);
    t.Post();
    TovDBGrid grid;
    addColumns(grid, {"OK"});
    grid.ColumnByField("OK")->SetIsCheckBox(true);
    grid.ColumnByField("OK")->SetReadOnly(columnReadOnly);
    grid.SetReadOnly(gridReadOnly);
    grid.SetDataSource(&t);
    grid.show();
    // The cell's centre is where the box is drawn, as checkBoxOnlyOnTheBox shows.
    const QRect cell = grid.View()->visualRect(grid.GridModel()->index(0, 0));
    QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const QVariant value = t.valueAt(0, 1);
    QFETCH(QVariant, after);
    // A null becomes -1, so a null that stayed null cannot pass as 0.
    QCOMPARE(value.isValid() ? value.toInt() : -1, after.isValid() ? after.toInt() : -1);
}

// Only the box toggles; the rest of the cell and the row select. A read-only grid hands the click to
// the form with the clicked row already current.
void tst_ovDbGrid::checkBoxOnlyOnTheBox()
{
    TovMemTable t;
    t.CreateTable(
        {col("ID", FieldType::Integer), col("NAME", FieldType::Text), col("OK", FieldType::Integer)});
    for (int id : {1, 2}) {
        t.Append();
        t.FieldByName("ID").SetAsInteger(id);
        t.FieldByName("NAME").SetAsString(QStringLiteral("n%1").arg(id));
        t.FieldByName("OK").SetAsInteger(0);
        t.Post();
    }
    TovDBGrid grid;
    addColumns(grid, {"NAME", "OK"});
    grid.ColumnByField("OK")->SetIsCheckBox(true);
    // The wide cell leaves room beside the box, so a click near its corner misses it.
    grid.ColumnByField("OK")->SetWidth(80);
    grid.SetDataSource(&t);
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QWidget *viewport = grid.View()->viewport();
    const auto cell = [&](int row, int column) {
        return grid.View()->visualRect(grid.GridModel()->index(row, column));
    };
    // Three pixels inside the cell's top-left corner is in the cell but beside the box.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(0, 1).topLeft() + QPoint(3, 3));
    QCOMPARE(t.valueAt(0, 2).toInt(), 0); // beside the box
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(0, 1).center());
    QCOMPARE(t.valueAt(0, 2).toInt(), 1);

    // From here the grid is read-only. A click on the box goes to OnCheckBoxClick instead of
    // changing the value.
    grid.SetReadOnly(true);
    QList<qint64> clicked;
    grid.OnCheckBoxClick = [&](TovDBGrid *, TovColumn *c) {
        QCOMPARE(c->FieldName(), QStringLiteral("OK"));
        clicked << t.FieldByName("ID").AsInteger();
    };
    // A click on the second row's name makes ID 2 current without calling the check-box handler.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(1, 0).center());
    QCOMPARE(t.FieldByName("ID").AsInteger(), 2); // the name selects the row
    QVERIFY(clicked.isEmpty());
    // Clicking the first row's box makes that row current before the handler runs, so the handler
    // sees ID 1.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(0, 1).center());
    QCOMPARE(clicked, QList<qint64>{1});
    int doubleClicks = 0;
    grid.OnDblClick = [&](TovDBGrid *) { ++doubleClicks; };
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell(0, 1).center());
    QCOMPARE(doubleClicks, 0); // on the box it is no double-click of the row (the form's edit or toggle)
}

// A list that comes ordered by its name searches that column at once; whatever the column, the typed
// text stays in sight, a letter that matches nothing says so, and the box goes with the search.
void tst_ovDbGrid::searchShowsItsText()
{
    TovMemTable t;
    fillNames(t, 20);
    TovDBGrid grid;
    addColumns(grid, {"ID", "NAME"});
    grid.SetDataSource(&t);
    grid.SetGridMode(true);
    // No column is sorted, so ImplicitOrderField tells the grid that the list already comes
    // ordered by NAME, and Ctrl+F searches there.
    grid.ImplicitOrderField = QStringLiteral("NAME");
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid.IncSearch());
    QCOMPARE(grid.SearchColumn(), grid.ColumnByField("NAME"));
    auto *box = grid.findChild<QLabel *>(QStringLiteral("SearchBox"));
    QVERIFY(box && box->isVisible());
    // The search box lies inside the grid's own rectangle.
    QVERIFY(grid.rect().contains(box->geometry()));
    QTest::keyClicks(grid.View(), "name 1");
    // The box shows the column name in guillemets, followed by the typed text.
    QVERIFY2(box->text().contains(QStringLiteral("«NAME»: name 1")), qPrintable(box->text()));
    // No name continues with x: the search text stays "name 1", and the box shows the rejected
    // text "name 1x".
    QTest::keyClick(grid.View(), Qt::Key_X);
    QCOMPARE(grid.SearchText(), QStringLiteral("name 1"));
    QVERIFY2(box->text().contains(QStringLiteral("«name 1x»")), qPrintable(box->text()));
    // Escape ends the search and hides the box.
    QTest::keyClick(grid.View(), Qt::Key_Escape);
    QVERIFY(!grid.IncSearch());
    QVERIFY(!box->isVisible());
    // Sorted by another column, the implicit order no longer holds: that column is searched.
    grid.ColumnByField("ID")->SetSort(TovColumn::SortOrder::Ascending);
    grid.SortFieldNames = QStringList{"ID"};
    QTest::keyClick(grid.View(), Qt::Key_F, Qt::ControlModifier);
    // An explicitly sorted column takes precedence over ImplicitOrderField.
    QCOMPARE(grid.SearchColumn(), grid.ColumnByField("ID"));
    QVERIFY(box->isVisible());
}

QTEST_MAIN(tst_ovDbGrid)
#include "tst_ovdbgrid.moc"
