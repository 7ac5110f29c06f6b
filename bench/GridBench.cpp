/*
 * Times the list grid against the data layer alone, both bound through the same settings and
 * client. Each repetition first opens the plain and the NAME-sorted statements through a bare
 * query and its item model. It then builds a grid in grid mode, opens the query into it, scrolls
 * to the bottom and paints. Next it clicks the NAME header and checks that the statement now ends
 * in ORDER BY NAME and still has every row, then exports the grid to xlsx and csv in a temporary
 * folder while sampling the heap. Any failure or exception returns at once with error set;
 * otherwise the collected timings are reduced to medians.
 */
#include "GridBench.h"

#include "BenchSql.h"
#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "DataSetBench.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridExport.h"
#include "grid/TovGridModel.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

namespace
{
// The sort baseline is the bench table's plain select with ORDER BY NAME appended, the same ending
// the header click is checked for below.
const QString kSortedRows = QString(benchsql::kSelectRows) + QStringLiteral("\n ORDER BY NAME");

// Takes the upper median, the element at size/2 after sorting, so 4 samples give the third
// smallest. An empty list gives 0 through QList::value's default. The list is taken by value, so
// the caller's order is kept.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.value(v.size() / 2);
}

// Pending events are handled first so scroll and model changes reach the view. The viewport is
// then repainted synchronously, so every timed step includes the paint.
void paint(TovDBGrid &grid)
{
    QApplication::processEvents();
    grid.View()->viewport()->repaint();
}

// The data layer alone: open the statement and bind the item model, read the last row.
double dataSetOpen(TovMainSettings &settings, const QString &sql)
{
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(sql);
    QElapsedTimer t;
    t.start();
    q.Open();
    TovDataSetModel model(&q);
    // Asks for the last row's second column, the counterpart of the grid scrolling to its last
    // row; this read is inside the timed span.
    model.data(model.index(model.rowCount() - 1, 1));
    return t.nsecsElapsed() / 1e6;
}

std::unique_ptr<TovDBGrid> makeGrid()
{
    auto grid = std::make_unique<TovDBGrid>();
    grid->setObjectName(QStringLiteral("dbgBench"));
    grid->InitSetting();
    for (const char *f : {"ID", "NAME", "AMOUNT", "STAMP", "RATIO"}) {
        TovColumn *c = grid->CreateColumn();
        c->SetFieldName(QString::fromLatin1(f));
        c->SetCaption(QString::fromLatin1(f));
        c->SetWidth(140);
    }
    grid->SetGridMode(true);
    grid->resize(900, 600);
    grid->show();
    return grid;
}

// Page by page from the top, then jumps across the whole list; each step is one repaint.
QList<double> pageThrough(TovDBGrid &grid, int pages)
{
    QList<double> frames;
    QScrollBar *bar = grid.View()->verticalScrollBar();
    QElapsedTimer t;
    bar->setValue(0);
    for (int i = 0; i < pages * 2; ++i) {
        t.start();
        // The first `pages` steps move down one page each. The next `pages` steps jump to
        // maximum*(i-pages)/pages, so pages=4 gives 0, a quarter, a half and three quarters of the
        // range. The product is widened to qint64 so a large maximum times the step count cannot
        // overflow int.
        if (i < pages)
            bar->setValue(bar->value() + bar->pageStep());
        else
            bar->setValue(int(qint64(bar->maximum()) * (i - pages) / pages));
        paint(grid);
        frames << t.nsecsElapsed() / 1e6;
    }
    return frames;
}
} // namespace

GridBenchResult runGridBench(ovnet::WireClient &client, int repetitions, int pages)
{
    GridBenchResult r;
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs);
    settings.SetClient(&client);
    QList<double> openScroll, baseline, sort, sortBaseline, frames, xlsx, csv;
    QTemporaryDir dir;
    try {
        for (int i = 0; i < repetitions; ++i) {
            baseline << dataSetOpen(settings, QString(benchsql::kSelectRows));
            sortBaseline << dataSetOpen(settings, kSortedRows);
            // The heap is sampled before the grid exists, so the growth covers the grid, its query
            // and the fetched rows. memoryMb keeps the largest growth seen across repetitions.
            const qint64 before = benchstats::heapInUse();
            auto grid = makeGrid();
            TovQuery q;
            settings.BindQuery(&q);
            q.SetSQLText(QString(benchsql::kSelectRows));
            grid->SetDataSource(&q);
            QElapsedTimer t;
            t.start();
            q.Open();
            grid->View()->scrollToBottom();
            paint(*grid);
            openScroll << t.nsecsElapsed() / 1e6;
            r.memoryMb = std::max(r.memoryMb, (benchstats::heapInUse() - before) / (1024.0 * 1024.0));
            r.rawDataMb = rawDataBytes(q) / (1024.0 * 1024.0);
            // If the grid model does not show exactly kRowCount rows after the scroll to the
            // bottom, the run stops here with that count in error.
            if (grid->GridModel()->rowCount() != benchsql::kRowCount) {
                r.error = QStringLiteral("grid shows %1 rows").arg(grid->GridModel()->rowCount());
                return r;
            }
            t.start();
            grid->HeaderClick(grid->ColumnByField(QStringLiteral("NAME")), false);
            paint(*grid);
            sort << t.nsecsElapsed() / 1e6;
            // The header click is judged by its effect on the query: its SQL text must end in
            // ORDER BY NAME and it must still hold every row.
            if (!q.SQLText().endsWith(QStringLiteral("ORDER BY NAME")) ||
                q.RecordCount() != benchsql::kRowCount) {
                r.error = QStringLiteral("sorted statement: ") + q.SQLText();
                return r;
            }
            // Paging is measured on the first repetition only, so frames ends up with 2*pages
            // samples whatever the repetition count.
            if (i == 0)
                frames = pageThrough(*grid, pages);
            for (const bool spreadsheet : {true, false}) {
                const qint64 held = benchstats::heapInUse();
                // The progress callback raises highest each time it is called and returns true to
                // let the export go on. The reported peak is highest minus held, the export's own
                // growth above what the grid already holds.
                qint64 highest = held; // sampled as the rows go out: the export streams, it holds no sheet
                QString error;
                t.start();
                if (!TovGridExport::Export(
                        *grid,
                        dir.filePath(spreadsheet ? QStringLiteral("grid.xlsx") : QStringLiteral("grid.csv")),
                        &error, {}, [&highest](int, int) {
                            highest = std::max(highest, benchstats::heapInUse());
                            return true;
                        })) {
                    r.error = QStringLiteral("export: ") + error;
                    return r;
                }
                (spreadsheet ? xlsx : csv) << t.nsecsElapsed() / 1e6;
                double &peak = spreadsheet ? r.exportXlsxHeapMb : r.exportCsvHeapMb;
                peak = std::max(peak, (highest - held) / (1024.0 * 1024.0));
            }
        }
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return r;
    }
    r.exportXlsxMs = median(xlsx);
    r.exportCsvMs = median(csv);
    r.openScrollMs = median(openScroll);
    r.dataSetOpenMs = median(baseline);
    r.sortMs = median(sort);
    r.sortDataSetMs = median(sortBaseline);
    // max_element is guarded because dereferencing it on an empty list would read past the end;
    // median already yields 0 for an empty list.
    r.worstFrameMs = frames.isEmpty() ? 0 : *std::max_element(frames.begin(), frames.end());
    r.medianFrameMs = median(frames);
    return r;
}
