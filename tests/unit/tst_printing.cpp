// Printing without a server: a grouped grid printed to PDF as shown, the mail PDF's file names and
// messages, and the report preview's toolbar, zoom box, paging, find and cancel.

#include "../integration/ReportFileCheck.h"
#include "dataaccess/ovMemTable.h"
#include "grid/ovDbGrid.h"
#include "reports/core/TMailPDF.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportFile.h"
#include "reports/engine/ReportTexts.h"
#include "reports/TfDxPrintForm.h"
#include "reports/TfReportPreview.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolBar>
#include <QtTest>

using ovnet::FieldType;

namespace
{
// One page per report page, each with a numbered title; no data set needed.
QByteArray linesReport(int pages)
{
    // Builds the XML as UTF-8 bytes; page p gets names P, B and T suffixed with p, and a title
    // Лист followed by the 1-based page number, the text previewPagingAndFind searches for.
    QByteArray xml = R"(<Report Name="Строки">)";
    for (int p = 0; p < pages; ++p)
        xml += QStringLiteral(R"(<Page Name="P%1"><Band Name="B%1" Type="ReportTitle" Height="20">)"
                              R"(<Text Name="T%1" Width="100" Height="6">Лист %2</Text></Band></Page>)")
                   .arg(p)
                   .arg(p + 1)
                   .toUtf8();
    return xml + "</Report>";
}
} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groupedGridToPdf();
    void mailFileNames_data();
    void mailFileNames();
    void mailResultTexts();
    void previewToolbarAndZoom_data();
    void previewToolbarAndZoom();
    void previewPagingAndFind();
    void handOverTaggedObjects();
    void reportsOwnPreviewOptions();
};

void tst_Printing::initTestCase()
{
    // Test mode sends QStandardPaths to test locations, so the cache folder checked in
    // mailResultTexts is not the user's; the data folder comes from the data directory macro.
    QStandardPaths::setTestModeEnabled(true);
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
}

void tst_Printing::groupedGridToPdf()
{
    TovMemTable t;
    t.CreateTable({{QStringLiteral("CITY"), FieldType::Text, 40, 0, {}, {}},
                   {QStringLiteral("NAME"), FieldType::Text, 40, 0, {}, {}},
                   {QStringLiteral("N"), FieldType::Integer, 8, 0, {}, {}},
                   {QStringLiteral("SECRET"), FieldType::Text, 40, 0, {}, {}}});
    const QList<std::tuple<const char *, const char *, int>> rows{
        {"Казань", "Гостиница «Волга»", 3}, {"Самара", "Отель Жигули", 5}, {"Казань", "Дом у реки", 4}};
    for (const auto &[city, name, n] : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("CITY")).SetAsString(QString::fromUtf8(city));
        t.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(name));
        t.FieldByName(QStringLiteral("N")).SetAsInteger(n);
        // SECRET is filled in every row, so its absence from the PDF shows that the hidden column
        // is left out, not just empty.
        t.FieldByName(QStringLiteral("SECRET")).SetAsString(QStringLiteral("скрыто"));
        t.Post();
    }
    TovDBGrid grid;
    for (const char *f : {"CITY", "NAME", "N", "SECRET"}) {
        TovColumn *c = grid.CreateColumn();
        c->SetFieldName(QLatin1String(f));
        c->SetCaption(QStringLiteral("Столбец ") + QLatin1String(f));
    }
    grid.SetDataSource(&t);
    // Column 3 is SECRET, now hidden; column 2 is N, moved to the front; column 0 is CITY, which
    // becomes the group.
    grid.Columns(3)->SetVisible(false);
    grid.Columns(2)->SetBandColumnIndex(0); // shown first
    grid.Columns(0)->SetGroupIndex(0);

    TfDxPrintForm form;
    // The dot in the caption is dropped, and the filter text follows after a space.
    form.ConsumeGridProperties(&grid, QStringLiteral("Список.гостиниц"), QStringLiteral("фильтр"));
    QCOMPARE(form.PreviewCaption(), QStringLiteral("Списокгостиниц фильтр"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QVERIFY(form.ExportPdf(pdf));
    // The page texts are joined with newlines and then split into non-empty lines for the line
    // checks.
    const QString text = PdfPages(pdf).join(u'\n');
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(text.contains(QStringLiteral("Списокгостиниц")), qPrintable(text));
    // Returns the first line containing s with its whitespace simplified, or an empty string if no
    // line does.
    const auto lineWith = [&](const QString &s) {
        for (const QString &l : lines)
            if (l.contains(s))
                return l.simplified();
        return QString();
    };
    const QString header = lineWith(QStringLiteral("Столбец NAME"));
    // The trailing space in Столбец N keeps it from matching inside Столбец NAME, and N's header
    // must come first.
    QVERIFY2(header.indexOf(QStringLiteral("Столбец N ")) < header.indexOf(QStringLiteral("Столбец NAME")),
             qPrintable(header));
    QVERIFY(!text.contains(QStringLiteral("Столбец SECRET")));
    QVERIFY(!text.contains(QStringLiteral("скрыто")));
    QVERIFY2(text.contains(QStringLiteral("Гостиница «Волга»")), qPrintable(text));
    QVERIFY2(!lineWith(QStringLiteral("Казань (2)")).isEmpty(), qPrintable(text)); // the group row
    // The group footer sums the numbers of its group: 3 + 4 for Kazan, 5 for Samara.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n\\s*7\\s*\\n"))), qPrintable(text));
    // Дом у реки was added after the Самара row, yet it prints before that row because it sits
    // inside the Казань group.
    QVERIFY(text.indexOf(QStringLiteral("Дом у реки")) < text.indexOf(QStringLiteral("Самара")));
}

void tst_Printing::mailFileNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sendMailFileName");
    QTest::addColumn<QString>("expected");
    const QString f = QStringLiteral("/home/u/.cache/orvanta/mailpdf/");
    // The leading Просмотр: is dropped from the caption, and the blank and the dot in Акт 1.2
    // become underscores.
    QTest::newRow("caption") << f << "Просмотр: Акт 1.2"
                             << "" << f + "Акт_1_2.pdf";
    // Blanks in the folder itself are left alone; only the file name is rewritten.
    QTest::newRow("folder with blanks kept") << "/tmp/my mail/"
                                             << "Просмотр: Акт 1.2"
                                             << ""
                                             << "/tmp/my mail/Акт_1_2.pdf";
    // A given file name wins over the caption: its bare name is taken even from a backslash path,
    // blanks are kept, and the extension becomes .pdf.
    QTest::newRow("bare name, blanks kept") << f << "x"
                                            << "C:\\Docs\\Счет на оплату.xls" << f + "Счет на оплату.pdf";
    QTest::newRow("unix path") << f << "x"
                               << "/etc/cron.d/job" << f + "job.pdf";
    QTest::newRow("no extension") << f << "x"
                                  << "отчет" << f + "отчет.pdf";
    // The blank and the four dots turn into five underscores, and the slashes are removed.
    QTest::newRow("separators removed") << f << "Брони ../../etc/passwd"
                                        << "" << f + "Брони_____etcpasswd.pdf";
    QTest::newRow("backslashes removed") << f << "a\\b\\c"
                                         << "" << f + "abc.pdf";
    // A name made only of dots is dropped in favour of the caption.
    QTest::newRow("dots only name: caption") << f << "Итоги"
                                             << ".." << f + "Итоги.pdf";
    // When the caption leaves nothing, the name is the given time as day, month and year, an
    // underscore, then hours, minutes and seconds.
    QTest::newRow("nothing left: the time") << f << "Просмотр: ..."
                                            << "" << f + "13122026_101500.pdf";
}

void tst_Printing::mailFileNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, caption);
    QFETCH(QString, sendMailFileName);
    QFETCH(QString, expected);
    // The time is passed in, so the fallback name is fixed.
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 15, 0));
    QCOMPARE(TMailPDF::FileName(folder, caption, sendMailFileName, now), expected);
}

void tst_Printing::mailResultTexts()
{
    // Sent yields no message; code 1 means the user cancelled, 11 names the missing file, and an
    // unknown code such as 99 gets a general error text.
    QCOMPARE(TMailPDF::ResultText(TMailPDF::Sent, QStringLiteral("a.pdf")), QString());
    QCOMPARE(TMailPDF::ResultText(1, QString()), QStringLiteral("Отправка письма отменена пользователем"));
    QCOMPARE(TMailPDF::ResultText(11, QStringLiteral("a.pdf")), QStringLiteral("Файл a.pdf не найден"));
    QCOMPARE(TMailPDF::ResultText(99, QString()),
             QStringLiteral("Неизвестная ошибка при отправке сообщения"));
    // The text for a missing mail program includes the full path it was given.
    QVERIFY(TMailPDF::ResultText(TMailPDF::NoMailProgram, QStringLiteral("/x/a.pdf"))
                .contains(QStringLiteral("/x/a.pdf")));
    // The mail folder lies under the cache location, which test mode redirects.
    QVERIFY(TMailPDF::Folder().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
}

void tst_Printing::previewToolbarAndZoom_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("shown");
    // Typed text is read as a percent, with % and blanks allowed, and clamped to 25..400%; text
    // that is not a number leaves the starting 100%.
    QTest::newRow("150%") << "150%" << 1.5 << "150%";
    QTest::newRow("85 %") << "85 %" << 0.85 << "85%";
    QTest::newRow("zero: the smallest") << "0" << 0.25 << "25%";
    QTest::newRow("negative") << "-40%" << 0.25 << "25%";
    QTest::newRow("huge: the largest") << "100000" << 4.0 << "400%";
    QTest::newRow("not a number: unchanged") << "abc" << 1.0 << "100%";
}

void tst_Printing::previewToolbarAndZoom()
{
    QFETCH(QString, typed);
    QFETCH(double, zoom);
    QFETCH(QString, shown);
    ovrep::ReportDocument report;
    report.load(linesReport(1));
    report.prepare();
    TfReportPreview preview(report);
    preview.Init();
    // This is the whole toolbar in order; other tests fetch buttons by these names through Button.
    QCOMPARE(preview.ButtonNames(),
             QStringList({"PrintB",        "OpenB",    "SaveB",  "ExportB",       "xlsb",      "PdfB",
                          "MailPDF",       "EmailB",   "FindB",  "ZoomPlusB",     "ZoomCB",    "ZoomMinusB",
                          "FullScreenBtn", "OutlineB", "ThumbB", "PageSettingsB", "DesignerB", "FirstB",
                          "PriorB",        "PageE",    "NextB",  "LastB",         "CancelB"}));
    QStringList entries;
    for (int i = 0; i < preview.ZoomCB->count(); ++i)
        entries << preview.ZoomCB->itemText(i);
    // Six percentages come first, then fit to page width and whole page, so index 7 is the
    // whole-page entry chosen below.
    QCOMPARE(entries, QStringList({"25%", "50%", "75%", "100%", "150%", "200%", "По ширине страницы",
                                   "Страница целиком"}));
    QCOMPARE(preview.windowTitle(), QStringLiteral("Строки"));
    preview.ZoomCB->setEditText(typed);
    preview.ZoomCBChosen();
    QCOMPARE(preview.Zoom(), zoom);
    // QTRY keeps processing events until the box shows the normalised text, since that text may be
    // set through the event loop.
    QTRY_COMPARE(preview.ZoomCB->currentText(), shown);
    preview.ZoomCB->setCurrentIndex(7);
    preview.ZoomCBChosen();
    QCOMPARE(preview.ZoomMode(), TfReportPreview::zmWholePage);
}

void tst_Printing::previewPagingAndFind()
{
    ovrep::ReportDocument report;
    report.load(linesReport(12));
    TfReportPreview preview(report);
    preview.Init();
    preview.show();
    // The first pages show while the rest is laid out; closing then stops the preparation instead.
    int seenWhilePreparing = 0;
    // Prepare runs the callback that lays out the report; here the callback yields false once
    // preparation is cancelled.
    QVERIFY(!preview.Prepare([&] {
        // The preview's own page handler is copied into inner before the wrapper replaces it, so
        // the wrapper can call it without calling itself; after the close at index 4 the stop
        // comes out of prepare as ReportCancelled.
        report.OnPageReady = [&, inner = report.OnPageReady](const ovrep::PreparedPage &p, int i) {
            if (i == 4)
                preview.close();
            const bool go = inner(p, i);
            // This is read right after the first page is handed over, to show that pages appear
            // before the rest is laid out.
            if (i == 0)
                seenWhilePreparing = preview.PageCount();
            return go;
        };
        try {
            report.prepare();
            return true;
        } catch (const ovrep::ReportCancelled &) {
            return false;
        }
    }));
    QCOMPARE(seenWhilePreparing, 1);
    QVERIFY(preview.isVisible());
    QCOMPARE(preview.PageCount(), 5); // the pages laid out before the stop stay visible
    // After a stopped preparation, printing stays off even though five pages are shown.
    QVERIFY(!preview.Button(QStringLiteral("PrintB"))->isEnabled()); // nothing prepared to print
    QVERIFY(preview.Prepare([&] {
        report.prepare();
        return true;
    }));
    QCOMPARE(preview.PageCount(), 12);
    QVERIFY(preview.Button(QStringLiteral("PrintB"))->isEnabled());
    // The first status panel reads Страница 1 из 12, that is, page 1 of 12.
    QCOMPARE(preview.Panels[0]->text(), QStringLiteral("Страница 1 из 12"));
    preview.PageE->setText(QStringLiteral("7"));
    // The page box is 1-based and PageIndex is 0-based, so typing 7 and Return goes to index 6.
    QTest::keyClick(preview.PageE, Qt::Key_Return);
    QCOMPARE(preview.PageIndex(), 6);
    preview.PageE->setText(QStringLiteral("семь"));
    QTest::keyClick(preview.PageE, Qt::Key_Return);
    QCOMPARE(preview.PageIndex(), 6); // not a number: the page stays
    // Лист 9 is the title of the ninth page, index 8; a second Find searches on from there and
    // finds nothing.
    QVERIFY(preview.Find(QStringLiteral("Лист 9")));
    QCOMPARE(preview.PageIndex(), 8);
    QVERIFY(!preview.Find(QStringLiteral("Лист 9"))); // no further one
    preview.SetFullScreen(true);
    // Full screen hides the toolbar, and a double click on the page view brings it back.
    QVERIFY(!preview.ToolBar->isVisibleTo(&preview));
    QTest::mouseDClick(preview.FPreview->viewport(), Qt::LeftButton);
    QVERIFY(preview.ToolBar->isVisibleTo(&preview));
}

// Over an object with a tag (one that answers a click) the pointer is a hand; elsewhere it is not.
void tst_Printing::handOverTaggedObjects()
{
    ovrep::ReportDocument report;
    report.load(R"(<Report Name="Метки"><Page Name="P"><Band Name="B" Type="ReportTitle" Height="20">
<Text Name="Tagged" Width="60" Height="6" Tag="42">Открыть</Text>
<Text Name="Plain" Top="10" Width="60" Height="6">Просто текст</Text></Band></Page></Report>)");
    TfReportPreview preview(report);
    preview.Init();
    preview.resize(900, 700);
    preview.show();
    QVERIFY(preview.Prepare([&] {
        report.prepare();
        return true;
    }));
    preview.SetZoom(1.0);
    auto *image = preview.findChild<QLabel *>(QStringLiteral("PageImage"));
    QVERIFY(image);
    // These are pixels per millimetre at 96 dpi and zoom 1.0, which turn the millimetre rects of
    // prepared objects into positions on the page image.
    const double dots = 96 / 25.4;
    const auto &objects = report.prepared().pages.at(0).objects;
    // The centre of prepared object i, in page-image pixels.
    const auto at = [&](int i) { return (objects.at(i).rect.center() * dots).toPoint(); };
    // Object 0 is Tagged, and its tag is read back as text.
    QCOMPARE(objects.at(0).source->tag, QStringLiteral("42"));
    // Sends a move with no button straight to the page label, so the cursor updates without a real
    // pointer.
    const auto move = [image](QPoint pos) {
        QMouseEvent e(QEvent::MouseMove, pos, image->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(image, &e);
    };
    move(at(0));
    QCOMPARE(image->cursor().shape(), Qt::PointingHandCursor);
    move(at(1));
    QVERIFY(image->cursor().shape() != Qt::PointingHandCursor);
}

// A report that asks for its zoom and fewer commands gets them, and keeps asking after a save.
void tst_Printing::reportsOwnPreviewOptions()
{
    ovrep::ReportDocument report;
    report.load(R"(<Report Name="Свой вид"><Preview Zoom="150" Buttons="PrintB, PdfB" Maximized="1"/>
<Page Name="P"><Band Name="B" Type="ReportTitle" Height="20"><Text Name="T" Width="60" Height="6">Текст</Text>
</Band></Page></Report>)");
    // The Preview element's Zoom, Buttons and Maximized are read into the definition's preview
    // options.
    const ovrep::ReportPreviewOptions &o = report.definition().preview;
    QVERIFY(o.maximized);
    QCOMPARE(o.zoomPercent, 150);
    QCOMPARE(o.buttons, (QStringList{"PrintB", "PdfB"}));
    ovrep::ReportDocument again;
    // Writing the definition and loading it again must keep all three options.
    again.load(ovrep::ReportFile::write(report.definition(), false));
    QCOMPARE(again.definition().preview.buttons, o.buttons);
    QCOMPARE(again.definition().preview.zoomPercent, 150);
    QVERIFY(again.definition().preview.maximized);

    TfReportPreview preview(report);
    preview.Init();
    // Zoom 150 becomes a factor of 1.5 as soon as Init runs.
    QCOMPARE(preview.Zoom(), 1.5);
    for (const char *shown : {"PrintB", "PdfB", "CancelB"})
        QVERIFY2(preview.Button(QLatin1String(shown))->isVisible() || !preview.isVisible(), shown);
    preview.show();
    // CancelB stays visible although the report lists only PrintB and PdfB.
    for (const char *shown : {"PrintB", "PdfB", "CancelB"})
        QVERIFY2(preview.Button(QLatin1String(shown))->isVisible(), shown);
    // Buttons the report does not list are hidden.
    for (const char *hidden : {"xlsb", "FindB", "MailPDF", "ZoomPlusB"})
        QVERIFY2(!preview.Button(QLatin1String(hidden))->isVisible(), hidden);
}

QTEST_MAIN(tst_Printing)
#include "tst_printing.moc"
