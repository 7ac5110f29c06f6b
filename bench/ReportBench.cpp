/*
 * Times the report engine over the bench rows. In each repetition runReportBench times a plain
 * fetch of kSql into a TovQuery. It then loads the report XML with the same SQL, binds its queries
 * through a ReportSession so they reach the server, and times prepare, the PDF export and every
 * other export. Heap growth is sampled after prepare and after the PDF. runPreviewBench loads a
 * variant with taller rows into the preview window and times the first page shown against the
 * whole preparation. After an exception, both runs still report medians of the samples already
 * taken.
 */
#include "ReportBench.h"

#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "net/WireProtocol.h"
#include "reports/core/TfrxOVComponents.h"
#include "reports/core/TfrxOVQuery.h"
#include "reports/engine/ReportDocument.h"
#include "reports/engine/ReportExport.h"
#include "reports/engine/ReportFile.h"
#include "reports/TfReportPreview.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>

namespace
{
// The statement is substituted for %1 in kReport, so the report's own fetch returns the same
// 10,000 rows as the plain fetch.
const char *kSql = "SELECT FIRST 10000 ID, NAME, AMOUNT, STAMP, RATIO FROM BENCH_ROWS ORDER BY ID";

// Groups of 100 rows with a total each, a grand total and "Page N of M".
const char *kReport = R"xml(<Report Name="Bench">
 <Datasets><Query Name="Q" Class="TfrxOVQuery"><SQL>%1</SQL></Query></Datasets>
 <Page Name="Page1">
  <Band Name="Header" Type="PageHeader" Height="7"><Text Name="H" Width="190" Height="6" Bold="1">Строки</Text></Band>
  <Band Name="Footer" Type="PageFooter" Height="7"><Text Name="PageNo" Width="190" Height="6" HAlign="Right">Страница [Page] из [TotalPages]</Text></Band>
  <Band Name="GH" Type="GroupHeader" Height="6" Condition="Math.floor(Q.ID / 100)"><Text Name="G" Width="190" Height="6" Bold="1">Группа [Math.floor(Q.ID / 100)]</Text></Band>
  <Band Name="MD" Type="MasterData" Height="5" Dataset="Q">
   <Text Name="Id" Width="20" Height="5">[Q.ID]</Text>
   <Text Name="Name" Left="20" Width="60" Height="5">[Q.NAME]</Text>
   <Text Name="Amount" Left="80" Width="40" Height="5" HAlign="Right" Format="number:2">[Q.AMOUNT]</Text>
   <Text Name="Stamp" Left="120" Width="40" Height="5">[Q.STAMP]</Text></Band>
  <Band Name="GF" Type="GroupFooter" Height="6"><Text Name="GT" Left="80" Width="40" Height="5" HAlign="Right" Format="number:2">[SUM(Q.AMOUNT)]</Text></Band>
  <Band Name="Sum" Type="ReportSummary" Height="6"><Text Name="T" Left="80" Width="40" Height="5" HAlign="Right" Format="number:2">[SUM(Q.AMOUNT)]</Text></Band>
 </Page>
</Report>)xml";

double median(QList<double> values)
{
    // The upper middle value after sorting, and 0 for an empty list.
    std::sort(values.begin(), values.end());
    return values.value(values.size() / 2);
}

// A session whose connection the report components of a bound report reach the server through.
struct ReportSession {
    // Members are initialised in declaration order (dialogs, settings, then session) before this
    // body runs. The settings then get the client and the query service name, and the report
    // components are registered.
    explicit ReportSession(ovnet::WireClient &client)
    {
        settings.SetClient(&client);
        settings.SetServiceName(QString(ovnet::kQueryService));
        TfrxOVComponents::RegisterComponents();
    }
    void bind(ovrep::ReportDocument &report)
    {
        // Only queries that are TfrxOVQuery get this session; any other query kind is left alone.
        // The callback captures this, so the ReportSession must outlive the report's preparation.
        report.OnQueryCreated = [this](ovrep::ReportQuery &query) {
            if (auto *ov = dynamic_cast<TfrxOVQuery *>(&query))
                ov->SetSession(&session);
        };
    }
    TovLogDialogs dialogs;
    TovMainSettings settings{dialogs};
    TovSession session{settings, dialogs};
};

// The formats besides PDF; pictures (a file a page) only when `pictures`.
QStringList exportSuffixes(bool pictures)
{
    QStringList suffixes;
    // PDF is always left out because it is timed on its own, and png, jpg and tiff are kept only
    // when pictures is true. "orp" is always appended last; for example, filters pdf, xlsx and png
    // with pictures false give xlsx, orp.
    for (const ovrep::ReportExport::Filter &f : ovrep::ReportExport::filters()) {
        const bool picture = f.suffix == QLatin1String("png") || f.suffix == QLatin1String("jpg") ||
                             f.suffix == QLatin1String("tiff");
        if (f.suffix != QLatin1String("pdf") && (pictures || !picture))
            suffixes << f.suffix;
    }
    return suffixes << QStringLiteral("orp");
}

double mbSince(qint64 before)
{
    // The change in heap use, in bytes, divided by 1024 × 1024 to give MiB. The result is negative
    // if the heap shrank.
    return (benchstats::heapInUse() - before) / (1024.0 * 1024.0);
}
} // namespace

ReportBenchResult runReportBench(ovnet::WireClient &client, int repetitions)
{
    ReportBenchResult result;
    ReportSession session(client);
    QList<double> fetch, prepare, pdf;
    QMap<QString, QList<double>> exports;
    QTemporaryDir dir;
    try {
        for (int i = 0; i < repetitions; ++i) {
            QElapsedTimer t;
            {
                // The query lives in its own block, so its rows are released before the heap
                // baseline is read below.
                TovQuery q;
                session.settings.BindQuery(&q);
                q.SetSQLText(QLatin1String(kSql));
                t.start();
                q.Open();
                fetch << t.nsecsElapsed() / 1e6;
            }
            const qint64 before = benchstats::heapInUse();
            ovrep::ReportDocument report;
            report.load(QString::fromUtf8(kReport).arg(QLatin1String(kSql)).toUtf8());
            // The timer starts after load, so parsing the XML is excluded; binding and prepare are
            // timed.
            t.start();
            session.bind(report);
            report.prepare();
            prepare << t.nsecsElapsed() / 1e6;
            // Keeps the largest growth seen right after prepare in any repetition.
            result.heapMb = std::max(result.heapMb, mbSince(before));
            t.start();
            report.exportPdf(dir.filePath(QStringLiteral("bench.pdf")));
            pdf << t.nsecsElapsed() / 1e6;
            // The peak is the larger of the earlier peak, the after-prepare growth and the growth
            // after the PDF export.
            result.peakHeapMb = std::max({result.peakHeapMb, result.heapMb, mbSince(before)});
            // Overwritten in each repetition, so it holds the page count of the last one.
            result.pages = int(report.prepared().pages.size());
            // Picture formats write one file per page and are exported only in the first
            // repetition, so each has a single sample.
            for (const QString &suffix : exportSuffixes(i == 0)) {
                t.start();
                report.exportTo(dir.filePath(QStringLiteral("bench.") + suffix));
                exports[suffix] << t.nsecsElapsed() / 1e6;
            }
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    result.fetchMs = median(fetch);
    result.prepareMs = median(prepare);
    result.pdfMs = median(pdf);
    // Every format is listed. A format with no samples gets an empty list from value() and so a
    // median of 0.
    for (const QString &suffix : exportSuffixes(true))
        result.exportMs.append({suffix, median(exports.value(suffix))});
    return result;
}

PreviewBenchResult runPreviewBench(ovnet::WireClient &client, int repetitions)
{
    PreviewBenchResult result;
    ReportSession session(client);
    // The same report with rows twice as high: about 500 pages of 13,000 rows.
    QByteArray xml = QString::fromUtf8(kReport)
                         .arg(QLatin1String(
                             "SELECT FIRST 13000 ID, NAME, AMOUNT, STAMP, RATIO FROM BENCH_ROWS ORDER BY ID"))
                         .toUtf8();
    // Raises the MasterData band from 5 to 10 by replacing the exact attribute text as it appears
    // in kReport.
    xml.replace(R"(Type="MasterData" Height="5")", R"(Type="MasterData" Height="10")");
    QList<double> first, full;
    try {
        for (int i = 0; i < repetitions; ++i) {
            ovrep::ReportDocument report;
            report.load(xml);
            TfReportPreview preview(report);
            preview.Init();
            preview.show();
            QElapsedTimer t;
            // Stays 0 if no page with index 0 is ever reported.
            double firstMs = 0;
            t.start();
            // The handler already set on the report is captured as shown and called first. firstMs
            // is taken when it returns for page 0, and its result is passed back unchanged.
            const bool ok = preview.Prepare([&] {
                report.OnPageReady = [&, shown = report.OnPageReady](const ovrep::PreparedPage &p,
                                                                     int index) {
                    const bool go = shown(p, index); // the first page is painted in there
                    if (index == 0)
                        firstMs = t.nsecsElapsed() / 1e6;
                    return go;
                };
                session.bind(report);
                report.prepare();
                return true;
            });
            // Covers everything until Prepare returns, including preparing every page.
            full << t.nsecsElapsed() / 1e6;
            first << firstMs;
            // Pages are reported as 0 whenever Prepare returns false.
            result.pages = ok ? preview.PageCount() : 0;
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    result.firstPageMs = median(first);
    result.fullMs = median(full);
    return result;
}
