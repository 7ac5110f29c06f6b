// The report manager against a real server: demo reports fetched through the file service, prepared
// with the report queries and exported; the files checked with independent readers; failures shown
// as one clear notice.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/ovQuery.h"
#include "net/OvError.h"
#include "ReportFileCheck.h"
#include "reports/core/TfrxOVComponents.h"
#include "reports/core/TFunctions.h"
#include "reports/core/TovReport.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportTexts.h"
#include "reports/ReportWindows.h"
#include "reports/TfReportMail.h"
#include "reports/TfReportPreview.h"
#include "reports/TfReportVariables.h"
#include "reports/TfrmReportDesigner.h"
#include "reports/TfSelectReport.h"
#include "shell/ovCommonDialogs.h"
#include "TestServer.h"
#include "TestSession.h"
#include "TestSmtpServer.h"
#include "text/TextLoading.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

// Each test gets a fresh report manager from init, but all of them share one server and one
// logged-in desk. Files written to the server's folder, cached copies and booked rows therefore
// persist from one test to the next.
class tst_Reports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void reservationsToPdfAndSpreadsheet();
    void appointmentsOfADay();
    void fetchedOncePerRun();
    void scriptReachesQueryMembers();
    void failures_data();
    void failures();
    void saveSendsBackAndCancelSendsNothing();
    void menuRunAsksPeriodThenShowsFirstPage();
    void selectionWindowListsFilesWithDates();
    void designerStartsFromATemplate();
    void previewExportsKeepsAndMails();
    void everyShippedReportPrepares_data();
    void everyShippedReportPrepares();

private:
    // Points at the server's own copy of a report file, not the manager's local cache, so tests
    // can write broken files or compare bytes the file service kept. For example, "Damaged.fr3"
    // gives dataDir() + "/files/Reports/Damaged.fr3".
    QString serverFile(const QString &name) const
    {
        return m_server.dataDir() + QStringLiteral("/files/Reports/") + name;
    }
    TestServer m_server;
    // The desk that initTestCase logs in; its session, rights, transport and user id feed every
    // manager that init builds.
    std::unique_ptr<TTestDesk> m_desk;
    std::unique_ptr<TovReport> m_report;
    // Every text the manager passed to its Notice callback during the current test, in order;
    // emptied by init.
    QStringList m_notices;
    // The document last handed to ShowPrepared, or null if nothing reached the preview stage;
    // reset by init so a failing run cannot see an earlier test's document.
    ovrep::ReportDocument *m_shown = nullptr;
    // Exported PDF, XLSX, ORP and INI files go here; QTemporaryDir deletes the folder when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_Reports::initTestCase()
{
    // Makes QStandardPaths answer with test locations, so caches and settings written during the
    // run stay apart from a real user's.
    QStandardPaths::setTestModeEnabled(true);
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // Functions and components are installed once, before any report is loaded, because every
    // later test loads and prepares reports.
    TFunctions::Install();
    TfrxOVComponents::RegisterComponents();
    // 120 more bookings of the conference hall make the reservations report run over several pages;
    // the other reports are broken on purpose, each in its own way.
    m_server.setFixture(QStringLiteral(R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 120) DO BEGIN
    INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND)
    VALUES (1000 + :I, 'Гость ' || :I, 6,
            DATEADD(8 + MOD(:I, 10) HOUR TO CAST(CURRENT_DATE + 10 + :I / 10 AS TIMESTAMP)),
            DATEADD(9 + MOD(:I, 10) HOUR TO CAST(CURRENT_DATE + 10 + :I / 10 AS TIMESTAMP)));
    I = I + 1;
  END
END^
SET TERM ; ^
INSERT INTO LISTREPORTS (ID, NAME, FILENAME) VALUES (50, 'Испорченный', 'Damaged.fr3');
-- desk1's role may design reports: the save test writes a report file.
INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION) VALUES (90, 2, 5);
INSERT INTO LISTREPORTS (ID, NAME, FILENAME) VALUES (51, 'Отказ сервера', 'Refused.fr3');
INSERT INTO LISTREPORTS (ID, NAME, FILENAME) VALUES (52, 'Путь наружу', '../escape.fr3');
INSERT INTO LISTREPORTS (ID, NAME, FILENAME) VALUES (53, 'Нет файла', 'Missing.fr3');
INSERT INTO HOTEL_USERALLOWREPORTS (ID, IDUSERGROUP, IDTASK, IDREPORT) VALUES (50, 2, 4, 50);
INSERT INTO HOTEL_USERALLOWREPORTS (ID, IDUSERGROUP, IDTASK, IDREPORT) VALUES (51, 2, 4, 51);
INSERT INTO HOTEL_USERALLOWREPORTS (ID, IDUSERGROUP, IDTASK, IDREPORT) VALUES (52, 2, 4, 52);
INSERT INTO HOTEL_USERALLOWREPORTS (ID, IDUSERGROUP, IDTASK, IDREPORT) VALUES (53, 2, 4, 53);
)"));
    QString error;
    // The Reports folder belongs to the server's data directory, so the server must be running
    // before the broken files below can be written into it.
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QFile damaged(serverFile(QStringLiteral("Damaged.fr3")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Cut off inside the Band element, so the reader fails on the fourth line; the damaged-file
    // case expects "строка 4" in the notice.
    damaged.write("<?xml version=\"1.0\"?>\n<Report>\n <Page>\n  <Band Type=\"MasterData\"");
    damaged.close();
    QFile good(serverFile(QStringLiteral("Resources.fr3")));
    QVERIFY(good.open(QIODevice::ReadOnly));
    QByteArray refused = good.readAll();
    // Only the table name changes, so the file still parses and fails only when the server runs
    // its query. replace() leaves the bytes as they were if that exact phrase is absent, and then
    // the refused case would not fail.
    refused.replace("from HOTEL_RESOURCES r", "from NO_SUCH_TABLE r");
    QFile refusedFile(serverFile(QStringLiteral("Refused.fr3")));
    QVERIFY(refusedFile.open(QIODevice::WriteOnly));
    refusedFile.write(refused);
    refusedFile.close();

    // Logged in as desk1, whose group 2 the fixture granted reports 50-53 and the design right.
    m_desk = LoggedInDesk(m_server, QStringLiteral("desk1"));
}

void tst_Reports::cleanupTestCase()
{
    // The manager was built from the desk's session, so it is destroyed first and never outlives
    // what it refers to.
    m_report.reset();
    m_desk.reset();
}

void tst_Reports::init()
{
    // A new manager per test, so FetchCount and the callbacks below start from nothing.
    m_report = std::make_unique<TovReport>(*m_desk->session);
    InstallReportWindows(*m_report);
    // Hands over the desk's report rights, transport and user id, so ShowReport resolves ids only
    // among the reports this user may run.
    m_report->SetSession(m_desk->hr->UserRightsReports(), &m_desk->hc->Transport(), m_desk->hr->UserID, false,
                         QStringLiteral("demo"));
    m_notices.clear();
    m_shown = nullptr;
    m_report->Notice = [this](const QString &text) { m_notices << text; };
    m_report->ShowPrepared = [this](ovrep::ReportDocument &r) { m_shown = &r; };
    m_report->AskVariables = nullptr; // the report's defaults, unless a test answers the questions
}

void tst_Reports::reservationsToPdfAndSpreadsheet()
{
    m_report->CreateNewfrxReport();
    // Report 1 is the reservations report (see everyShippedReportPrepares_data); with AskVariables
    // null it runs on its defaults.
    m_report->ShowReport(1, true, false);
    // A null m_shown means the run stopped early; the notices then explain why.
    QVERIFY2(m_shown, qPrintable(m_notices.join(u'\n')));
    const QString pdf = m_dir.filePath(QStringLiteral("reserves.pdf"));
    m_shown->exportPdf(pdf);
    const QStringList pages = PdfPages(pdf);
    // The 120 extra hall bookings push the report past two pages.
    QVERIFY(pages.size() >= 3);
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pages.at(i).contains(QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages.size())),
                 qPrintable(pages.at(i)));
    const QString all = pages.join(u'\n');
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString &expected :
         {QStringLiteral("Брони ресурсов"), QStringLiteral("Конференц-зал «Волга»"),
          QStringLiteral("Переговорная №2"), QStringLiteral("ООО «Ромашка»"), QStringLiteral("Гость 119"),
          tomorrow + QStringLiteral(" 14:00"), QStringLiteral("Итого по ресурсу, броней: 122"),
          QStringLiteral("Итого по ресурсу, броней: 2"), QStringLiteral("Всего броней: 124"),
          QStringLiteral("125,0"), QStringLiteral("129,0")})
        QVERIFY2(all.contains(expected), qPrintable(expected));
    // The demo report's fonts travel inside the file (its "Arial" as Liberation Sans).
    const QMap<QString, QString> fonts = PdfFonts(pdf);
    // An empty font map would let the loop below pass without checking anything, so at least one
    // font is required.
    QVERIFY(!fonts.isEmpty());
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
        QVERIFY2(it.value() == QLatin1String("yes") && it.key().contains(QLatin1String("LiberationSans")),
                 qPrintable(it.key()));

    const QString xlsx = m_dir.filePath(QStringLiteral("reserves.xlsx"));
    m_shown->exportXlsx(xlsx);
    const QMap<QString, QString> cells = XlsxCells(xlsx);
    const QStringList values = cells.values();
    // Numbers are compared as the exact stored cell strings, so "125" must be a numeric cell and
    // not the "125,0" text the PDF shows.
    for (const char *expected : {"ООО «Ромашка»", "Гость 119", "Всего броней: 124", "125", "4", "129"})
        QVERIFY2(values.contains(QString::fromUtf8(expected)), expected);
    // Dates are date cells: the day's serial number with a date format, not a text.
    const QMap<QString, QString> formats = XlsxFormats(xlsx);
    // The spreadsheet day serial counts days from 1899-12-30 and adds the time as a fraction of a
    // day. Tomorrow at 14:00 is that day count plus 14/24, so a day 45000 days on gives
    // 45000.5833….
    const double serial = QDate(1899, 12, 30).daysTo(QDate::currentDate().addDays(1)) + 14.0 / 24;
    QString dateCell;
    for (auto it = cells.cbegin(); it != cells.cend() && dateCell.isEmpty(); ++it)
        if (qAbs(it.value().toDouble() - serial) < 1e-6)
            dateCell = it.key();
    QVERIFY2(!dateCell.isEmpty(), "no date cell for tomorrow 14:00");
    QVERIFY2(formats.value(dateCell).contains(QLatin1String("dd.mm.yyyy")),
             qPrintable(formats.value(dateCell)));
    // The same moment must not also appear as a text cell.
    QVERIFY(!values.contains(tomorrow + QStringLiteral(" 14:00")));
}

void tst_Reports::appointmentsOfADay()
{
    m_report->CreateNewfrxReport();
    QVERIFY(m_report->LoadFromfile(QStringLiteral("Appointments.fr3")));
    const QDate day = QDate::currentDate().addDays(1);
    ovrep::ReportDefinition &d = m_report->FfrxReport->definition();
    // The date is given in ISO form as the report's variable, so no question is asked and the
    // report covers that one day.
    d.setVariable(QStringLiteral("ReportDate"), day.toString(Qt::ISODate));
    // The script reaches the query's inner parameters.
    ovrep::ReportObject param;
    param.name = QStringLiteral("ParamText");
    param.rect = QRectF(0, 8, 185, 6);
    param.text = QStringLiteral("Параметр: [Q.Query.ParamByName('DAYSTART').AsString]");
    // The new text object goes into the first band of the first page of the loaded definition
    // before preparing, so it is printed with the rest.
    d.pages[0].bands[0].objects.append(param);
    QVERIFY2(m_report->PrepareReport(), qPrintable(m_notices.join(u'\n')));
    const QString pdf = m_dir.filePath(QStringLiteral("appointments.pdf"));
    m_report->FfrxReport->exportPdf(pdf);
    const QString all = PdfPages(pdf).join(u'\n');
    for (const QString &expected :
         {QStringLiteral("Журнал записи на ") + day.toString(QStringLiteral("dd.MM.yyyy")),
          QStringLiteral("Иванова Анна (массаж)"), QStringLiteral("10:00–10:20"),
          QStringLiteral("Громов А.В., общий массаж"), QStringLiteral("Окно 1"), QStringLiteral("Записей: 2"),
          QStringLiteral("Всего записей: 7"), QStringLiteral("Страница 1 из 1"),
          QStringLiteral("Параметр: %1").arg(day.day())})
        QVERIFY2(all.contains(expected), qPrintable(expected + u'\n' + all));
    QVERIFY(!all.contains(QStringLiteral("Белова"))); // another day
}

void tst_Reports::fetchedOncePerRun()
{
    m_report->CreateNewfrxReport();
    // The second run of the same report must reuse the copy fetched by the first, so the server is
    // asked only once.
    m_report->ShowReport(4, true, false);
    m_report->ShowReport(4, true, false);
    QVERIFY2(m_shown, qPrintable(m_notices.join(u'\n')));
    QCOMPARE(m_report->FetchCount, 1);
    // Id 0 names no report; the manager does nothing and raises no notice.
    m_report->ShowReport(0, true, false); // nothing happens
    QVERIFY(m_notices.isEmpty());
    // The fetched file stays in the manager's local folder under its server name.
    QVERIFY(QFile::exists(m_report->ReportsLocalPath + QStringLiteral("Resources.fr3")));
}

void tst_Reports::scriptReachesQueryMembers()
{
    ovrep::ReportDocument report;
    // The query counts resources above :LOW. The summary band's OnBeforePrint handler sets LOW to
    // 5 through Params, runs the query again, and reads the value back through the inner Query
    // into ran. "&gt;" is the XML escape for ">".
    report.load(R"xml(<Report Name="Members">
 <Datasets><Query Name="Q" Class="TfrxOVQuery"><SQL>select count(*) as N from HOTEL_RESOURCES where ID &gt; :LOW</SQL>
  <Param Name="LOW" DataType="Integer" Expression="0"/></Query></Datasets>
 <Script><![CDATA[var ran = 0;
function again(band) { Q.Params('LOW').AsInteger = 5; Q.ExecSQL(); ran = Q.Query.ParamByName('LOW').AsInteger; }]]></Script>
 <Page Name="Page1">
  <Band Name="MD" Type="MasterData" Height="6" Dataset="Q"><Text Name="N" Width="50" Height="6">[Q.N]</Text></Band>
  <Band Name="Sum" Type="ReportSummary" Height="6" OnBeforePrint="again"><Text Name="R" Width="50" Height="6">выполнено [ran]</Text></Band>
 </Page>
</Report>)xml");
    // A query outside any session has no connection to fall back to.
    QVERIFY_THROWS_EXCEPTION(ovnet::OvError, report.prepare());
    // The manager prepares it in its session.
    QVERIFY2(m_report->PrepareReport(report), qPrintable(m_notices.join(u'\n')));
    // Object 0 is the master band's count, printed with LOW at its expression value 0. Object 1 is
    // the summary text, printed after its handler ran.
    const auto &objects = report.prepared().pages.at(0).objects;
    QCOMPARE(objects.at(0).text, QStringLiteral("7"));
    QCOMPARE(objects.at(1).text, QStringLiteral("выполнено 5")); // the item's new value reached the statement
}

void tst_Reports::failures_data()
{
    // The ids are the fixture's LISTREPORTS rows 50-53, plus 999, which is missing from the user's
    // report rights.
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("damaged file") << qint64(50) << QStringList{"Файл отчета поврежден", "строка 4"};
    QTest::newRow("server refuses the query")
        << qint64(51) << QStringList{"Ошибка запроса отчета: Q, строка 11", "NO_SUCH_TABLE"};
    // A name with "../" is reported as not found, in the same way as a file missing on the server.
    QTest::newRow("path in the file name") << qint64(52) << QStringList{"Файл не найден: ", "../escape.fr3"};
    QTest::newRow("file missing on the server")
        << qint64(53) << QStringList{"Файл не найден: ", "Missing.fr3"};
    QTest::newRow("not among the user's reports")
        << qint64(999) << QStringList{"Не найдено описание отчета (Id = 999)"};
}

void tst_Reports::failures()
{
    QFETCH(qint64, id);
    QFETCH(QStringList, expected);
    m_report->CreateNewfrxReport();
    m_report->ShowReport(id, true, false);
    // No failure may reach the preview stage.
    QVERIFY(!m_shown);
    QVERIFY(!m_notices.isEmpty());
    // All parts must appear in the first notice, so a single notice carries the whole explanation.
    for (const QString &part : expected)
        QVERIFY2(m_notices.first().contains(part), qPrintable(m_notices.join(u'\n')));
    // In every case, including the "../" name, nothing may be written one folder above the local
    // cache.
    QVERIFY(!QFile::exists(
        QFileInfo(m_report->ReportsLocalPath + QStringLiteral("../escape.fr3")).absoluteFilePath()));
}

void tst_Reports::saveSendsBackAndCancelSendsNothing()
{
    ovrep::ReportDocument *report = m_report->CreateNewfrxReport();
    QVERIFY(m_report->LoadFromfile(QStringLiteral("ResourceLoad.fr3")));
    // The server's bytes are captured before any save, so the cancelled save can be compared
    // against them exactly.
    const QByteArray before = [this] {
        QFile f(serverFile(QStringLiteral("ResourceLoad.fr3")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    report->definition().name = QStringLiteral("Загрузка, исправлено");
    bool asked = false;
    // The callback stands in for the save dialog, and an empty path is taken as the user
    // cancelling.
    m_report->AskSavePath = [&asked](ovrep::ReportDocument &) {
        asked = true;
        return QString(); // the user cancels
    };
    // Here a path is asked for; the cancel must make the save return false and send nothing to the
    // server.
    QVERIFY(!m_report->SaveReportEvent(*report, true));
    QVERIFY(asked);
    QFile unchanged(serverFile(QStringLiteral("ResourceLoad.fr3")));
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QCOMPARE(unchanged.readAll(), before);

    // Without the question, the report goes back under its existing name, and the server's file
    // then holds the new report name.
    QVERIFY(m_report->SaveReportEvent(*report, false));
    QFile saved(serverFile(QStringLiteral("ResourceLoad.fr3")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("Загрузка, исправлено"));
    // The cache holds the new version: loading again fetches nothing.
    const int fetched = m_report->FetchCount;
    QVERIFY(m_report->LoadFromfile(QStringLiteral("ResourceLoad.fr3")));
    QCOMPARE(m_report->FetchCount, fetched);
    QCOMPARE(m_report->FfrxReport->definition().name, QStringLiteral("Загрузка, исправлено"));
}

// From the main menu: the period is asked first (cancel prepares nothing), then the preview opens over
// the main window, inside the screen, with its first page drawn and only the chosen period in it.
void tst_Reports::menuRunAsksPeriodThenShowsFirstPage()
{
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    host.resize(700, 500);
    host.move(40, 30);
    host.show();
    // Dialogs and the preview are hosted by this widget; the preview is later found among its
    // children.
    SetDialogHostWindow(&host);
    // Installed again now that a host window is set.
    InstallReportWindows(*m_report);
    const QDate from = QDate::currentDate().addDays(10), to = from.addDays(1);
    // ShowReport blocks inside the variables dialog's event loop, so the answer is queued with a
    // zero-delay timer and runs once that loop spins. A failed QVERIFY inside the lambda only
    // leaves the lambda, but the failure is still recorded.
    const auto answer = [](bool ok, QDate first, QDate last) {
        QTimer::singleShot(0, [=] {
            auto *dialog = qobject_cast<TfReportVariables *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *dateFrom = dialog->findChild<QDateEdit *>(QStringLiteral("DateFrom"));
            auto *dateTo = dialog->findChild<QDateEdit *>(QStringLiteral("DateTo"));
            QVERIFY(dateFrom && dateTo);
            // What it offers before the user answers: today and 30 days on.
            QCOMPARE(dateFrom->date(), QDate::currentDate());
            QCOMPARE(dateTo->date(), QDate::currentDate().addDays(30));
            dateFrom->setDate(first);
            dateTo->setDate(last);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    // The cancel is queued before ShowReport opens the dialog.
    answer(false, from, to);
    m_report->CreateNewfrxReport();
    m_report->ShowReport(1, true, false);
    QVERIFY(!host.findChild<TfReportPreview *>());
    // A cancelled question must leave the document unprepared, not merely unshown.
    QVERIFY(m_report->FfrxReport->prepared().pages.isEmpty());

    answer(true, from, to);
    m_report->CreateNewfrxReport();
    m_report->ShowReport(1, true, false);
    QVERIFY2(m_notices.isEmpty(), qPrintable(m_notices.join(u'\n')));
    auto *preview = host.findChild<TfReportPreview *>();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const QRect free = preview->screen()->availableGeometry();
    // The whole frame, title bar included, must lie within the screen's available area.
    QVERIFY2(free.contains(preview->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(preview->x())
                                                                     .arg(preview->y())
                                                                     .arg(preview->width())
                                                                     .arg(preview->height())));
    QVERIFY((preview->geometry().center() - host.geometry().center()).manhattanLength() < 40 ||
            preview->width() > host.width()); // centred on the host unless the screen's edge stops it
    auto *image = preview->findChild<QLabel *>(QStringLiteral("PageImage"));
    // The first page must already be drawn into the image, not left for a later paint.
    QVERIFY(image && !image->pixmap().isNull());
    QCOMPARE(preview->PageIndex(), 0);
    const QString pdf = m_dir.filePath(QStringLiteral("period.pdf"));
    m_report->FfrxReport->exportPdf(pdf);
    const QString all = PdfPages(pdf).join(u'\n');
    const QString fmt = QStringLiteral("dd.MM.yyyy");
    QVERIFY2(all.contains(QStringLiteral("с %1 по %2").arg(from.toString(fmt), to.toString(fmt))),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Всего броней: 20")), qPrintable(all)); // 10 a day, 2 days
    preview->close();
    // The host is cleared so that later tests do not parent dialogs to this destroyed stack
    // widget.
    SetDialogHostWindow(nullptr);
}

// The designer's open window: the server's files with when each changed; a double-click takes one; the
// send button closes with 6 even when its file dialog is cancelled (the path then empty).
void tst_Reports::selectionWindowListsFilesWithDates()
{
    // The listing is read through the manager from the server; each entry's date must match the
    // file's modification time on the server's disk to within a second.
    const QList<TServerFile> files = m_report->ListServerFilesDated(QStringLiteral("Reports/*.fr3"));
    QStringList names;
    for (const TServerFile &f : files) {
        names << f.name;
        const QDateTime onDisk = QFileInfo(serverFile(f.name)).lastModified();
        QVERIFY2(f.changed.isValid() && qAbs(f.changed.secsTo(onDisk)) <= 1, qPrintable(f.name));
    }
    QVERIFY2(names.contains(QStringLiteral("Resources.fr3")), qPrintable(names.join(u',')));
    TfSelectReport window(files);
    // One row per listed file, in two columns; the second column, the date, must be filled in.
    QCOMPARE(window.Grid()->topLevelItemCount(), files.size());
    QCOMPARE(window.Grid()->columnCount(), 2);
    QVERIFY(!window.Grid()->topLevelItem(0)->text(1).isEmpty());
    // exec() below blocks, so the double-click is queued to run inside its loop.
    QTimer::singleShot(0, [&window] {
        QTreeWidgetItem *row =
            window.Grid()->findItems(QStringLiteral("Resources.fr3"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        window.Grid()->setCurrentItem(row);
        emit window.Grid()->itemDoubleClicked(row, 0);
    });
    QCOMPARE(window.exec(), int(TfSelectReport::mrListed));
    QCOMPARE(window.Chosen(), QStringLiteral("Resources.fr3"));

    TfSelectReport again(files);
    QTimer::singleShot(0, [&again] {
        // The button opens its own modal file dialog and does not return until it closes, so this
        // inner timer must be armed before click(). It then rejects whatever modal widget is
        // active 50 ms later.
        QTimer::singleShot(50, [] { // the file dialog the button opens: cancelled
            if (QWidget *dialog = QApplication::activeModalWidget())
                QMetaObject::invokeMethod(dialog, "reject");
        });
        again.findChild<QPushButton *>(QStringLiteral("btSendFileToServer"))->click();
    });
    QCOMPARE(again.exec(), int(TfSelectReport::mrLocalFile));
    QVERIFY(again.Chosen().isEmpty());
}

// "Новый из шаблона": the server's templates offered, the chosen one loaded as a new, unnamed report.
void tst_Reports::designerStartsFromATemplate()
{
    ovrep::ReportDocument *report = m_report->CreateNewfrxReport();
    TfrmReportDesigner designer(*report);
    ConnectDesigner(designer, *m_report);
    QStringList offered;
    // The callback replaces the template chooser: it records the names offered and picks
    // Resources.fr3.
    designer.AskTemplate = [&offered](const QStringList &names) {
        offered = names;
        return QStringLiteral("Resources.fr3");
    };
    designer.findChild<QAction *>(QStringLiteral("repdnewfromtemplate"))->trigger();
    QVERIFY(offered.contains(QStringLiteral("Resources.fr3")));
    QCOMPARE(report->definition().name, QStringLiteral("Список ресурсов"));
    // The template's contents are loaded without its file name, so the result counts as a new
    // report.
    QVERIFY(report->FileName.isEmpty());
    QVERIFY(!designer.HasUnsavedChanges());
    // A template the server lacks must leave the current report as it was and produce a notice
    // naming the file.
    designer.AskTemplate = [](const QStringList &) { return QStringLiteral("Missing.fr3"); };
    designer.findChild<QAction *>(QStringLiteral("repdnewfromtemplate"))->trigger();
    QCOMPARE(report->definition().name, QStringLiteral("Список ресурсов")); // kept
    QVERIFY2(!m_notices.isEmpty() && m_notices.last().contains(QStringLiteral("Missing.fr3")),
             qPrintable(m_notices.join(u'\n')));
}

// The preview's Export menu has every format; Save keeps the pages in a file that Open shows again; E-mail
// sends the PDF to a mail server, and a wrong password asks again with everything typed kept.
void tst_Reports::previewExportsKeepsAndMails()
{
    m_report->CreateNewfrxReport();
    // Report 4 is the resource list.
    QVERIFY(m_report->LoadReportById(4));
    QVERIFY(m_report->PrepareReport());
    TfReportPreview preview(*m_report->FfrxReport);
    preview.Init();
    preview.resize(900, 600);
    preview.show();
    QStringList menu;
    for (const QAction *a : preview.ExportPopup->actions())
        menu << a->objectName();
    // One menu action per export filter, so no format lacks an entry.
    QCOMPARE(menu.size(), ovrep::ReportExport::filters().size());
    QVERIFY(menu.contains(QStringLiteral("Export_ods")) && menu.contains(QStringLiteral("Export_tiff")));

    // Flattens the texts of every object on every prepared page, in order, so two preparations can
    // be compared as a whole.
    const auto texts = [&preview] {
        QStringList all;
        for (const auto &p : preview.frxReport1.prepared().pages)
            for (const auto &o : p.objects)
                all << o.text;
        return all;
    };
    const QStringList before = texts();
    const QString orp = m_dir.filePath(QStringLiteral("kept.orp"));
    QVERIFY(preview.ExportTo(orp));
    m_report->FfrxReport->prepare(); // anything else in between
    // The reopened file must bring back exactly the saved pages, even though the report was
    // prepared again in the meantime.
    QVERIFY(preview.OpenPrepared(orp));
    QCOMPARE(texts(), before);
    QCOMPARE(preview.PageCount(), int(preview.frxReport1.prepared().pages.size()));

    TestSmtpServer::Options options;
    options.login = QStringLiteral("desk@hotel.test");
    options.password = QStringLiteral("right-pw");
    // Authentication is required, and only the right password is accepted.
    options.requireAuth = true;
    TestSmtpServer smtp(options);
    QVERIFY(smtp.start());
    int attempts = 0;
    QStringList boxes;
    QTimer poll;
    poll.setInterval(20);
    // How many dialogs appear, and in what order, depends on the mail server's answer, so a 20 ms
    // poll handles whatever modal widget is active instead of a fixed chain of timers. A message
    // box is recorded and closed; the mail dialog is filled in full the first time with the wrong
    // password, and only the password is corrected the second time.
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            boxes << box->text();
            box->accept();
        } else if (auto *dialog = qobject_cast<TfReportMail *>(w)) {
            const auto edit = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QLatin1String(name));
            };
            if (++attempts == 1) {
                edit("To")->setText(QStringLiteral("manager@hotel.test"));
                edit("Host")->setText(QStringLiteral("127.0.0.1"));
                // The mail dialog's first spin box is taken as the port field.
                dialog->findChildren<QSpinBox *>().first()->setValue(smtp.port());
                edit("Sender")->setText(QStringLiteral("desk@hotel.test"));
                edit("Login")->setText(QStringLiteral("desk@hotel.test"));
                edit("Password")->setText(QStringLiteral("wrong-pw"));
            } else {
                QCOMPARE(edit("To")->text(), QStringLiteral("manager@hotel.test")); // kept as typed
                edit("Password")->setText(QStringLiteral("right-pw"));
            }
            dialog->accept();
        }
    });
    poll.start();
    const QString ini = m_dir.filePath(QStringLiteral("mail.ini"));
    // EmailReport runs its dialogs' event loops, and the poll acts inside them.
    QVERIFY(preview.EmailReport(ini));
    poll.stop();
    // One rejected login followed by one successful retry gives exactly two dialogs and one error
    // box.
    QCOMPARE(attempts, 2);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(QStringLiteral("Неверное имя пользователя или пароль")),
             qPrintable(boxes.first()));
    QCOMPARE(smtp.received().size(), 1);
    QVERIFY(smtp.received().first().data.contains("application/pdf"));
    QFile kept(ini);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray settings = kept.readAll();
    // The settings file keeps the host and login, but neither password is written to it.
    QVERIFY(settings.contains("HOST=127.0.0.1") && settings.contains("LOGIN=desk@hotel.test"));
    QVERIFY(!settings.contains("right-pw") && !settings.contains("wrong-pw"));
}

void tst_Reports::everyShippedReportPrepares_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("1") << qint64(1) << QStringLiteral("Брони ресурсов");
    QTest::newRow("2") << qint64(2) << QStringLiteral("Загрузка ресурсов по дням");
    QTest::newRow("3") << qint64(3) << QStringLiteral("Журнал записи на");
    QTest::newRow("4") << qint64(4) << QStringLiteral("Список ресурсов");
}

// Every report the demo ships, prepared by the desk's own manager (the batch command has its own test).
void tst_Reports::everyShippedReportPrepares()
{
    QFETCH(qint64, id);
    QFETCH(QString, title);
    m_report->CreateNewfrxReport();
    QVERIFY(m_report->LoadReportById(id));
    QVERIFY2(m_report->PrepareReport(), qPrintable(m_notices.join(u'\n')));
    QStringList texts;
    // value(0) gives an empty page when nothing was prepared, so a missing first page fails the
    // title check with a message instead of reading past the end.
    for (const auto &o : m_report->FfrxReport->prepared().pages.value(0).objects)
        texts << o.text;
    QVERIFY2(texts.join(u'\n').contains(title), qPrintable(texts.join(u'\n')));
}

// Expands to the main function that runs every private slot of tst_Reports in declaration order.
QTEST_MAIN(tst_Reports)
#include "tst_reports.moc"
