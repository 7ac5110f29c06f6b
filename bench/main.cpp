// orvanta-bench: round trips, a 100,000-row fetch and concurrent clients through orvanta-server,
// each against the same work done in-process on an embedded attachment, measured in the same run.

#include "BenchFixture.h"
#include "BenchReport.h"
#include "BenchSql.h"
#include "BenchStats.h"
#include "BenchTargets.h"
#include "ConcurrencyBench.h"
#include "CorePinning.h"
#include "DataSetBench.h"
#include "EngineRemote.h"
#include "Grid1mBench.h"
#include "GridBench.h"
#include "InProcessBaseline.h"
#include "LiveBench.h"
#include "LoadRun.h"
#include "LoopbackFloor.h"
#include "MarksBench.h"
#include "net/LocalTimeZone.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "RefBooksBench.h"
#include "ReportBench.h"
#include "ReservesBench.h"
#include "SchedulerBench.h"
#include "ServerBench.h"
#include "text/TextLoading.h"
#include "WireProbe.h"

#include <cstdio>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

namespace
{
// Client counts of the scaling curve; the target is read at kScalingClients.
constexpr int kClientCounts[] = {1, 2, 4, 10, 50, 200};
constexpr int kScalingClients = 50;
// Slack handed to BenchTargets::check when --check is set; the help text reads this 0.2 as "more
// than 20 %" off a target.
constexpr double kCheckSlack = 0.2;
// Payload sizes for the loopback ping-pong in roundtripRounds. They are chosen near the frames of
// the trivial statement, so the floor measures a bare hop carrying about the same bytes as the
// real round trip.
constexpr int kTrivialRequestBytes = 160;
constexpr int kTrivialReplyBytes = 120;

// Run parameters for one invocation. The defaults describe a full run, and parseSettings
// overwrites only the counts when --quick is given. Every run*Figures function reads its iteration
// counts from here, so one struct sets the length of the whole run.
struct Settings {
    bool quick = false;
    bool profile = false;
    bool check = false;
    // Part names that runAll and expectedFigures test with contains(). A name given to --part that
    // is not among these matches no test, so that part runs nothing and expects no figures.
    QStringList parts{QStringLiteral("roundtrip"), QStringLiteral("rows"),    QStringLiteral("tls"),
                      QStringLiteral("grid"),      QStringLiteral("grid1m"),  QStringLiteral("marks"),
                      QStringLiteral("refbooks"),  QStringLiteral("report"),  QStringLiteral("preview"),
                      QStringLiteral("scheduler"), QStringLiteral("clients"), QStringLiteral("load"),
                      QStringLiteral("reserves"),  QStringLiteral("live")};
    // Untimed round trips sent before timing starts. roundtripRounds spends them only in its first
    // warm-up rounds, and runTlsFigures spends them once per link.
    int roundtripWarmup = 200;
    // Total timed round trips, spread over rounds. The same number sets the TLS alternation count,
    // the raw-socket and no-database profile counts, and, divided by 10 or 100, the refbook
    // look-ups and driver samples.
    int roundtripIterations = 3000;
    // Rounds that split roundtripIterations. With the defaults each round takes 3000 / 10 = 300
    // samples per path; with --quick it takes 200 / 2 = 100. Integer division drops any remainder,
    // so the count of samples can fall short of roundtripIterations.
    int rounds = 10;
    // Repetitions of each 100,000-row or report measurement. The TLS fetches raise it to at least
    // 3, and the preview halves it with a floor of 1.
    int bulkRepetitions = 5;
    int concurrencyMs = 3000;
    // Ceiling on requests per client, passed on to runConcurrency together with the time window
    // concurrencyMs.
    int maxRequestsPerClient = 100000;
    int gridPages = 400;
    int schedulerFrames = 400;
    int loadClients = 50;
    int loadOpsPerClient = 1000;
    int liveSubscribers = 50;
    int liveBookings = 1000;
};

// Builds the option set, parses the command line through QCommandLineParser::process, and maps it
// onto Settings. process() handles --help and unknown options by itself, ending the program before
// a Settings is returned.
Settings parseSettings(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of orvanta-server against in-process work"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("quick"), QStringLiteral("Short run with few iterations.")});
    parser.addOption({QStringLiteral("profile"),
                      QStringLiteral("Also print where the time of the 100,000-row fetch goes.")});
    parser.addOption({QStringLiteral("check"),
                      QStringLiteral("Exit with 2 when a figure misses its target by more than 20 %.")});
    parser.addOption({QStringLiteral("part"),
                      QStringLiteral("Run only this part: roundtrip, rows, tls, grid, grid1m, marks, "
                                     "refbooks, report, preview, scheduler, "
                                     "clients, load, reserves or live (repeatable)."),
                      QStringLiteral("name")});
    // Needs the constructed QApplication for its arguments, which is why main builds the
    // application before calling here.
    parser.process(app);
    Settings s;
    s.profile = parser.isSet(QStringLiteral("profile"));
    s.check = parser.isSet(QStringLiteral("check"));
    // Repeated --part values are collected, and together they replace the default list rather than
    // adding to it.
    if (parser.isSet(QStringLiteral("part")))
        s.parts = parser.values(QStringLiteral("part"));
    // --quick shortens every count but leaves profile, check and the chosen parts as they are.
    if (parser.isSet(QStringLiteral("quick"))) {
        s.quick = true;
        s.roundtripWarmup = 20;
        s.roundtripIterations = 200;
        s.rounds = 2;
        s.bulkRepetitions = 1;
        s.concurrencyMs = 500;
        s.maxRequestsPerClient = 2000;
        s.gridPages = 40;
        s.schedulerFrames = 40;
        s.loadClients = 10;
        s.loadOpsPerClient = 50;
        s.liveSubscribers = 10;
        s.liveBookings = 100;
    }
    return s;
}

// Nanosecond samples for the four paths: through the server, the in-process same-transaction path,
// the bare loopback floor, and the engine's own two-tier server. Each list grows by one batch per
// round.
struct RoundtripSamples {
    QList<qint64> server, inProcess, floor, engine;
};

// Server and in-process work alternate in rounds so a passing load on the machine hits both alike.
RoundtripSamples roundtripRounds(ovnet::WireClient &client, InProcessBaseline &local, EngineRemote &remote,
                                 const Settings &s, int warmupRounds)
{
    // Each path gets perRound samples per round, interleaved as server, in-process, floor, engine,
    // so no path runs all its samples in one stretch of time.
    RoundtripSamples r;
    const int perRound = s.roundtripIterations / s.rounds;
    for (int round = 0; round < s.rounds; ++round) {
        // Only rounds below warmupRounds warm up first. runRoundtrips passes 1 for the unpinned
        // pass and 0 for the pinned pass, whose connections are already warm by then.
        const int warmup = round < warmupRounds ? s.roundtripWarmup : 0;
        r.server << serverbench::roundtrips(client, warmup, perRound);
        const QList<qint64> mine =
            local.roundtrips(warmup, perRound, InProcessBaseline::Path::SameTransaction);
        // An empty list stands for a failure of the in-process path. The WireError ends the whole
        // run and is caught in main, which exits with 1.
        if (mine.isEmpty())
            throw ovnet::WireError(QStringLiteral("in-process round trip: ") + local.lastError());
        r.inProcess << mine;
        // Frames about the size of the trivial request and its reply.
        r.floor << loopbackPingPongs(kTrivialRequestBytes, kTrivialReplyBytes, perRound);
        const QList<qint64> twoTiers = remote.roundtrips(warmup, perRound);
        if (twoTiers.isEmpty())
            throw ovnet::WireError(QStringLiteral("engine remote round trip: ") + remote.lastError());
        r.engine << twoTiers;
    }
    // The floor's failure is noticed only after all rounds, and only when every round gave nothing
    // back.
    if (r.floor.isEmpty())
        throw ovnet::WireError(QStringLiteral("loopback floor: no connection"));
    return r;
}

// What the hop adds to the statement, against a bare loopback hop and the engine's own server.
void reportHop(const RoundtripSamples &r, const char *prefix, BenchReport &report)
{
    // Figure names are the prefix followed by the figure, so the same code reports both the
    // unpinned and the one-core pass under different names.
    const auto name = [prefix](const char *figure) { return QByteArray(prefix) + figure; };
    // Medians in nanoseconds, turned into microseconds. The hop figures below depend on these four
    // medians alone.
    const double serverUs = benchstats::medianNs(r.server) / 1e3;
    const double sameUs = benchstats::medianNs(r.inProcess) / 1e3;
    const double floorUs = benchstats::medianNs(r.floor) / 1e3;
    const double engineUs = benchstats::medianNs(r.engine) / 1e3;
    // runRoundtrips reports roundtrip_server_us itself, so the unpinned pass skips it here to
    // avoid printing that name twice; the one-core pass prints it under its own prefix.
    if (QByteArray(prefix) != "roundtrip_")
        report.figure(name("server_us").constData(), serverUs);
    report.figure(name("inprocess_same_transaction_us").constData(), sameUs);
    report.figure(name("vs_same_transaction_ratio").constData(), serverUs / sameUs, 2);
    report.figure(name("loopback_floor_us").constData(), floorUs);
    // What the network hop adds, taken as server minus same-transaction in-process. For example,
    // 60 us through the server against 20 us in-process gives a hop of 40 us; with a 10 us
    // loopback floor, hop_vs_floor_ratio comes out at 4.
    report.figure(name("hop_us").constData(), serverUs - sameUs);
    report.figure(name("hop_vs_floor_ratio").constData(), (serverUs - sameUs) / floorUs, 2);
    // The engine's own server, two tiers: what a user could pick instead of ours.
    report.figure(name("engine_remote_us").constData(), engineUs);
    report.figure(name("vs_engine_remote_ratio").constData(), serverUs / engineUs, 2);
}

// The targets are read as a desk meets them, the processes wherever the system puts them. The same
// rounds with every process on one core (see CorePinning) are printed beside them: there a figure is
// the work each path does, without what waking an idle core adds (5 to 70 us on this kind of machine).
void runRoundtrips(ovnet::WireClient &client, InProcessBaseline &local, EngineRemote &remote,
                   qint64 serverPid, const Settings &s, BenchReport &report)
{
    // First pass: processes are left wherever the system places them, and the first round warms up
    // the connections.
    const RoundtripSamples r = roundtripRounds(client, local, remote, s, 1);
    RoundtripSamples one;
    {
        // The pinning object lives only inside this block, so it covers just the second pass. It
        // puts the server and the engine's server on one core; this benchmark process is not
        // listed among the pids.
        const CorePinning oneCore({serverPid, remote.serverPid()});
        if (!oneCore.pinned())
            throw ovnet::WireError(QStringLiteral("cannot put the round trips on one core"));
        // No warm-up here, because the links were warmed in the first pass.
        one = roundtripRounds(client, local, remote, s, 0);
    }
    // The driver commits a read-write transaction per statement, a disk flush each: few samples do.
    const QList<qint64> driver =
        local.roundtrips(0, qMax(20, s.roundtripIterations / 100), InProcessBaseline::Path::Driver);
    if (driver.isEmpty())
        throw ovnet::WireError(QStringLiteral("in-process round trip: ") + local.lastError());
    // The ratio's baseline is the statement as an in-process program runs it through Qt's driver;
    // the same transaction kind as the server's and a bare loopback hop show what the hop adds.
    const double serverUs = benchstats::medianNs(r.server) / 1e3;
    const double driverUs = benchstats::medianNs(driver) / 1e3;
    report.figure("roundtrip_server_us", serverUs);
    report.figure("roundtrip_inprocess_us", driverUs);
    // Headline ratio against the driver path. The hop figures from reportHop compare against the
    // same-transaction path instead.
    report.figure("roundtrip_ratio", serverUs / driverUs, 2);
    reportHop(r, "roundtrip_", report);
    reportHop(one, "roundtrip_one_core_", report);
}

// The same rows opened into the client's dataset and bound to a grid model.
void runDataSetFigures(ovnet::WireClient &client, const Settings &s, double inProcessMs, BenchReport &report)
{
    // Opens the bench rows into the client's dataset bulkRepetitions times. A non-empty error
    // string means failure, and it is raised as a WireError like the other parts.
    const DataSetBenchResult r = runDataSetBench(client, s.bulkRepetitions);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("dataset: ") + r.error);
    report.figure("dataset100k_open_ms", r.openMs);
    // inProcessMs is the in-process median of runBulkFetches, so this ratio sets the dataset open
    // against the bare in-process fetch of the same rows.
    report.figure("dataset100k_vs_inprocess_ratio", r.openMs / inProcessMs, 2);
    report.figure("dataset100k_memory_mb", r.memoryMb);
    report.figure("dataset100k_raw_data_mb", r.rawDataMb);
    report.figure("dataset100k_memory_vs_raw_ratio", r.memoryMb / r.rawDataMb, 2);
    // The wide-row variant runs once whatever bulkRepetitions is, and only its memory figures are
    // reported.
    const DataSetBenchResult wide = runDataSetBench(client, 1, QString::fromUtf8(benchsql::kSelectWideRows));
    if (!wide.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("wide dataset: ") + wide.error);
    report.figure("dataset100k_wide_memory_mb", wide.memoryMb);
    report.figure("dataset100k_wide_raw_data_mb", wide.rawDataMb);
    report.figure("dataset100k_wide_memory_vs_raw_ratio", wide.memoryMb / wide.rawDataMb, 2);
}

// The same rows in the list grid: against the data layer alone and the same ORDER BY in-process.
void runGridFigures(ovnet::WireClient &client, InProcessBaseline &local, const Settings &s,
                    BenchReport &report)
{
    // Besides openScrollMs, the result carries its own data-layer baselines (dataSetOpenMs and
    // sortDataSetMs), which the ratios below divide by.
    const GridBenchResult r = runGridBench(client, s.bulkRepetitions, s.gridPages);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("grid: ") + r.error);
    // The in-process baseline appends the same ORDER BY NAME the grid sort is compared against.
    const QList<qint64> sorted = local.bulkFetches(s.bulkRepetitions, QString(benchsql::kSelectRows) +
                                                                          QStringLiteral(" ORDER BY NAME"));
    if (sorted.isEmpty())
        throw ovnet::WireError(QStringLiteral("in-process sorted fetch: ") + local.lastError());
    // Median in milliseconds. The grid's sort is divided by it to give
    // grid100k_sort_vs_inprocess_ratio.
    const double sortedInProcessMs = benchstats::medianNs(sorted) / 1e6;
    report.figure("grid100k_open_scroll_ms", r.openScrollMs);
    report.figure("grid100k_dataset_open_ms", r.dataSetOpenMs);
    report.figure("grid100k_open_scroll_ratio", r.openScrollMs / r.dataSetOpenMs, 2);
    report.figure("grid100k_sort_ms", r.sortMs);
    report.figure("grid100k_dataset_sorted_open_ms", r.sortDataSetMs);
    report.figure("grid100k_sort_vs_dataset_ratio", r.sortMs / r.sortDataSetMs, 2);
    report.figure("grid100k_sorted_inprocess_ms", sortedInProcessMs);
    report.figure("grid100k_sort_vs_inprocess_ratio", r.sortMs / sortedInProcessMs, 2);
    report.figure("grid100k_worst_frame_ms", r.worstFrameMs, 2);
    report.figure("grid100k_median_frame_ms", r.medianFrameMs, 2);
    report.figure("grid100k_memory_mb", r.memoryMb);
    report.figure("grid100k_raw_data_mb", r.rawDataMb);
    report.figure("grid100k_memory_vs_raw_ratio", r.memoryMb / r.rawDataMb, 2);
    // The grid as shown, exported: against the fetch of its rows, and the memory it takes meanwhile.
    report.figure("grid100k_export_xlsx_ms", r.exportXlsxMs);
    // Both exports are divided by the dataset open time, so they read as multiples of the time
    // spent fetching the rows they write.
    report.figure("grid100k_export_xlsx_vs_fetch_ratio", r.exportXlsxMs / r.dataSetOpenMs, 2);
    report.figure("grid100k_export_xlsx_heap_mb", r.exportXlsxHeapMb);
    report.figure("grid100k_export_csv_ms", r.exportCsvMs);
    report.figure("grid100k_export_csv_vs_fetch_ratio", r.exportCsvMs / r.dataSetOpenMs, 2);
    report.figure("grid100k_export_csv_heap_mb", r.exportCsvHeapMb);
}

// A million rows in the grid, read in pages from a cursor the server keeps open.
void runGrid1mFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // The page count gridPages is shared with the 100,000-row grid. The result reports its own row
    // count, printed first.
    const Grid1mBenchResult r = runGrid1mBench(client, s.bulkRepetitions, s.gridPages);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("grid1m: ") + r.error);
    report.figure("grid1m_rows", r.rows);
    report.figure("grid1m_open_first_screen_ms", r.openMs, 2);
    report.figure("grid1m_screen_plus_count_ms", r.screenCountMs, 2);
    // Below 1 when opening on the first screen costs less than the screen plus the count it is
    // compared with.
    report.figure("grid1m_open_vs_screen_count_ratio", r.openMs / r.screenCountMs, 2);
    report.figure("grid1m_jump_middle_ms", r.jumpMiddleMs, 2);
    report.figure("grid1m_jump_end_ms", r.jumpEndMs, 2);
    report.figure("grid1m_jump_back_ms", r.jumpBackMs, 2);
    // Rows fetched per row shown over the jumps. A value near 1 means the jumps fetch little
    // beyond what they display.
    report.figure("grid1m_jump_fetched_vs_shown_ratio", r.fetchedPerShown, 2);
    report.figure("grid1m_page_down_worst_frame_ms", r.worstFrameMs, 2);
    report.figure("grid1m_search_ms", r.searchMs, 2);
    report.figure("grid1m_sort_ms", r.sortMs, 2);
    report.figure("grid1m_sorted_screen_plus_count_ms", r.sortBaselineMs, 2);
    report.figure("grid1m_sort_vs_screen_count_ratio", r.sortMs / r.sortBaselineMs, 2);
    report.figure("grid1m_client_memory_mb", r.memoryMb, 2);
}

// Ctrl+A on the same rows and a mark test per row, against a QSet<qint64> doing the same.
void runMarksFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // Marks and QSet baseline come from one call, so both are timed over the same repetitions.
    const MarksBenchResult r = runMarksBench(client, s.bulkRepetitions);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("marks: ") + r.error);
    report.figure("marks100k_mark_all_and_lookups_ms", r.marksMs, 2);
    report.figure("marks100k_qset_ms", r.qsetMs, 2);
    report.figure("marks100k_vs_qset_ratio", r.marksMs / r.qsetMs, 2);
}

// The bench table as a reference book, and a code look-up, each against its baseline.
void runRefBooksFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // Look-ups number roundtripIterations / 10: 300 in a full run, 20 with --quick.
    const RefBooksBenchResult r = runRefBooksBench(client, s.bulkRepetitions, s.roundtripIterations / 10);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("refbooks: ") + r.error);
    report.figure("refbook100k_open_ms", r.bookOpenMs);
    report.figure("refbook100k_grid_open_ms", r.gridOpenMs);
    report.figure("refbook100k_open_ratio", r.bookOpenMs / r.gridOpenMs, 2);
    report.figure("refbook_lookup_us", r.lookupUs);
    report.figure("refbook_trivial_roundtrip_us", r.trivialUs);
    // The look-up is compared with a trivial round trip measured inside the same bench, not with
    // the round-trip part.
    report.figure("refbook_lookup_ratio", r.lookupUs / r.trivialUs, 2);
}

// A 10,000-row report prepared and exported against the plain fetch of its rows.
void runReportFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // One call returns fetch, preparation and exports, so every per-page figure below shares the
    // same page count.
    const ReportBenchResult r = runReportBench(client, s.bulkRepetitions);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("report: ") + r.error);
    report.figure("report10k_fetch_ms", r.fetchMs);
    report.figure("report10k_prepare_ms", r.prepareMs);
    report.figure("report10k_prepare_vs_fetch_ratio", r.prepareMs / r.fetchMs, 2);
    report.integer("report10k_pages", r.pages);
    // Division by qMax(1, pages) keeps a report with zero pages from dividing by zero; it then
    // reads as one page.
    report.figure("report10k_prepare_ms_per_page", r.prepareMs / qMax(1, r.pages), 2);
    report.figure("report10k_pdf_ms", r.pdfMs);
    report.figure("report10k_pdf_ms_per_page", r.pdfMs / qMax(1, r.pages), 2);
    // Each other export beside the PDF: per page, and against the plain fetch of a page's rows.
    const double fetchPerPage = r.fetchMs / qMax(1, r.pages);
    report.figure("report10k_pdf_per_page_vs_fetch_ratio", r.pdfMs / qMax(1, r.pages) / fetchPerPage, 2);
    // Each extra export arrives as a suffix and time pair; the suffix becomes part of the figure
    // name, for example report10k_<suffix>_ms_per_page.
    for (const auto &[suffix, ms] : r.exportMs) {
        const QByteArray name = "report10k_" + suffix.toLatin1();
        report.figure((name + "_ms_per_page").constData(), ms / qMax(1, r.pages), 2);
        report.figure((name + "_per_page_vs_fetch_ratio").constData(), ms / qMax(1, r.pages) / fetchPerPage,
                      2);
    }
    report.figure("report10k_heap_mb", r.heapMb);
    report.figure("report10k_peak_heap_mb", r.peakHeapMb);
}

// The preview of a 500-page report: its first page against the whole preparation.
void runPreviewFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // Half the repetitions, at least one: 5 / 2 = 2 in a full run, and 1 / 2 = 0 raised to 1 with
    // --quick.
    const PreviewBenchResult r = runPreviewBench(client, qMax(1, s.bulkRepetitions / 2));
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("preview: ") + r.error);
    report.integer("preview500_pages", r.pages);
    report.figure("preview500_first_page_ms", r.firstPageMs);
    report.figure("preview500_full_ms", r.fullMs);
    // The divisor is floored at 1 ms, and three decimals keep small fractions visible. For
    // example, 12 ms against 4000 ms prints 0.003.
    report.figure("preview500_first_vs_full_ratio", r.firstPageMs / qMax(1.0, r.fullMs), 3);
}

// The appointment book on a day of 2,000 appointments over 50 resources.
void runSchedulerFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // schedulerFrames sets how many frames the frame figures are taken over.
    const SchedulerBenchResult r = runSchedulerBench(client, s.bulkRepetitions, s.schedulerFrames);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("scheduler: ") + r.error);
    report.integer("scheduler2k_events", r.events);
    report.figure("scheduler2k_worst_frame_ms", r.worstFrameMs, 2);
    report.figure("scheduler2k_median_frame_ms", r.medianFrameMs, 2);
    report.figure("scheduler2k_group_switch_ms", r.switchMs, 2);
    report.figure("scheduler2k_roundtrip_ms", r.roundtripMs, 3);
    report.figure("scheduler2k_fetch_ms", r.fetchMs, 2);
    // A group switch is set against a round trip plus a fetch added together: 0.3 ms and 5 ms with
    // a 10.6 ms switch give 2.
    report.figure("scheduler2k_switch_vs_roundtrip_fetch_ratio", r.switchMs / (r.roundtripMs + r.fetchMs), 2);
}

// "Find free" over 30 days × 50 resources holding 5,000 rows.
void runReservesFigures(ovnet::WireClient &client, const Settings &s, BenchReport &report)
{
    // The result carries the counts of rows and of free stretches found, printed as integers
    // beside the timings.
    const ReservesBenchResult r = runReservesBench(client, s.bulkRepetitions);
    if (!r.error.isEmpty())
        throw ovnet::WireError(QStringLiteral("reserves: ") + r.error);
    report.integer("reserves5k_rows", r.rows);
    report.integer("reserves5k_free_stretches", r.stretches);
    report.figure("reserves5k_findfree_ms", r.findFreeMs, 2);
    report.figure("reserves5k_fetch_ms", r.fetchMs, 2);
    // Find-free time as a multiple of the plain fetch of the same rows.
    report.figure("reserves5k_findfree_vs_fetch_ratio", r.findFreeMs / r.fetchMs, 2);
}

// Fetches the 100,000 rows once per repetition on each path in turn (engine, server, in-process),
// so a passing load hits all three alike. It then runs the dataset figures against the in-process
// median.
void runBulkFetches(ovnet::WireClient &client, InProcessBaseline &local, EngineRemote &remote,
                    const Settings &s, BenchReport &report)
{
    QList<qint64> server, inProcess, engine;
    for (int i = 0; i < s.bulkRepetitions; ++i) {
        // An empty list means the engine's server failed, and the whole run is aborted.
        const QList<qint64> twoTiers = remote.bulkFetches(1);
        if (twoTiers.isEmpty())
            throw ovnet::WireError(QStringLiteral("engine remote fetch: ") + remote.lastError());
        engine << twoTiers;
        server << serverbench::bulkFetches(client, 1);
        const QList<qint64> mine = local.bulkFetches(1);
        if (mine.isEmpty())
            throw ovnet::WireError(QStringLiteral("in-process fetch: ") + local.lastError());
        inProcess << mine;
    }
    // Medians in milliseconds. localMs is also passed to runDataSetFigures as its baseline.
    const double serverMs = benchstats::medianNs(server) / 1e6;
    const double localMs = benchstats::medianNs(inProcess) / 1e6;
    report.figure("rows100k_server_ms", serverMs);
    report.figure("rows100k_inprocess_ms", localMs);
    report.figure("rows100k_ratio", serverMs / localMs, 2);
    const double engineMs = benchstats::medianNs(engine) / 1e6;
    report.figure("rows100k_engine_remote_ms", engineMs);
    report.figure("rows100k_vs_engine_remote_ratio", serverMs / engineMs, 2);
    runDataSetFigures(client, s, localMs, report);
}

// Round trips over two links, request by request: in batches each link settled into a placement
// of its own threads on the cores (one beside the server's thread, the other across), which swung
// the ratio between 0.7 and 4 with the same binaries.
std::pair<double, double> alternatingRoundtripsUs(ovnet::WireClient &a, ovnet::WireClient &b, int iterations)
{
    // Samples are taken one request per link in strict alternation, so neither link gets a run of
    // requests long enough to settle into its own placement on the cores.
    QList<qint64> first, second;
    for (int i = 0; i < iterations; ++i) {
        first << serverbench::roundtrips(a, 0, 1);
        second << serverbench::roundtrips(b, 0, 1);
    }
    // Returns the medians in microseconds, the first link's median first, in the order of the
    // arguments.
    return {benchstats::medianNs(first) / 1e3, benchstats::medianNs(second) / 1e3};
}

// The same round trip and 100,000-row fetch over TLS and over plain TCP, alternating. The round
// trip's target is read on one core, where it is the work of the two paths; across cores it is
// printed too, for what this machine's wake-ups add.
void runTlsFigures(BenchFixture &fx, const Settings &s, BenchReport &report)
{
    // Two fresh logins, one over TLS and one to the plain server. They are independent of the
    // client that runAll uses for the earlier parts.
    auto tls = fx.login();
    auto plain = fx.loginPlain();
    // Zero timed iterations: these calls only warm each link.
    serverbench::roundtrips(*tls, s.roundtripWarmup, 0);
    serverbench::roundtrips(*plain, s.roundtripWarmup, 0);
    // Unpinned pass first; its results are printed as the across-cores figures.
    const auto [spreadTls, spreadPlain] = alternatingRoundtripsUs(*tls, *plain, s.roundtripIterations);
    double tlsUs = 0, plainUs = 0;
    {
        // Pins the TLS server and the plain server to one core for the pass whose ratio is read
        // against the target.
        const CorePinning oneCore({fx.serverPid(), fx.plainPid()});
        if (!oneCore.pinned())
            throw ovnet::WireError(QStringLiteral("cannot put the round trips on one core"));
        // std::tie assigns the pair's medians into the variables declared before the block, since
        // the structured binding above cannot reach out of this scope.
        std::tie(tlsUs, plainUs) = alternatingRoundtripsUs(*tls, *plain, s.roundtripIterations);
    }
    QList<qint64> tlsRows, plainRows;
    // At least 3 fetches per link, even with --quick, where bulkRepetitions is 1.
    for (int i = 0; i < qMax(3, s.bulkRepetitions); ++i) {
        tlsRows << serverbench::bulkFetches(*tls, 1);
        plainRows << serverbench::bulkFetches(*plain, 1);
    }
    const double tlsMs = benchstats::medianNs(tlsRows) / 1e6;
    const double plainMs = benchstats::medianNs(plainRows) / 1e6;
    report.figure("tls_roundtrip_us", tlsUs);
    report.figure("tls_roundtrip_plain_us", plainUs);
    report.figure("tls_roundtrip_ratio", tlsUs / plainUs, 2);
    report.figure("tls_roundtrip_across_cores_us", spreadTls);
    report.figure("tls_roundtrip_across_cores_plain_us", spreadPlain);
    report.figure("tls_roundtrip_across_cores_ratio", spreadTls / spreadPlain, 2);
    report.figure("tls_rows100k_ms", tlsMs);
    report.figure("tls_rows100k_plain_ms", plainMs);
    report.figure("tls_rows100k_ratio", tlsMs / plainMs, 2);
}

// Reports the detailed breakdown of the probe. It is only called with --profile, which is also
// when probeBulkFetch is asked to time the client-side steps and both compression levels.
void printProfile(const WireProbeResult &r, BenchReport &report)
{
    report.integer("profile_rows100k_plain_bytes", r.plainBytes);
    report.figure("profile_rows100k_server_until_header_ms", r.serverMs);
    report.figure("profile_rows100k_transfer_ms", r.transferMs);
    report.figure("profile_rows100k_client_inflate_ms", r.inflateMs);
    report.figure("profile_rows100k_client_cbor_parse_ms", r.cborParseMs);
    report.figure("profile_rows100k_client_dataset_ms", r.datasetMs);
    report.figure("profile_rows100k_deflate_level9_ms", r.deflate9Ms);
    report.figure("profile_rows100k_deflate_level1_ms", r.deflate1Ms);
    report.integer("profile_rows100k_deflate_level1_bytes", r.deflate1Bytes);
}

// Splits a trivial round trip into parts: one without touching the database, one over a raw socket
// that bypasses WireClient, and the cost of packing a small frame at zlib level 9 and level 1.
void runRoundtripProfile(BenchFixture &fx, const QString &token, const Settings &s, BenchReport &report)
{
    const quint16 port = fx.plainPort();
    // Uses its own fresh plain login, so this figure does not share a connection with the raw
    // socket below.
    report.figure("profile_roundtrip_no_database_us", benchstats::medianNs(serverbench::noDatabaseRoundtrips(
                                                          *fx.loginPlain(), s.roundtripIterations)) /
                                                          1e3);
    QString error;
    // The raw socket reuses the plain login's token, passed in from runWireProbe.
    const QList<qint64> raw = rawRoundtrips(port, token, benchsql::kTrivial, s.roundtripIterations, &error);
    if (raw.isEmpty())
        throw ovnet::WireError(QStringLiteral("raw round trips: ") + error);
    report.figure("profile_roundtrip_raw_socket_us", benchstats::medianNs(raw) / 1e3);
    // smallFramePackNs returns nanoseconds, printed here in microseconds.
    report.figure("profile_small_frame_pack_level9_us", smallFramePackNs(9) / 1e3);
    report.figure("profile_small_frame_pack_level1_us", smallFramePackNs(1) / 1e3);
}

// Sends the bulk fetch over a raw socket to the plain server and reports its wire size. With
// --profile it also reports the timing breakdown and the round-trip profile.
void runWireProbe(BenchFixture &fx, const Settings &s, BenchReport &report)
{
    // Raw sockets speak the frames by hand: the plain server's are the same as those inside TLS.
    const QString token = fx.loginPlain()->token();
    QString error;
    // The detail flag follows --profile, because level-9 compression in the probe takes seconds.
    const auto r = probeBulkFetch(fx.plainPort(), token, benchsql::kSelectRows, s.profile, &error);
    if (!r)
        throw ovnet::WireError(QStringLiteral("wire probe: ") + error);
    // Reported whenever the rows part runs; expectedFigures lists it under rows, so this probe
    // must succeed for a rows run to exit with 0.
    report.integer("rows100k_wire_bytes", r->wireBytes);
    if (s.profile) {
        printProfile(*r, report);
        runRoundtripProfile(fx, token, s, report);
    }
}

// Scaling: throughput of n clients against one client's times the cores, the most n could get.
// One client waits on every wake-up of an idle core, which a virtual machine makes slow, so the
// cores' capacity at one client's processor time per request is printed beside it.
void runConcurrencyFigures(BenchFixture &fx, const Settings &s, BenchReport &report)
{
    // Logical cores as Qt counts them. This number sets both the ideal scaling and the capacity
    // figure.
    const int cores = QThread::idealThreadCount();
    report.integer("cores", cores);
    // Both stay 0 until the one-client run. kClientCounts starts with 1, so they are set before
    // any larger count needs them.
    double one = 0, capacity = 0;
    for (int n : kClientCounts) {
        const ConcurrencyResult r =
            runConcurrency(fx.port(), fx.serverPid(), n, s.concurrencyMs, s.maxRequestsPerClient);
        if (!r.error.isEmpty())
            throw ovnet::WireError(QStringLiteral("%1 clients: %2").arg(n).arg(r.error));
        const QByteArray prefix = "clients_" + QByteArray::number(n);
        report.figure((prefix + "_throughput_rps").constData(), r.throughputRps, 0);
        report.figure((prefix + "_p99_ms").constData(), r.p99Ms, 2);
        report.figure((prefix + "_cpu_us_per_request").constData(), r.cpuUsPerRequest, 1);
        if (n == 1) {
            one = r.throughputRps;
            // Capacity is the cores divided by one request's processor time. For example, 8 cores
            // at 200 us per request give 8e6 / 200 = 40,000 requests per second; a zero processor
            // time leaves capacity at 0, and the of_capacity figures are then skipped.
            capacity = r.cpuUsPerRequest > 0 ? cores * 1e6 / r.cpuUsPerRequest : 0;
            report.figure("clients_capacity_rps", capacity, 0);
        } else if (one > 0) {
            // Scaling against one client's rate times the cores. For example, 2,000 rps for one
            // client on 8 cores gives an ideal 16,000; 12,000 rps at 50 clients prints 0.75.
            report.figure((prefix + "_scaling").constData(), r.throughputRps / (one * cores), 2);
            if (capacity > 0)
                report.figure((prefix + "_of_capacity").constData(), r.throughputRps / capacity, 2);
        }
    }
}

// Writes through resolve from many clients at once; the run fails unless the table adds up afterwards.
void runLoadFigures(BenchFixture &fx, const Settings &s, BenchReport &report)
{
    // A single load run against the TLS port: loadClients clients, each making loadOpsPerClient
    // operations.
    const loadrun::Result r = loadrun::Run({{fx.port()}, s.loadClients, s.loadOpsPerClient});
    // Counts are printed before the consistency check, so a failing run still shows what was
    // found. Missing, unexpected and wrong-value rows are summed into one figure.
    const std::pair<const char *, qint64> counts[] = {
        {"load_clients", s.loadClients},
        {"load_inserts", r.inserts},
        {"load_updates", r.updates},
        {"load_deletes", r.deletes},
        {"load_reads", r.reads},
        {"load_rows_expected", r.rowsExpected},
        {"load_rows_found", r.rowsFound},
        {"load_rows_duplicated", r.duplicates},
        {"load_rows_missing_or_wrong", r.missing + r.unexpected + r.wrongValues},
        {"load_generator_steps", r.generatorSteps},
    };
    for (const auto &[name, value] : counts)
        report.integer(name, value);
    report.figure("load_seconds", r.seconds, 2);
    report.figure("load_throughput_ops", r.throughputOps, 0);
    report.figure("load_p99_ms", r.p99Ms, 2);
    // An inconsistent table ends the run with a WireError, after its figures have been printed.
    if (!r.consistent())
        throw ovnet::WireError(QStringLiteral("load: ") + r.summary());
}

// Subscribed clients hear of one desk's bookings: how soon, and what relaying costs the server
// against the same bookings before anyone subscribed. The targets are read on the shared day (desks
// showing the day being booked); the apart case, where nothing can be merged, is printed beside it.
void runLiveFigures(BenchFixture &fx, const Settings &s, BenchReport &report)
{
    // Printed once, because both modes below use the same subscriber and booking counts.
    report.integer("live_subscribers", s.liveSubscribers);
    report.integer("live_bookings", s.liveBookings);
    // The shared-day mode keeps the bare live_ prefix, which matches the names expectedFigures
    // requires; the apart mode is reported under live_apart_.
    const std::pair<LiveBenchMode, QByteArray> modes[] = {{LiveBenchMode::SharedDay, "live_"},
                                                          {LiveBenchMode::Apart, "live_apart_"}};
    for (const auto &[mode, prefix] : modes) {
        const LiveBenchResult r = runLiveBench(fx, s.liveSubscribers, s.liveBookings, mode);
        if (!r.error.isEmpty())
            throw ovnet::WireError(QStringLiteral("live: ") + r.error);
        // Returns a std::string, whose c_str() stays valid until the end of the report call it is
        // built in.
        const auto name = [&prefix](const char *rest) { return (prefix + rest).toStdString(); };
        report.integer(name("notifications_expected").c_str(), r.expected);
        report.integer(name("notifications_heard").c_str(), r.heard);
        report.figure(name("latency_p50_ms").c_str(), r.p50Ms, 2);
        report.figure(name("latency_p99_ms").c_str(), r.p99Ms, 2);
        report.figure(name("server_cpu_ms").c_str(), r.cpuWithUs / 1e3, 1);
        report.figure(name("server_cpu_unsubscribed_ms").c_str(), r.cpuWithoutUs / 1e3, 1);
        report.figure(name("server_cpu_idle_ms_per_s").c_str(), r.cpuIdleUs / 1e3, 1);
        // Relaying cost as processor time with subscribers against without; a zero baseline prints
        // 0 instead of dividing.
        report.figure(name("server_cpu_ratio").c_str(), r.cpuWithoutUs > 0 ? r.cpuWithUs / r.cpuWithoutUs : 0,
                      2);
    }
}

// Lists, for each part selected, the figures it must have printed. It names only a subset of each
// part's output, and report.missing checks these names in runAll.
QStringList expectedFigures(const Settings &s)
{
    QStringList names;
    if (s.parts.contains(QLatin1String("roundtrip")))
        names << QStringLiteral("roundtrip_server_us") << QStringLiteral("roundtrip_inprocess_us")
              << QStringLiteral("roundtrip_ratio") << QStringLiteral("roundtrip_loopback_floor_us")
              << QStringLiteral("roundtrip_hop_vs_floor_ratio")
              << QStringLiteral("roundtrip_vs_engine_remote_ratio");
    if (s.parts.contains(QLatin1String("rows")))
        names << QStringLiteral("rows100k_server_ms") << QStringLiteral("rows100k_inprocess_ms")
              << QStringLiteral("rows100k_ratio") << QStringLiteral("rows100k_vs_engine_remote_ratio")
              << QStringLiteral("rows100k_wire_bytes") << QStringLiteral("dataset100k_open_ms")
              << QStringLiteral("dataset100k_memory_mb") << QStringLiteral("dataset100k_wide_memory_mb");
    if (s.parts.contains(QLatin1String("tls")))
        names << QStringLiteral("tls_roundtrip_ratio") << QStringLiteral("tls_rows100k_ratio");
    // Names are built from kClientCounts with the same prefix as runConcurrencyFigures, so the two
    // must stay in step.
    if (s.parts.contains(QLatin1String("clients")))
        for (int n : kClientCounts)
            names << QStringLiteral("clients_%1_throughput_rps").arg(n)
                  << QStringLiteral("clients_%1_p99_ms").arg(n)
                  << QStringLiteral("clients_%1_cpu_us_per_request").arg(n);
    if (s.parts.contains(QLatin1String("report")))
        names << QStringLiteral("report10k_prepare_vs_fetch_ratio")
              << QStringLiteral("report10k_pdf_ms_per_page") << QStringLiteral("report10k_peak_heap_mb");
    if (s.parts.contains(QLatin1String("preview")))
        names << QStringLiteral("preview500_first_page_ms") << QStringLiteral("preview500_full_ms");
    if (s.parts.contains(QLatin1String("grid")))
        names << QStringLiteral("grid100k_open_scroll_ratio")
              << QStringLiteral("grid100k_sort_vs_dataset_ratio") << QStringLiteral("grid100k_worst_frame_ms")
              << QStringLiteral("grid100k_memory_vs_raw_ratio");
    if (s.parts.contains(QLatin1String("marks")))
        names << QStringLiteral("marks100k_vs_qset_ratio");
    if (s.parts.contains(QLatin1String("refbooks")))
        names << QStringLiteral("refbook100k_open_ratio") << QStringLiteral("refbook_lookup_ratio");
    if (s.parts.contains(QLatin1String("scheduler")))
        names << QStringLiteral("scheduler2k_worst_frame_ms")
              << QStringLiteral("scheduler2k_switch_vs_roundtrip_fetch_ratio");
    if (s.parts.contains(QLatin1String("reserves")))
        names << QStringLiteral("reserves5k_findfree_vs_fetch_ratio");
    if (s.parts.contains(QLatin1String("load")))
        names << QStringLiteral("load_throughput_ops") << QStringLiteral("load_p99_ms");
    if (s.parts.contains(QLatin1String("live")))
        names << QStringLiteral("live_latency_p50_ms") << QStringLiteral("live_latency_p99_ms")
              << QStringLiteral("live_server_cpu_ratio");
    return names;
}

// Runs the selected parts in a fixed order and checks that the expected figures were printed.
// Returns 0, 1 when setup fails or a figure is missing, or 2 when --check finds a target missed.
int runAll(const Settings &s)
{
    BenchReport report;
    report.text("mode", s.quick ? QStringLiteral("quick") : QStringLiteral("full"));
    // Targets are printed before any measurement.
    BenchTargets::print(report);
    BenchFixture fx;
    QString error;
    // Setup failures return 1 directly; failures inside a part arrive as WireError and are caught
    // in main.
    if (!fx.prepare(&error)) {
        std::fprintf(stderr, "orvanta-bench: %s\n", qPrintable(error));
        return 1;
    }
    InProcessBaseline local; // after the server's restart: the engine's folders apply to this process only
    if (!local.open(fx.baselineDatabase(), fx.baselineDir(), &error)) {
        std::fprintf(stderr, "orvanta-bench: in-process attachment: %s\n", qPrintable(error));
        return 1;
    }
    EngineRemote remote;
    // The engine's own server is started only when the roundtrip or rows part needs it.
    if ((s.parts.contains(QLatin1String("roundtrip")) || s.parts.contains(QLatin1String("rows"))) &&
        !remote.start(&error)) {
        std::fprintf(stderr, "orvanta-bench: the engine's own server: %s\n", qPrintable(error));
        return 1;
    }
    {
        // One login serves every part in this block, in order, and goes out of scope before the
        // parts that make their own connections.
        auto client = fx.login();
        if (s.parts.contains(QLatin1String("roundtrip")))
            runRoundtrips(*client, local, remote, fx.serverPid(), s, report);
        if (s.parts.contains(QLatin1String("rows")))
            runBulkFetches(*client, local, remote, s, report);
        if (s.parts.contains(QLatin1String("grid")))
            runGridFigures(*client, local, s, report);
        if (s.parts.contains(QLatin1String("grid1m")))
            runGrid1mFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("marks")))
            runMarksFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("refbooks")))
            runRefBooksFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("report")))
            runReportFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("preview")))
            runPreviewFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("scheduler")))
            runSchedulerFigures(*client, s, report);
        if (s.parts.contains(QLatin1String("reserves")))
            runReservesFigures(*client, s, report);
    }
    // The wire probe belongs to the rows part but runs after the shared client's block, on its own
    // plain login.
    if (s.parts.contains(QLatin1String("rows")))
        runWireProbe(fx, s, report);
    if (s.parts.contains(QLatin1String("tls")))
        runTlsFigures(fx, s, report);
    if (s.parts.contains(QLatin1String("clients")))
        runConcurrencyFigures(fx, s, report);
    if (s.parts.contains(QLatin1String("load")))
        runLoadFigures(fx, s, report);
    if (s.parts.contains(QLatin1String("live")))
        runLiveFigures(fx, s, report);
    // A missing figure fails the run with 1 even when every part returned normally. This comes
    // before the target check, so a missing figure wins over a missed target.
    const QStringList missing = report.missing(expectedFigures(s));
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "orvanta-bench: figures missing: %s\n", qPrintable(missing.join(u' ')));
        return 1;
    }
    // Targets are compared only with --check, with kCheckSlack as the allowed miss.
    if (s.check && !BenchTargets::check(report.values(), kCheckSlack, report))
        return 2;
    return 0;
}
} // namespace

// Sets up the time zone, the display platform, the application and the text tables, then runs the
// benchmarks and turns any WireError into exit code 1.
int main(int argc, char **argv)
{
    ovnet::pinLocalTimeZone(); // as the desk client does
    // Offscreen is only the default; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the grid figures need widgets, never a screen
    QApplication app(argc, argv);
    // The texts the desk shows: the report's page line and the scheduler's words are built from them.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // Loads from the data folder set on the line above, so the two calls must stay in this order.
    LoadTextTable();
    const Settings settings = parseSettings(app);
    // Only ovnet::WireError is caught here; any other exception leaves main uncaught.
    try {
        return runAll(settings);
    } catch (const ovnet::WireError &e) {
        std::fprintf(stderr, "orvanta-bench: %s\n", qPrintable(e.message()));
        return 1;
    }
}
