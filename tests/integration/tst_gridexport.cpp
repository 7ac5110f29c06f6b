// Any grid written out: a 1,000-row list with every column kind exported to XLSX and CSV and read back
// by Python's zipfile/xml and csv, against a direct query of the server; the clipboard's text and HTML
// of a row; a stopped export and an unwritable folder leave no file.

#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "grid/TovColumn.h"
#include "grid/TovGridExport.h"
#include "grid/TovGridModel.h"
#include "net/OvDecimal.h"
#include "net/WireClient.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <csignal>
#include <QClipboard>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

namespace
{
// The GROUPS names include ';' and double quotes, which CSV output must quote. The recursive CTE
// inserts rows 1 to 1000. QTY = MOD(I,17) - 8 gives values from -8 to 8, ACTIVE alternates 0 and
// 1, and IDGROUP is 1 + MOD(I,2): for I = 42 that is 1, "Номера". NOTE feeds the hidden column.
const char kFixture[] =
    "CREATE TABLE EXPORT_GROUPS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n"
    "CREATE TABLE EXPORT_ROWS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), QTY INTEGER,"
    " PRICE NUMERIC(12,2), DATEDAY DATE, STAMP TIMESTAMP, ACTIVE SMALLINT, IDGROUP INTEGER, NOTE "
    "VARCHAR(40));\n"
    "INSERT INTO EXPORT_GROUPS VALUES (1, 'Номера');\n"
    "INSERT INTO EXPORT_GROUPS VALUES (2, 'Залы; и \"переговорные\"');\n"
    "INSERT INTO EXPORT_ROWS (ID, NAME, QTY, PRICE, DATEDAY, STAMP, ACTIVE, IDGROUP, NOTE)"
    " WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 1000)"
    " SELECT I, 'Строка ' || I, MOD(I, 17) - 8, I * 10.25, DATEADD(I DAY TO DATE '2026-01-01'),"
    " DATEADD(I MINUTE TO TIMESTAMP '2026-01-01 08:00:00'), MOD(I, 2), 1 + MOD(I, 2), 'скрыто' FROM N;\n";

// The same column order the grid's fields use. ORDER BY ID makes direct row i the row with ID i +
// 1.
const char kSelect[] =
    "SELECT ID, NAME, QTY, PRICE, DATEDAY, STAMP, ACTIVE, IDGROUP, NOTE FROM EXPORT_ROWS ORDER BY ID";

// The rows as a reader of our own making never sees them: Python's zipfile and XML parser, or its csv.
QJsonArray readBack(const char *format, const QString &path)
{
    // Uses /usr/bin/python3 when present, otherwise python3 from PATH. The script prints a JSON
    // object whose "rows" hold the header row and the data rows.
    QProcess p;
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                              : QStringLiteral("python3"),
            {QStringLiteral(ORVANTA_TEST_READERS "/export_rows.py"), QLatin1String(format), path});
    // On a timeout or a nonzero exit the stderr is logged. The output then usually lacks "rows",
    // so an empty array comes back and the size checks fail.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput())
        .object()
        .value(QStringLiteral("rows"))
        .toArray();
}
} // namespace

class tst_GridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void xlsxAndCsvAsShown();
    void clipboardKeepsColumns();
    void stoppedOrUnwritableLeavesNoFile_data();
    void stoppedOrUnwritableLeavesNoFile();
    void failedExportKeepsTheOlderFile_data();
    void failedExportKeepsTheOlderFile();

private:
    TestServer m_server;
    std::unique_ptr<TTestDesk> m_desk;
    std::unique_ptr<TovDBGrid> m_grid;
    TovQuery *m_query = nullptr;
    // Every export in these tests writes below this folder, which QTemporaryDir removes at the
    // end.
    QTemporaryDir m_dir;
};

void tst_GridExport::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    InstallToolkitTranslation(); // the desk's Russian locale: ";" and a decimal comma in CSV
    m_server.setFixture(QString::fromUtf8(kFixture));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = LoggedInDesk(m_server, QStringLiteral("admin"), QStringLiteral("admin"));
    m_grid = std::make_unique<TovDBGrid>();
    // The query is set up and opened once, in initTestCase, and every test reads the same 1000
    // rows.
    m_query = CreateQuery(*m_desk->session, m_grid.get());
    m_query->SetSQLText(QString::fromLatin1(kSelect));
    // Index 0 is an empty name. QStringList::value() also gives an empty string for any index out
    // of range, so an unknown group shows as blank.
    const QStringList groups = {QString(), QStringLiteral("Номера"),
                                QStringLiteral("Залы; и \"переговорные\"")};
    // Returns the new column, so the calls below can set more on it in the same statement.
    const auto add = [this](const char *field, const QString &caption) {
        TovColumn *c = m_grid->CreateColumn();
        c->SetFieldName(QLatin1String(field));
        c->SetCaption(caption);
        return c;
    };
    add("ID", QStringLiteral("Номер"));
    add("NAME", QStringLiteral("Наименование"));
    add("QTY", QStringLiteral("Количество"));
    add("PRICE", QStringLiteral("Цена"));
    add("DATEDAY", QStringLiteral("День"));
    add("STAMP", QStringLiteral("Время"));
    add("ACTIVE", QStringLiteral("Активна"))->SetIsCheckBox(true);
    // The export has to use this display text, so the spreadsheet gets the group's name and not
    // its number.
    add("IDGROUP", QStringLiteral("Группа"))->OnGetDisplayText = [groups](const QVariant &v) {
        return groups.value(v.toInt());
    };
    // A hidden column must be left out of the export and the clipboard, which is why both show
    // eight columns, not nine.
    add("NOTE", QStringLiteral("Скрытая"))->SetVisible(false);
    m_grid->SetDataSource(m_query);
    m_grid->resize(1000, 500);
    m_grid->show();
    m_query->Open();
    // The user dragged "Цена" to the left of "Количество": the export follows what is shown.
    QHeaderView *header = m_grid->View()->horizontalHeader();
    // Moves PRICE (logical 3) to the visual place of QTY (logical 2). The shown order becomes ID,
    // NAME, PRICE, QTY, and the exports must follow it.
    header->moveSection(header->visualIndex(3), header->visualIndex(2));
}

// Values, types and order equal to a direct query: numbers as numbers, dates as dates, the check box
// as TRUE/FALSE, the look-up as its name; the hidden column left out; captions in the header row.
void tst_GridExport::xlsxAndCsvAsShown()
{
    const QString xlsx = m_dir.filePath(QStringLiteral("list.xlsx")),
                  csv = m_dir.filePath(QStringLiteral("list.csv"));
    // The two calls differ only in the extension, and the files are read back as XLSX and CSV
    // respectively.
    QVERIFY(m_grid->ExportWithDialog(xlsx));
    QVERIFY(m_grid->ExportWithDialog(csv));
    const QStringList groups = {QString(), QStringLiteral("Номера"),
                                QStringLiteral("Залы; и \"переговорные\"")};
    auto client = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    // The reference rows come straight from the server through a separate client, not through the
    // grid.
    const ovnet::WireDataset direct = client->open(QString::fromLatin1(kSelect), {});
    QCOMPARE(direct.rows.size(), 1000);
    const QJsonArray sheet = readBack("xlsx", xlsx), text = readBack("csv", csv);
    const QJsonArray captions{QStringLiteral("Номер"),   QStringLiteral("Наименование"),
                              QStringLiteral("Цена"),    QStringLiteral("Количество"),
                              QStringLiteral("День"),    QStringLiteral("Время"),
                              QStringLiteral("Активна"), QStringLiteral("Группа")};
    // 1001 = one header row of captions + 1000 data rows.
    QCOMPARE(sheet.size(), 1001);
    QCOMPARE(text.size(), 1001);
    QCOMPARE(sheet.at(0).toArray(), captions);
    QCOMPARE(text.at(0).toArray(), captions);
    for (int i = 0; i < 1000; ++i) {
        const QVariantList &r = direct.rows.at(i);
        // PRICE arrives as OvDecimal. In XLSX it must be a real number, so it is compared as a
        // double.
        const double price = r.at(3).value<ovnet::OvDecimal>().toDouble();
        // The entries follow the shown column order: price before quantity. Numbers are doubles,
        // matching how JSON numbers are read back, the check box is a JSON bool, and the group is
        // its name.
        const QJsonArray typed{r.at(0).toDouble(),
                               r.at(1).toString(),
                               price,
                               r.at(2).toDouble(),
                               r.at(4).toDate().toString(Qt::ISODate),
                               r.at(5).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                               r.at(6).toInt() != 0,
                               groups.value(r.at(7).toInt())};
        // On a mismatch the message prints the read-back row and the expected row side by side.
        QVERIFY2(
            sheet.at(i + 1).toArray() == typed,
            qPrintable(QJsonDocument(QJsonArray{sheet.at(i + 1), typed}).toJson(QJsonDocument::Compact)));
        // CSV as a Russian spreadsheet reads it: ";" between fields, a decimal comma.
        const QJsonArray shown{r.at(0).toString(),
                               r.at(1).toString(),
                               r.at(3).value<ovnet::OvDecimal>().toString().replace(u'.', u','),
                               r.at(2).toString(),
                               r.at(4).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                               r.at(5).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                               r.at(6).toInt() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                               groups.value(r.at(7).toInt())};
        QVERIFY2(text.at(i + 1).toArray() == shown,
                 qPrintable(QJsonDocument(QJsonArray{text.at(i + 1), shown}).toJson(QJsonDocument::Compact)));
    }
}

// The focused row to the clipboard: tab-separated text and an HTML table, columns as shown.
void tst_GridExport::clipboardKeepsColumns()
{
    m_grid->View()->setCurrentIndex(m_grid->GridModel()->index(41, 0));
    m_grid->View()->selectRow(41);
    // Row 41 counts from 0, so it holds ID 42. Its IDGROUP is 1 + MOD(42,2) = 1, which shows as
    // "Номера".
    m_grid->CopySelection();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    const QStringList fields = mime->text().trimmed().split(u'\t');
    // Eight fields: the hidden NOTE column is not copied.
    QCOMPARE(fields.size(), 8);
    QCOMPARE(fields.at(0), QStringLiteral("42"));
    QCOMPARE(fields.at(1), QStringLiteral("Строка 42"));
    QCOMPARE(fields.at(7), QStringLiteral("Номера"));
    QVERIFY(mime->html().contains(QStringLiteral("<td>Строка 42</td>")));
}

void tst_GridExport::stoppedOrUnwritableLeavesNoFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how");
    // Two formats times three ways of failing gives six rows.
    for (const char *format : {"xlsx", "csv"})
        for (const char *how : {"stopped", "full disk", "folder without write rights"})
            QTest::addRow("%s, %s", format, how) << QString::fromLatin1(format) << QString::fromLatin1(how);
}

void tst_GridExport::stoppedOrUnwritableLeavesNoFile()
{
    QFETCH(QString, format);
    QFETCH(QString, how);
    const bool stop = how == QLatin1String("stopped"), full = how == QLatin1String("full disk");
    // Root ignores the folder's missing write right, so that case cannot fail and is skipped.
    if (how.startsWith(QLatin1String("folder")) && ::geteuid() == 0)
        QSKIP("root writes into any folder");
    const QString folder = m_dir.filePath(QStringLiteral("out-%1-%2").arg(format, how));
    QVERIFY(QDir().mkpath(folder));
    // Only the third case takes away the write right. The other two keep a writable folder.
    if (!stop && !full)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // A full disk as a file-size limit of 4 KB: writes past it fail instead of killing the process.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (full) {
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process. The previous limit is kept in before so it can be restored.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 4 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    const QString path = folder + QStringLiteral("/list.") + format;
    QString error;
    // The progress callback's arguments are ignored. Returning false on every call stops the
    // export at its first check.
    const bool ok = TovGridExport::Export(*m_grid, path, &error, {}, [stop](int, int) { return !stop; });
    // The limit and the folder rights are restored before any QVERIFY. A failing check returns
    // early, and without this step the limit would stay in force and the temporary folder could
    // not be removed.
    setrlimit(RLIMIT_FSIZE, &before);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    QCOMPARE(error.isEmpty(), stop); // a stop is no error; a refusal says why
    // Hidden files are counted as well, so a leftover temporary file also fails the check.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void tst_GridExport::failedExportKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("csv") << "csv";
}

// An export that fails on a full disk over last week's file: that file is still there, whole.
void tst_GridExport::failedExportKeepsTheOlderFile()
{
    QFETCH(QString, format);
    const QString folder = m_dir.filePath(QStringLiteral("older-") + format);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/list.") + format;
    QFile older(path);
    QVERIFY(older.open(QIODevice::WriteOnly));
    // The older file is 9 bytes, written before the limit is lowered, so it is well under 4 KB.
    older.write("last week");
    older.close();
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    // No progress callback is given here, so only the size limit stops the export.
    const bool ok = TovGridExport::Export(*m_grid, path, &error);
    setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    // Only the original name is listed, so no temporary or partial file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("list.") + format});
    QVERIFY(older.open(QIODevice::ReadOnly));
    // The older file is reopened and must still hold exactly its earlier 9 bytes.
    QCOMPARE(older.readAll(), QByteArray("last week"));
}

QTEST_MAIN(tst_GridExport)
#include "tst_gridexport.moc"
