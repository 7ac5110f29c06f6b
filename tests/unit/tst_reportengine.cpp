// The report engine without a server: file format round trip, grouped layout with totals and page
// numbers checked in the exported PDF and spreadsheet, and failures that name the object and line.

#include "../integration/ReportFileCheck.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportFile.h"
#include "reports/engine/ReportFonts.h"
#include "reports/engine/ReportTexts.h"
#include "text/TextLoading.h"

#include <QFontDatabase>
#include <QtTest>

namespace
{
// Rows the in-memory query hands out: GRP, NAME, AMOUNT.
QList<QVariantList> g_rows;
// Filled with parameter names and values each time a MemQuery opens, so tests can see what the
// engine computed for :D.
QVariantMap g_lastParams;

// A query served from g_rows with no database. open throws on SQL containing REFUSE, otherwise
// records the parameters and opens. rowCount is 0 until open, and value reads a column of the row
// chosen by setRow.
class MemQuery : public ovrep::ReportQuery
{
public:
    void open() override
    {
        // The check comes before the parameters are recorded, so a refused query leaves
        // g_lastParams unchanged.
        if (def().sql.join(u' ').contains(QLatin1String("REFUSE")))
            throw std::runtime_error("Table unknown REFUSE");
        for (const auto &p : def().params)
            g_lastParams.insert(p.name, p.value);
        m_open = true;
    }
    void close() override { m_open = false; }
    void execSQL() override {}
    int rowCount() const override { return m_open ? int(g_rows.size()) : 0; }
    void setRow(int row) override { m_row = row; }
    QStringList fieldNames() const override
    {
        // This order must match the order of values in each g_rows entry, since value indexes a
        // row by column.
        return {QStringLiteral("GRP"), QStringLiteral("NAME"), QStringLiteral("AMOUNT")};
    }
    // Only QList::at guards the indexes, so callers must keep setRow within rowCount.
    QVariant value(int column) const override { return g_rows.at(m_row).at(column); }

private:
    bool m_open = false;
    int m_row = 0;
};

// IdUser is 7, and parameter D is computed as IdUser * 2 = 14. Groups follow Q.GRP, and MD runs
// hideEmpty before printing. The footer and summary sum AMOUNT, and the page footer uses Page and
// TotalPages. badInput relies on the line numbers: Query on 5, Page on 9, GroupName on 12, RowName
// on 14.
const char *kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<Report Name="Test">
 <Variables><Category Name=" Hotel_variables"><Variable Name="IdUser" Type="Integer" Value="7"/></Category>
  <Variable Name="Title" Value="Продажи"/></Variables>
 <Datasets><Query Name="Q" Class="MemQuery"><SQL>select * from T where D = :D</SQL>
  <Param Name="D" DataType="Integer" Expression="IdUser * 2"/></Query></Datasets>
 <Script><![CDATA[function label(g) { return 'Группа ' + g; }
function hideEmpty(band) { band.Visible = true; }]]></Script>
 <Page Name="Page1">
  <Band Name="Header" Type="PageHeader" Height="8"><Text Name="HeaderText" Width="190" Height="6">[Title]</Text></Band>
  <Band Name="Footer" Type="PageFooter" Height="8"><Text Name="PageNo" Width="190" Height="6" HAlign="Right">Страница [Page] из [TotalPages]</Text></Band>
  <Band Name="GH" Type="GroupHeader" Height="7" Condition="Q.GRP" KeepTogether="1"><Text Name="GroupName" Width="100" Height="6" Bold="1">[label(Q.GRP)]</Text></Band>
  <Band Name="MD" Type="MasterData" Height="6" Dataset="Q" OnBeforePrint="hideEmpty">
   <Text Name="RowName" Width="100" Height="6">[Q.NAME]</Text>
   <Text Name="RowAmount" Left="120" Width="40" Height="6" HAlign="Right" Format="number:2">[Q.AMOUNT]</Text></Band>
  <Band Name="GF" Type="GroupFooter" Height="7"><Text Name="GroupTotal" Width="160" Height="6" Format="number:2">Итого [Q.GRP]: [SUM(Q.AMOUNT)]</Text>
   <Text Name="GroupSum" Left="120" Width="40" Height="6" Format="number:2">[SUM(Q.AMOUNT)]</Text></Band>
  <Band Name="Summary" Type="ReportSummary" Height="7"><Text Name="Total" Width="100" Height="6" Format="number:2">Всего: [SUM(Q.AMOUNT)]</Text>
   <Text Name="Count" Left="120" Width="60" Height="6">строк [COUNT()]</Text></Band>
 </Page>
</Report>)";
} // namespace

// m_dir lives as long as the test object, so exported files stay there across tests.
class tst_ReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void groupedReportToPdf();
    void fontFamilies_data();
    void fontFamilies();
    void spreadsheetHoldsValues();
    void layout_data();
    void layout();
    void badInput_data();
    void badInput();
    void engineTextsAreShipped();

private:
    static QString prepareError(const QByteArray &xml);
    QTemporaryDir m_dir;
};

void tst_ReportEngine::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // Registering the factory under the name used in Class="MemQuery" lets a loaded report create
    // this query. This must happen before any report is prepared.
    ovrep::ReportQuery::registerClass(QStringLiteral("MemQuery"),
                                      [] { return std::make_unique<MemQuery>(); });
    // Builds 120 rows: groups A, B and C with 40 rows each and amount i * 1.5. Each group
    // therefore sums 1.5 * 820 = 1230, and all rows together sum 3690.
    g_rows.clear();
    for (const char *group : {"A", "B", "C"})
        for (int i = 1; i <= 40; ++i)
            g_rows.append({QString::fromLatin1(group),
                           QStringLiteral("Гость %1%2").arg(QLatin1String(group)).arg(i), i * 1.5});
}

void tst_ReportEngine::roundTrip_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("xml") << false;
    QTest::newRow("zlib") << true;
}

void tst_ReportEngine::roundTrip()
{
    QFETCH(bool, compressed);
    const ovrep::ReportDefinition first = ovrep::ReportFile::read(kReport);
    const QByteArray bytes = ovrep::ReportFile::write(first, compressed);
    // isCompressed tells the zlib form from plain XML by the bytes alone.
    QCOMPARE(ovrep::ReportFile::isCompressed(bytes), compressed);
    const ovrep::ReportDefinition second = ovrep::ReportFile::read(bytes);
    // Writing the reread definition must produce the same bytes as writing the first one, so a
    // read and write cycle loses and reorders nothing.
    QCOMPARE(ovrep::ReportFile::write(second), ovrep::ReportFile::write(first));
    QCOMPARE(second.pages.at(0).bands.size(), 6);
    // The leading space in the category name survives the cycle.
    QCOMPARE(second.variables.at(0).category, QStringLiteral(" Hotel_variables"));
    QCOMPARE(second.queries.at(0).params.at(0).expression, QStringLiteral("IdUser * 2"));
}

void tst_ReportEngine::groupedReportToPdf()
{
    ovrep::ReportDocument report;
    report.load(kReport);
    report.prepare();
    // D was computed from IdUser = 7 as 14 before the query opened.
    QCOMPARE(g_lastParams.value(QStringLiteral("D")).toInt(), 14);
    const QString pdf = m_dir.filePath(QStringLiteral("grouped.pdf"));
    report.exportPdf(pdf);
    const QStringList pages = PdfPages(pdf);
    QVERIFY(pages.size() >= 3);
    // The PDF has exactly as many pages as the prepared document.
    QCOMPARE(pages.size(), report.prepared().pages.size());
    // Each footer shows its own number and the final total, for example "Страница 2 из 3" on the
    // second of three pages.
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pages.at(i).contains(QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages.size())),
                 qPrintable(pages.at(i)));
    const QString all = pages.join(u'\n');
    // Sum of 1.5 * (1..40) = 1230 per group.
    for (const char *group : {"A", "B", "C"}) {
        QVERIFY(all.contains(QStringLiteral("Группа %1").arg(QLatin1String(group))));
        // number:2 writes 1230 with a space between thousands and a comma before two decimals: "1
        // 230,00".
        QVERIFY(all.contains(QStringLiteral("Итого %1: 1 230,00").arg(QLatin1String(group))));
        QVERIFY(all.contains(QStringLiteral("Гость ") + QLatin1String(group) + QStringLiteral("40")));
    }
    QVERIFY(all.contains(QStringLiteral("Всего: 3 690,00")));
    // COUNT() in the summary counts all 120 rows.
    QVERIFY(all.contains(QStringLiteral("строк 120")));
    QVERIFY(pages.at(0).contains(QStringLiteral("Продажи")));
    // Every font travels inside the file, so another machine shows the same glyphs.
    const QMap<QString, QString> fonts = PdfFonts(pdf);
    // An empty map would pass the loop below trivially.
    QVERIFY(!fonts.isEmpty());
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) {
        QVERIFY2(it.key().contains(QLatin1String("Liberation")), qPrintable(it.key()));
        QVERIFY2(it.value() == QLatin1String("yes"), qPrintable(it.key()));
    }
}

// Stored Windows families map to the installed metric-compatible ones whatever the machine prefers; a
// family nobody installed falls back to the default with one line in the log.
void tst_ReportEngine::fontFamilies_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("warns");
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans" << false;
    QTest::newRow("any case") << "arial"
                              << "Liberation Sans" << false;
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif" << false;
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono" << false;
    QTest::newRow("Calibri") << "Calibri"
                             << "Carlito" << false;
    QTest::newRow("Cyr name") << "Arial Cyr"
                              << "Liberation Sans" << false;
    QTest::newRow("installed as is") << "Liberation Serif"
                                     << "Liberation Serif" << false;
    QTest::newRow("not installed") << "Nowhere Grotesk"
                                   << "Liberation Sans" << true;
    QTest::newRow("empty") << ""
                           << "Liberation Sans" << true;
}

void tst_ReportEngine::fontFamilies()
{
    QFETCH(QString, stored);
    QFETCH(QString, installed);
    QFETCH(bool, warns);
    // Only the rows with an unknown or empty family expect the warning, which names both the
    // stored family and Liberation Sans.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("report font \"%1\" is not installed; using "
                                                       "\"Liberation Sans\"")
                                            .arg(stored)));
    QCOMPARE(ovrep::ReportFonts::installedFamily(stored), installed);
    QCOMPARE(ovrep::ReportFonts::installedFamily(stored), installed); // logged once
    // QFontInfo reports the family actually resolved, so this checks the font object and not just
    // the name mapping.
    const QFontInfo info(ovrep::ReportFonts::font(stored, 10, false, false));
    QCOMPARE(info.family(), installed);
    // Every family the engine offers must map to one the font database has.
    for (const QString &offered : ovrep::ReportFonts::offered())
        QVERIFY2(QFontDatabase::hasFamily(ovrep::ReportFonts::installedFamily(offered)), qPrintable(offered));
}

void tst_ReportEngine::spreadsheetHoldsValues()
{
    ovrep::ReportDocument report;
    report.load(kReport);
    report.prepare();
    const QString xlsx = m_dir.filePath(QStringLiteral("grouped.xlsx"));
    report.exportXlsx(xlsx);
    const QMap<QString, QString> cells = XlsxCells(xlsx);
    QVERIFY(!cells.isEmpty());
    const QStringList values = cells.values();
    // GroupSum holds only the sum, so it is written as the number 1230, once per group. GroupTotal
    // and Total mix in text and stay formatted strings, as in the PDF.
    QCOMPARE(values.count(QStringLiteral("1230")), 3); // the group sums, as numbers
    QVERIFY(values.contains(QStringLiteral("Гость B17")));
    QVERIFY(values.contains(QStringLiteral("Всего: 3 690,00")));
}

// Band options on the 120 rows: where things land and how many pages there are.
void tst_ReportEngine::layout_data()
{
    QTest::addColumn<QByteArrayList>("edits"); // pairs: what the file says, what it says instead
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("object"); // an object whose placement is checked
    QTest::addColumn<int>("page");       // its last page (1-based)
    QTest::addColumn<double>("height");  // its height there, mm
    // Replacing the opening Page tag is how a row adds the landscape orientation.
    const QByteArray portrait = "<Page Name=\"Page1\">",
                     landscape = "<Page Name=\"Page1\" Orientation=\"Landscape\">";
    // Unedited: 3 pages, and the group name last prints on page 3 at its own 6 mm height.
    QTest::newRow("as written") << QByteArrayList() << 3 << "GroupName" << 3 << 6.0;
    QTest::newRow("landscape fits fewer rows")
        << QByteArrayList{portrait, landscape} << 5 << "GroupName" << 4 << 6.0;
    // Edits apply in order, so this row makes the page landscape and also swaps KeepTogether for
    // StartNewPage on the group header.
    QTest::newRow("every group starts a page")
        << QByteArrayList{portrait, landscape, "KeepTogether=\"1\"", "StartNewPage=\"1\""} << 6 << "GroupName"
        << 5 << 6.0;
    // "Гость A40" wraps onto two lines of Liberation Sans 10 pt in 12 mm.
    QTest::newRow("stretching text grows")
        << QByteArrayList{"<Text Name=\"RowName\" Width=\"100\" Height=\"6\">",
                          "<Text Name=\"RowName\" Width=\"12\" Height=\"6\" Stretch=\"1\">"}
        << 5 << "RowName" << 5 << 9.1;
    // The last page is full: the child moves on to a page of its own.
    QTest::newRow("child band follows its band")
        << QByteArrayList{"<Band Name=\"Summary\" Type=\"ReportSummary\" Height=\"7\">",
                          "<Band Name=\"More\" Type=\"Child\" Height=\"7\"><Text Name=\"ChildText\" "
                          "Width=\"50\" Height=\"5\">после итога</Text></Band>\n  <Band Name=\"Summary\" "
                          "Type=\"ReportSummary\" Height=\"7\" Child=\"More\">"}
        << 4 << "ChildText" << 4 << 5.0;
}

void tst_ReportEngine::layout()
{
    QFETCH(QByteArrayList, edits);
    QFETCH(int, pages);
    QFETCH(QString, object);
    QFETCH(int, page);
    QFETCH(double, height);
    QByteArray xml(kReport);
    // The edits come in pairs, and a lone trailing element is skipped by i + 1 < size. Each
    // original text must be present, so a fixture that no longer matches an edit fails the row
    // instead of testing the unedited report.
    for (int i = 0; i + 1 < edits.size(); i += 2) {
        QVERIFY(xml.contains(edits.at(i)));
        xml.replace(edits.at(i), edits.at(i + 1));
    }
    ovrep::ReportDocument report;
    report.load(xml);
    report.prepare();
    const auto &prepared = report.prepared().pages;
    QCOMPARE(prepared.size(), pages);
    // Both are overwritten on every match and end with the object's last page (1-based) and its
    // height there. A 0 means it never printed.
    int last = 0;
    double found = 0;
    for (int p = 0; p < prepared.size(); ++p)
        for (const ovrep::PreparedObject &o : prepared.at(p).objects)
            if (o.source->name == object) {
                last = p + 1;
                found = o.rect.height();
            }
    QCOMPARE(last, page);
    // A 0.6 mm tolerance absorbs font metrics, such as the 9.1 mm expected for the wrapped
    // RowName.
    QVERIFY2(qAbs(found - height) < 0.6, qPrintable(QString::number(found)));
    // Nothing leaves the printable area.
    for (const ovrep::PreparedPage &p : prepared)
        for (const ovrep::PreparedObject &o : p.objects)
            QVERIFY(o.rect.bottom() <= p.size.height() - 10 + 0.01);
}

// Loads and prepares inside one try block and returns the ReportError message. A clean run returns
// text that matches no expected fragment. Only ReportError is caught, so the refused-query row
// relies on the engine turning MemQuery's std::runtime_error into one.
QString tst_ReportEngine::prepareError(const QByteArray &xml)
{
    try {
        ovrep::ReportDocument report;
        report.load(xml);
        report.prepare();
    } catch (const ovrep::ReportError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

void tst_ReportEngine::badInput_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    const QByteArray good(kReport);
    QTest::newRow("damaged file") << good.left(good.indexOf("<Page"))
                                  << QStringList{"Файл отчета поврежден", "строка 9"};
    QByteArray script = good;
    // Two added newlines shift the script down, and the doubled brace is a syntax error. Only the
    // word for line is expected, not a number.
    script.replace("function label(g)", "\n\nfunction label(g) {{");
    QTest::newRow("script error") << script << QStringList{"Ошибка в сценарии отчета", "Script", "строка"};
    QByteArray field = good;
    field.replace("[Q.NAME]", "[Q.NOPE]");
    QTest::newRow("missing field") << field << QStringList{"RowName", "строка 14", "Нет поля Q.NOPE"};
    QByteArray inner = good;
    inner.replace("[label(Q.GRP)]", "[label(Q.GRP) + Q.MISSING]");
    QTest::newRow("field inside an expression")
        << inner << QStringList{"GroupName", "строка 12", "Q.MISSING"};
    QByteArray refused = good;
    refused.replace("select * from T", "select * from REFUSE");
    QTest::newRow("query refused") << refused
                                   << QStringList{"Ошибка запроса отчета: Q", "строка 5", "REFUSE"};
    QByteArray unknown = good;
    unknown.replace("Class=\"MemQuery\"", "Class=\"Nothing\"");
    // No factory is registered under Nothing.
    QTest::newRow("unknown component")
        << unknown << QStringList{"Неизвестный компонент запроса: Q", "Nothing"};
    QByteArray event = good;
    event.replace("band.Visible = true;", "band.Visible = nothing.x;");
    // The failure happens while MD's OnBeforePrint handler runs, and the message names the band.
    QTest::newRow("event error") << event << QStringList{"Ошибка в сценарии отчета: MD", "nothing"};
}

void tst_ReportEngine::badInput()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    // Every expected fragment must appear, and the whole message is printed on failure.
    const QString message = prepareError(xml);
    for (const QString &part : expected)
        QVERIFY2(message.contains(part), qPrintable(message));
}

void tst_ReportEngine::engineTextsAreShipped()
{
    // A key whose text comes back unchanged counts as missing.
    for (const QString &key : ovrep::ReportTexts::keys())
        QVERIFY2(TextByKey(key) != key, qPrintable(key));
}

QTEST_MAIN(tst_ReportEngine)
#include "tst_reportengine.moc"
