// The batch report command as an administrator runs it: the real binary against a real TLS server. It
// trusts what the desk trusts (the [CERTIFICATES] of its settings) or the fingerprint it is given, and
// shows the fingerprint it saw when it refuses; a plain-TCP server is reached with TLS=0.

#include "net/OvDecimal.h"
#include "net/ServerTrust.h"
#include "ReportFileCheck.h"
#include "TestServer.h"
#include "TestSmtpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Runs the batch report binary as a child process against test servers started in this process,
// and checks its exit codes, its merged output and the files it writes. run, runLocal and the mail
// test all build argument lists and pass them to runArgs, which sets the passwords in the
// environment and returns the exit code and output as a TRun. m_server is started once in
// initTestCase, and every later test uses its port and certificate fingerprint, so it must come
// first. Files go into the shared m_dir; settings and threePages write helper inputs there. The
// results are read back by outside tools (PDF and XLSX readers, Python scripts, zbarimg, openssl)
// and compared with direct queries through the test server's client.
class tst_ReportCli : public QObject
{
    Q_OBJECT

private slots:
    // Starts the shared TLS server; if it fails, every test that follows has nothing to connect
    // to.
    void initTestCase();
    void trust_data();
    void trust();
    void plainServerWithTlsOff();
    void everyDemoReport_data();
    void everyDemoReport();
    void localReportSeesTheSession();
    void exportsReadBack_data();
    void exportsReadBack();
    void unknownExtension();
    // Needs threePages and the shared server only to write the prepared file; opening it again
    // passes no server arguments.
    void preparedFileOpensAgain();
    void damagedPreparedFile_data();
    void damagedPreparedFile();
    void mailFromTheBatch_data();
    // Uses objects.fr3 from the readers directory, the same file that barcodeThatCannotBe edits.
    void objectsOfTheEngine();
    void barcodeThatCannotBe_data();
    void barcodeThatCannotBe();
    // QtTest runs slots in declaration order, so the mail test runs last; its _data function is
    // found by name, so where it is declared makes no difference.
    void mailFromTheBatch();

private:
    // The result of one run of the binary: its exit code and its standard output and error merged
    // into one text.
    struct TRun {
        int code = -1;
        QString out;
    };
    // The default id 4 is the report titled "Список ресурсов", which trust looks for in the PDF it
    // gets.
    TRun run(quint16 port, const QStringList &extra, const QString &output, qint64 id = 4);
    // Static because it uses no member; a non-empty smtpPassword is also put in the child's
    // environment.
    static TRun runArgs(const QStringList &args, const QString &smtpPassword = QString());
    // Writes the given ini text to a new numbered file in m_dir and returns its path for
    // --settings.
    QString settings(const QString &lines);
    // Returns the path of a report file whose single query yields 120 rows, enough for three
    // pages.
    QString threePages();
    // Like run, but with --local and a report file instead of --id, always passing the server
    // fingerprint.
    TRun runLocal(const QString &report, const QString &output, const QStringList &extra = {});

    // Shared by all tests; plainServerWithTlsOff and mailFromTheBatch start their own servers
    // alongside it.
    TestServer m_server;
    // Holds every generated file; QTemporaryDir removes it along with its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void tst_ReportCli::initTestCase()
{
    QString error;
    // start fills error on failure, so the reason appears in the failure message.
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

tst_ReportCli::TRun tst_ReportCli::run(quint16 port, const QStringList &extra, const QString &output,
                                       qint64 id)
{
    // Extra arguments go after the fixed ones, so a test adds options such as --fingerprint or
    // --settings without repeating the connection arguments.
    return runArgs(QStringList{QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("-u"), QStringLiteral("desk1"), QStringLiteral("--id"),
                               QString::number(id), QStringLiteral("-o"), output} +
                   extra);
}

// desk1's password comes the way the README recommends, from the environment.
tst_ReportCli::TRun tst_ReportCli::runArgs(const QStringList &args, const QString &smtpPassword)
{
    QProcess p;
    // Starts from the system environment so the child still gets PATH and the other inherited
    // variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only when given, so runs without mail carry no SMTP password.
    if (!smtpPassword.isEmpty())
        env.insert(QStringLiteral("ORVANTA_SMTP_PASSWORD"), smtpPassword);
    // desk1's password travels in the environment, never on the command line, and so never shows
    // in the process arguments.
    env.insert(QStringLiteral("ORVANTA_PASSWORD"), QStringLiteral("desk1"));
    // The offscreen platform lets the binary render PDFs and pictures without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // Merged, so one search of TRun.out finds a message whichever stream the binary wrote it to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The path to the binary is a macro set at compile time.
    p.start(QStringLiteral(ORVANTA_REPORT_BINARY), args);
    // A run that hangs is killed after 60 seconds so the test returns instead of blocking.
    if (!p.waitForFinished(60000))
        p.kill();
    // Read only after the process has finished, so out holds all of its output.
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString tst_ReportCli::settings(const QString &lines)
{
    // The counter is shared by all calls for the whole run, so each call gets its own file:
    // settings1.ini, then settings2.ini, and so on.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("settings%1.ini").arg(++n));
    QFile f(path);
    // If the file cannot be opened, the path is still returned, with no file behind it.
    if (f.open(QIODevice::WriteOnly))
        f.write(lines.toUtf8());
    return path;
}

void tst_ReportCli::trust_data()
{
    // how picks the arguments trust passes; reached is whether the report must be produced.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reached");
    QTest::newRow("no trust: refused, fingerprint shown") << "none" << false;
    QTest::newRow("--fingerprint as read aloud") << "fingerprint" << true;
    QTest::newRow("--fingerprint of another server") << "wrong" << false;
    QTest::newRow("the desk's trusted servers") << "settings" << true;
    QTest::newRow("a damaged fingerprint") << "damaged" << false;
}

// One row per way of trusting the server; reaching it is judged by the exit code, the output file
// and the report title.
void tst_ReportCli::trust()
{
    QFETCH(QString, how);
    QFETCH(bool, reached);
    // The raw fingerprint bytes of the shared server's certificate.
    const QByteArray real = m_server.fingerprint();
    QVERIFY(!real.isEmpty());
    QByteArray other = real;
    // XOR with 0x55 changes the first byte and keeps the length, giving a well-formed fingerprint
    // that matches no server here.
    other[0] = char(other[0] ^ 0x55);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    QStringList extra;
    // fingerprint passes the real value in its readable form, wrong passes the altered one,
    // damaged passes a value too short to be a fingerprint, and settings writes a [CERTIFICATES]
    // entry keyed by host:port with the real value.
    if (how == QLatin1String("fingerprint"))
        extra << QStringLiteral("--fingerprint") << ovnet::ServerTrust::readable(real);
    else if (how == QLatin1String("wrong"))
        extra << QStringLiteral("--fingerprint") << ovnet::ServerTrust::toText(other);
    else if (how == QLatin1String("damaged"))
        extra << QStringLiteral("--fingerprint") << QStringLiteral("12AB");
    else if (how == QLatin1String("settings"))
        extra << QStringLiteral("--settings")
              << settings(
                     QStringLiteral("[CERTIFICATES]\n%1=%2\n").arg(server, ovnet::ServerTrust::toText(real)));
    // The output is named after the row, so no row finds a file left by another.
    const QString pdf = m_dir.filePath(how + QStringLiteral(".pdf"));
    const TRun r = run(m_server.port(), extra, pdf);
    // Exit code 0 and the presence of the PDF must both match reached; a refused run writes no
    // file.
    QCOMPARE(r.code == 0, reached);
    QCOMPARE(QFile::exists(pdf), reached);
    if (reached) {
        QVERIFY2(PdfPages(pdf).join(u'\n').contains(QStringLiteral("Список ресурсов")), qPrintable(r.out));
        return;
    }
    // A damaged fingerprint is expected to end with exit code 2, and its output is not searched
    // for a fingerprint.
    if (how == QLatin1String("damaged")) {
        QCOMPARE(r.code, 2);
        return;
    }
    // Refused, with the fingerprint the server showed for the person to compare.
    QVERIFY2(r.out.contains(ovnet::ServerTrust::toText(real)), qPrintable(r.out));
}

void tst_ReportCli::plainServerWithTlsOff()
{
    // A second server of the test's own with TLS switched off; it stops when it goes out of scope
    // at the end of the test.
    TestServer plain;
    plain.setSetting(QStringLiteral("tls"), false);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    const QString pdf = m_dir.filePath(QStringLiteral("plain.pdf"));
    const TRun r =
        run(plain.port(), {QStringLiteral("--settings"), settings(QStringLiteral("[HOST]\nTLS=0\n"))}, pdf);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    QVERIFY(QFile::exists(pdf));
}

// Every report the demo ships runs to both formats; what it wrote is read back.
void tst_ReportCli::everyDemoReport_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title");
    const QList<QPair<qint64, QString>> reports = {{1, QStringLiteral("Брони ресурсов")},
                                                   {2, QStringLiteral("Загрузка ресурсов по дням")},
                                                   {3, QStringLiteral("Журнал записи на")},
                                                   {4, QStringLiteral("Список ресурсов")}};
    // Four reports times two formats give eight rows, named "1 pdf", "1 xlsx" and so on up to "4
    // xlsx".
    for (const auto &[id, title] : reports)
        for (const char *format : {"pdf", "xlsx"})
            QTest::addRow("%lld %s", id, format) << id << QString::fromLatin1(format) << title;
}

void tst_ReportCli::everyDemoReport()
{
    QFETCH(qint64, id);
    QFETCH(QString, format);
    QFETCH(QString, title);
    // For example report3.xlsx; the extension picks the export format.
    const QString path = m_dir.filePath(QStringLiteral("report%1.%2").arg(id).arg(format));
    const TRun r =
        run(m_server.port(),
            {QStringLiteral("--fingerprint"), ovnet::ServerTrust::toText(m_server.fingerprint())}, path, id);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    const QString text =
        format == QLatin1String("pdf") ? PdfPages(path).join(u'\n') : XlsxCells(path).values().join(u'\n');
    // Only the first 500 characters are printed on failure, to keep the message short.
    QVERIFY2(text.contains(title), qPrintable(text.left(500)));
}

// A report file of the user's own computer declares no variables: the session's are given to it all the same.
void tst_ReportCli::localReportSeesTheSession()
{
    const QString local = m_dir.filePath(QStringLiteral("own.fr3"));
    QFile f(local);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A report with no dataset and one text object that joins three session variables with "|".
    f.write(R"(<?xml version="1.0" encoding="utf-8"?>
<Report Version="1" Name="Свой">
 <Page Name="Page1">
  <Band Name="T" Type="ReportTitle" Height="8">
   <Text Name="S" Width="180" Height="6">[IdUser]|[NAMEDatabase]|[IsTestDatabase]</Text>
  </Band>
 </Page>
</Report>)");
    f.close();
    const QString pdf = m_dir.filePath(QStringLiteral("own.pdf"));
    // --local names a file on this computer in place of --id; the server is still needed for the
    // session.
    const TRun r = runArgs({QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(m_server.port()),
                            QStringLiteral("-u"), QStringLiteral("desk1"), QStringLiteral("--local"), local,
                            QStringLiteral("-o"), pdf, QStringLiteral("--fingerprint"),
                            ovnet::ServerTrust::toText(m_server.fingerprint())});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    const QString text = PdfPages(pdf).join(u'\n');
    // The expected text gives IdUser, NAMEDatabase and IsTestDatabase in that order, showing that
    // each was filled from the session.
    QVERIFY2(text.contains(QStringLiteral("2|Orvanta: демонстрационная база|false")), qPrintable(text));
}

tst_ReportCli::TRun tst_ReportCli::runLocal(const QString &report, const QString &output,
                                            const QStringList &extra)
{
    // The same connection arguments as run, with --local instead of --id, and the fingerprint
    // always added so trust never fails.
    return runArgs(QStringList{QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(m_server.port()),
                               QStringLiteral("-u"), QStringLiteral("desk1"), QStringLiteral("--local"),
                               report, QStringLiteral("-o"), output, QStringLiteral("--fingerprint"),
                               ovnet::ServerTrust::toText(m_server.fingerprint())} +
                   extra);
}

// 120 rows of a number, a name, a date and a sum: three A4 pages, each with its header.
static const char kThreeSql[] =
    "WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 120) "
    "SELECT I, 'Строка ' || I AS NAME, DATEADD(I DAY TO DATE '2026-01-01') AS D, "
    "CAST(I * 1.25 AS NUMERIC(12,2)) AS SUMMA FROM N ORDER BY I";

QString tst_ReportCli::threePages()
{
    const QString path = m_dir.filePath(QStringLiteral("three.fr3"));
    QFile f(path);
    // Written only when missing, so later calls return the same file. The SQL is HTML-escaped
    // because it sits inside an XML element: the "<" in "I < 120" becomes "&lt;".
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<Report Version="1" Name="Три страницы">
 <Datasets>
  <Query Name="Q" Class="TfrxOVQuery" Database="OVDatabase1"><SQL>%1</SQL></Query>
 </Datasets>
 <Page Name="Page1">
  <Band Name="H" Type="PageHeader" Height="8">
   <Text Name="T" Width="120" Height="6" Bold="1">Три страницы</Text>
  </Band>
  <Band Name="M" Type="MasterData" Height="6" Dataset="Q">
   <Text Name="A" Width="15" Height="6" HAlign="Right">[Q.I]</Text>
   <Text Name="B" Left="20" Width="60" Height="6">[Q.NAME]</Text>
   <Text Name="C" Left="85" Width="30" Height="6">[Q.D]</Text>
   <Text Name="E" Left="120" Width="30" Height="6" HAlign="Right" Format="number:2">[Q.SUMMA]</Text>
  </Band>
 </Page>
</Report>)")
                    .arg(QString::fromUtf8(kThreeSql).toHtmlEscaped())
                    .toUtf8());
    // The path is returned even if the file could not be written.
    return path;
}

void tst_ReportCli::exportsReadBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("pages"); // as the reader counts them; -1: the format has no pages
    // Eleven formats, each run through the same three-page report.
    for (const char *f : {"pdf", "xlsx", "ods", "odt", "csv", "html", "txt", "rtf", "png", "jpg", "tiff"}) {
        const QByteArray name(f);
        // Seven formats expect 3 pages; xlsx, ods, csv and rtf get -1, and their page count is not
        // checked.
        const bool paged = name == "pdf" || name == "odt" || name == "html" || name == "txt" ||
                           name == "png" || name == "jpg" || name == "tiff";
        // The format name is used as the row name too.
        QTest::newRow(f) << QString::fromLatin1(f) << (paged ? 3 : -1);
    }
}

// Each export of the three pages, read back by a reader of its own (pdftotext, Python's csv, zipfile,
// XML and HTML parsers, unrtf, PIL): the rows equal what a direct query of the server returns.
void tst_ReportCli::exportsReadBack()
{
    QFETCH(QString, format);
    QFETCH(int, pages);
    const QString path = m_dir.filePath(QStringLiteral("three.") + format);
    // The report runs through the shared server; threePages reuses its file from earlier calls.
    const TRun r = runLocal(threePages(), path);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    QProcess reader;
    // /usr/bin/python3 is used when it exists; otherwise python3 is looked up on PATH.
    reader.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                   : QStringLiteral("python3"),
                 {QStringLiteral(ORVANTA_TEST_READERS "/export_rows.py"), format, path});
    // The reader's standard error is printed on failure, so a parsing error in the script can be
    // seen.
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    // The reader prints one JSON object; the test reads its pages, sizes and rows keys.
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Only formats with pages have their count checked.
    if (pages > 0)
        QCOMPARE(read.value(QStringLiteral("pages")).toInt(), pages);
    const QJsonArray sizes = read.value(QStringLiteral("sizes")).toArray();
    // 210 mm at 150 dpi is 210/25.4*150 = 1240.2, so 1240 pixels wide, and 297 mm gives 1753.9, so
    // 1753 high. The type name is JPEG for jpg and the upper-cased extension, such as PNG or TIFF,
    // for the others.
    for (const QJsonValue &size : sizes) // A4 at 150 dpi, one picture a file
        QCOMPARE(size.toArray().toVariantList(),
                 (QVariantList{1240, 1753, 1,
                               format == QLatin1String("jpg") ? QStringLiteral("JPEG") : format.toUpper()}));
    // Picture formats have no rows to read back, so the test ends once their sizes match.
    if (!sizes.isEmpty())
        return;

    // Runs the same SQL directly as desk1, giving the rows the export must reproduce.
    auto client = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const ovnet::WireDataset direct = client->open(QString::fromUtf8(kThreeSql), {});
    QCOMPARE(direct.rows.size(), 120);
    // These three formats keep typed cells, so numbers and ISO dates are compared; the others are
    // compared as the text shown on the page.
    const bool typed =
        format == QLatin1String("xlsx") || format == QLatin1String("ods") || format == QLatin1String("odt");
    QJsonArray expected;
    for (const QVariantList &row : direct.rows) {
        // The decimal sum goes to double; for row 3 that is 3 * 1.25 = 3.75.
        const double amount = row.at(3).value<ovnet::OvDecimal>().toDouble();
        // Shown with two decimals and a comma, so 3.75 becomes "3,75".
        const QString sum = QString::number(amount, 'f', 2).replace(u'.', u',');
        // A date shown on the page as day, month and year separated by dots.
        const QString shown = row.at(2).toDate().toString(QStringLiteral("dd.MM.yyyy"));
        QJsonArray cells = typed ? QJsonArray{row.at(0).toDouble(), row.at(1).toString(),
                                              row.at(2).toDate().toString(Qt::ISODate), amount}
                                 : QJsonArray{row.at(0).toString(), row.at(1).toString(), shown, sum};
        // One joined string replaces the four cells, for example "3 Строка 3" followed by the date
        // and "3,75", joined by spaces.
        if (format == QLatin1String("rtf")) // the reader gives a row as one text
            cells =
                QJsonArray{QStringList{row.at(0).toString(), row.at(1).toString(), shown, sum}.join(u' ')};
        expected.append(cells);
    }
    QJsonArray data;
    int headers = 0;
    // A one-cell row holding the title is a page header and is counted; empty rows are dropped;
    // every other row is data.
    for (const QJsonValue &row : read.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray cells = row.toArray();
        if (cells.size() == 1 && cells.at(0).toString() == QStringLiteral("Три страницы"))
            ++headers;
        else if (!cells.isEmpty())
            data.append(cells);
    }
    QCOMPARE(headers, 3); // the page header of each page
    // Equal counts show that no row was lost or repeated where the pages break.
    QCOMPARE(data.size(), expected.size());
    // Compared row by row, and on a mismatch both rows are printed side by side as compact JSON.
    for (qsizetype i = 0; i < data.size(); ++i)
        QVERIFY2(
            data.at(i) == expected.at(i),
            qPrintable(QJsonDocument(QJsonArray{data.at(i), expected.at(i)}).toJson(QJsonDocument::Compact)));
}

// A format nobody knows: said plainly, exit code 1, no file.
void tst_ReportCli::unknownExtension()
{
    // The extension matches no export format.
    const QString path = m_dir.filePath(QStringLiteral("three.docz"));
    const TRun r = runLocal(threePages(), path);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("Неизвестный формат")), qPrintable(r.out));
    // A rejected format leaves no empty or partial file behind.
    QVERIFY(!QFile::exists(path));
}

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saved prepared, opened again without a server: the same pages, to the byte in a text export.
void tst_ReportCli::preparedFileOpensAgain()
{
    // The .orp extension makes the binary save the prepared pages instead of exporting them.
    const QString orp = m_dir.filePath(QStringLiteral("kept.orp"));
    const QString direct = m_dir.filePath(QStringLiteral("direct.csv"));
    QVERIFY(runLocal(threePages(), orp).code == 0);
    // The same report exported straight to CSV, to compare against the reopened one.
    QVERIFY(runLocal(threePages(), direct).code == 0);
    const QString again = m_dir.filePath(QStringLiteral("again.csv"));
    // --open is given no server, user or fingerprint, so the prepared file alone must be enough.
    const TRun r = runArgs({QStringLiteral("--open"), orp, QStringLiteral("-o"), again});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    // Byte equality shows that reopening changes neither the values nor their layout.
    QCOMPARE(readAll(again), readAll(direct));
    const QString pdf = m_dir.filePath(QStringLiteral("again.pdf"));
    QVERIFY(runArgs({QStringLiteral("--open"), orp, QStringLiteral("-o"), pdf}).code == 0);
    // Three pages again, so the page breaks are kept in the prepared file.
    QCOMPARE(PdfPages(pdf).size(), 3);
}

void tst_ReportCli::damagedPreparedFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // Four kinds of damage share one message; a newer format and a missing file each have their
    // own.
    const QString damaged = QStringLiteral("поврежден");
    QTest::newRow("a byte changed") << "flip" << damaged;
    QTest::newRow("cut short") << "cut" << damaged;
    QTest::newRow("a report file, not a prepared one") << "fr3" << damaged;
    QTest::newRow("empty") << "empty" << damaged;
    QTest::newRow("a newer format") << "newer" << QStringLiteral("более новой версией");
    QTest::newRow("no such file") << "missing" << QStringLiteral("Не удалось открыть файл");
}

// Each refused with its message and exit code 1; nothing written.
void tst_ReportCli::damagedPreparedFile()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString good = m_dir.filePath(QStringLiteral("good.orp"));
    // good.orp is made by the first row and reused by the rows after it.
    if (!QFile::exists(good))
        QVERIFY(runLocal(threePages(), good).code == 0);
    QByteArray bytes = readAll(good);
    // flip XORs the middle byte with 0x20; cut drops the last third; fr3 puts report XML in place
    // of a prepared file; empty leaves no bytes; newer adds one to byte 5. missing changes
    // nothing, because its file is never written.
    if (damage == QLatin1String("flip"))
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
    else if (damage == QLatin1String("cut"))
        bytes.chop(bytes.size() / 3);
    else if (damage == QLatin1String("fr3"))
        bytes = readAll(threePages());
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("newer"))
        bytes[5] = char(bytes.at(5) + 1); // the format's version, after the magic
    const QString path = m_dir.filePath(damage + QStringLiteral(".orp"));
    QFile f(path);
    // For missing, nothing is written, so missing.orp does not exist when the binary opens it.
    if (damage != QLatin1String("missing")) {
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
    }
    const QString pdf = m_dir.filePath(damage + QStringLiteral("-out.pdf"));
    const TRun r = runArgs({QStringLiteral("--open"), path, QStringLiteral("-o"), pdf});
    // Each kind of damage must end with exit code 1 and its own message.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(message), qPrintable(r.out));
    // The PDF must not exist, so a refused file leaves no partial output.
    QVERIFY(!QFile::exists(pdf));
}

void tst_ReportCli::mailFromTheBatch_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("reachable");
    // When message is empty the letter must be sent; otherwise message must appear in the output.
    QTest::addColumn<QString>("message"); // empty: sent
    QTest::newRow("sent over STARTTLS") << "mailpw" << true << QString();
    QTest::newRow("a wrong password")
        << "wrong" << true << QStringLiteral("Неверное имя пользователя или пароль");
    // The right password, but sent to a port where no server listens.
    QTest::newRow("no mail server there") << "mailpw" << false << QStringLiteral("отказал в соединении");
}

// The report mailed as PDF to a mail server of the test's own: the letter carries the report; a wrong
// password and an unreachable server are each said plainly, with exit code 1 and the password nowhere.
void tst_ReportCli::mailFromTheBatch()
{
    QFETCH(QString, password);
    QFETCH(bool, reachable);
    QFETCH(QString, message);
    TestSmtpServer::Options options;
    // STARTTLS is offered, so the letter can only arrive encrypted by upgrading the plain
    // connection.
    options.offerStartTls = true;
    options.certificateFile = m_dir.filePath(QStringLiteral("smtp.pem"));
    options.keyFile = m_dir.filePath(QStringLiteral("smtp.key"));
    // The self-signed certificate and key are made once with openssl and reused by the later rows.
    if (!QFile::exists(options.certificateFile)) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-keyout"), options.keyFile, QStringLiteral("-out"),
                       options.certificateFile});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    }
    options.login = QStringLiteral("reports@hotel.test");
    options.password = QStringLiteral("mailpw");
    // Authentication is required, so a wrong password must fail before any letter is accepted.
    options.requireAuth = true;
    TestSmtpServer smtp(options);
    QVERIFY(smtp.start());
    quint16 port = smtp.port();
    if (!reachable) { // a port nobody listens on
        // closed is destroyed at the end of this block, which frees its port again, so connecting
        // to that port is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    // The fingerprint of the generated certificate, pinned in [MAIL] so the self-signed
    // certificate can be checked.
    const QByteArray fingerprint =
        ovnet::ServerTrust::fingerprint(QSslCertificate::fromPath(options.certificateFile).value(0));
    // TIMEOUT=5 is the mail timeout the binary reads from the settings.
    const QString ini = settings(QStringLiteral("[MAIL]\nHOST=127.0.0.1\nPORT=%1\nSENDER=reports@hotel.test\n"
                                                "LOGIN=reports@hotel.test\nTIMEOUT=5\nFINGERPRINT=%2\n")
                                     .arg(port)
                                     .arg(ovnet::ServerTrust::toText(fingerprint)));
    // The SMTP password goes only into the environment; the settings file and arguments name only
    // the login.
    const TRun sent = runArgs(
        {QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(m_server.port()), QStringLiteral("-u"),
         QStringLiteral("desk1"), QStringLiteral("--local"), threePages(), QStringLiteral("--fingerprint"),
         ovnet::ServerTrust::toText(m_server.fingerprint()), QStringLiteral("--settings"), ini,
         QStringLiteral("--mail-to"), QStringLiteral("manager@hotel.test"), QStringLiteral("--mail-subject"),
         QStringLiteral("Отчёт за день")},
        password);
    // Checked for every row, so neither a failure nor a success may print the password.
    QVERIFY(!sent.out.contains(password));
    if (!message.isEmpty()) {
        QCOMPARE(sent.code, 1);
        QVERIFY2(sent.out.contains(message), qPrintable(sent.out));
        // A failed run must leave the test server with no letter.
        QVERIFY(smtp.received().isEmpty());
        return;
    }
    QVERIFY2(sent.code == 0, qPrintable(sent.out));
    QCOMPARE(smtp.received().size(), 1);
    const TestSmtpServer::Received letter = smtp.received().first();
    // encrypted confirms that the letter went over the upgraded STARTTLS connection.
    QVERIFY(letter.encrypted);
    QCOMPARE(letter.to, QStringList{QStringLiteral("manager@hotel.test")});
    // The attachment, as Python's mail parser finds it, is a PDF of the three pages.
    const QString eml = m_dir.filePath(QStringLiteral("letter.eml"));
    QFile f(eml);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(letter.data);
    f.close();
    const QString pdf = m_dir.filePath(QStringLiteral("attached.pdf"));
    QProcess python;
    // The script prints the subject and writes the first attachment's decoded content to the PDF
    // path.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import email,email.policy,sys\n"
                      "m=email.message_from_binary_file(open(sys.argv[1],'rb'),policy=email.policy.default)\n"
                      "print(m['subject'])\n"
                      "a=next(m.iter_attachments())\n"
                      "open(sys.argv[2],'wb').write(a.get_content())\n"),
                  eml, pdf});
    QVERIFY(python.waitForFinished(60000) && python.exitCode() == 0);
    // The subject comes back as sent, so its Cyrillic text survives the mail headers.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("Отчёт за день"));
    QCOMPARE(PdfPages(pdf).size(), 3);
}

// Barcodes read back by a barcode reader (zbarimg), the cross-tab's sums equal to the database's own
// GROUP BY, the rich text in the PDF's text, the picture from a blob field and the check boxes on the page.
void tst_ReportCli::objectsOfTheEngine()
{
    // The report file lives in the readers directory, whose path is a macro set at compile time.
    const QString report = QStringLiteral(ORVANTA_TEST_READERS "/objects.fr3");
    const QString png = m_dir.filePath(QStringLiteral("objects.png"));
    TRun r = runLocal(report, png);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    // The same page again from a prepared file: barcodes, chart points and the picture kept.
    const QString orp = m_dir.filePath(QStringLiteral("objects.orp"));
    const QString again = m_dir.filePath(QStringLiteral("objects-again.png"));
    // Saved as prepared, then opened without a server, to show the objects survive that round
    // trip.
    QVERIFY(runLocal(report, orp).code == 0);
    QVERIFY(runArgs({QStringLiteral("--open"), orp, QStringLiteral("-o"), again}).code == 0);
    for (const QString &picture : {png, again}) {
        QProcess zbar;
        // -q leaves only decoded lines on standard output, one per code, as type:value.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--nodbus"), picture});
        QVERIFY(zbar.waitForFinished(60000));
        QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Sorted, so the order of the codes on the page does not matter.
        codes.sort();
        QCOMPARE(codes,
                 (QStringList{QStringLiteral("CODE-128:ROOM-101"), QStringLiteral("EAN-13:4601234567893"),
                              QStringLiteral("QR-Code:Бронь 42")}));
    }
    // The picture rendered from the prepared file must equal the direct one byte for byte.
    QCOMPARE(readAll(again), readAll(png));

    const QString csv = m_dir.filePath(QStringLiteral("objects.csv"));
    QVERIFY(runLocal(report, csv).code == 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The byte order mark is removed and lines are split on CRLF, so the first line compares as
    // plain text.
    const QStringList lines = QString::fromUtf8(f.readAll())
                                  .remove(QChar(0xFEFF))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    auto client = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const ovnet::WireDataset sums = client->open(
        QStringLiteral("WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N "
                       "WHERE I < 12) "
                       "SELECT 'Ресурс ' || MOD(I, 3), 'День ' || MOD(I, 4), SUM(I) FROM N GROUP BY 1, 2"),
        {});
    QCOMPARE(lines.first(), QStringLiteral(";День 0;День 1;День 2;День 3;Итого"));
    for (const QVariantList &row : sums.rows) {
        const QStringList cells = lines.at(row.at(0).toString().right(1).toInt() + 1).split(u';');
        QCOMPARE(cells.at(0), row.at(0).toString());
        QCOMPARE(cells.at(row.at(1).toString().right(1).toInt() + 1), row.at(2).toString());
    }
    // The day totals are 4+8+12=24, 1+5+9=15, 2+6+10=18 and 3+7+11=21; their sum 78 equals
    // 1+2+...+12.
    QCOMPARE(lines.last(), QStringLiteral("Итого;24;15;18;21;78"));

    const QString pdf = m_dir.filePath(QStringLiteral("objects.pdf"));
    QVERIFY(runLocal(report, pdf).code == 0);
    // Text from a rich-text object must appear as plain text in the PDF.
    QVERIFY(PdfPages(pdf).join(u'\n').contains(QStringLiteral("Жирный и курсив")));
    // Pixels at 150 dpi (10 mm margins): the blob's red square, a tick in the first box only.
    QProcess pixels;
    // px turns millimetres into pixels at 150 dpi, so px(150) is 885 and px(52) is 307. dark(x)
    // counts pixels whose RGB sum is below 300 in a 3 mm square from x+1 to x+4 mm across and 43
    // to 46 mm down.
    pixels.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB')\n"
                        "px=lambda mm: int(mm/25.4*150)\n"
                        "print(im.getpixel((px(150), px(52))))\n"
                        "dark=lambda x: sum(1 for i in range(px(x+1),px(x+4)) for j in range(px(43),px(46)) "
                        "if sum(im.getpixel((i,j)))<300)\n"
                        "print(dark(10), dark(20))\n"),
         png});
    QVERIFY(pixels.waitForFinished(60000) && pixels.exitCode() == 0);
    const QStringList seen = QString::fromUtf8(pixels.readAllStandardOutput()).split(u'\n');
    // The pixel's colour as PIL prints an RGB tuple.
    QCOMPARE(seen.at(0), QStringLiteral("(200, 30, 30)"));
    const QStringList ticks = seen.at(1).split(u' ');
    // More than 10 dark pixels in the first box and none in the second.
    QVERIFY2(ticks.at(0).toInt() > 10 && ticks.at(1).toInt() == 0, qPrintable(seen.at(1)));
}

void tst_ReportCli::barcodeThatCannotBe_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The > and < around each value tie the match to the whole text of an element, and the
    // replacement keeps them.
    QTest::newRow("a letter in EAN-13") << ">460123456789<"
                                        << ">46012345678X<";
    QTest::newRow("a wrong EAN-13 check digit") << ">460123456789<"
                                                << ">4601234567890<";
    QTest::newRow("Cyrillic in Code 128") << ">ROOM-101<"
                                          << ">Номер 101<";
}

// Said with the object, its line and the value, exit code 1, nothing written.
void tst_ReportCli::barcodeThatCannotBe()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFile good(QStringLiteral(ORVANTA_TEST_READERS "/objects.fr3"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QString bad = m_dir.filePath(QStringLiteral("badcode.fr3"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The report is copied with the one value replaced, so only that barcode is invalid.
    f.write(QString::fromUtf8(good.readAll()).replace(from, to).toUtf8());
    f.close();
    const QString pdf = m_dir.filePath(QStringLiteral("badcode.pdf"));
    const TRun r = runLocal(bad, pdf);
    QCOMPARE(r.code, 1);
    // to.mid strips the delimiters, so ">Номер 101<" is searched for as "Номер 101".
    QVERIFY2(r.out.contains(QStringLiteral("нельзя закодировать штрихкодом")) &&
                 r.out.contains(to.mid(1, to.size() - 2)),
             qPrintable(r.out));
    // A barcode that cannot be encoded stops the run before any PDF is written.
    QVERIFY(!QFile::exists(pdf));
}

// Creates the application object and runs the private slots in declaration order.
QTEST_MAIN(tst_ReportCli)
#include "tst_reportcli.moc"
