/*
 * Measures the grid over a million-row table in windowed mode. It fills the table once and opens
 * it through a grid. The open and a header sort are compared with a baseline: a FIRST query of one
 * screen plus a count. Open and baseline are timed on every repetition. Scrollbar jumps,
 * page-scroll frames, a search, the sort and heap growth are timed only on the first, since later
 * passes continue right after the baseline. A failed check returns at once with an error and no
 * medians.
 */
#include "Grid1mBench.h"

#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "grid/ovDbGrid.h"
#include "grid/TovGridModel.h"
#include "net/WireClient.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

namespace
{
constexpr int kMillion = 1000000;
const QString kColumns = QStringLiteral("ID, NAME, AMOUNT, STAMP");
const QString kBook = QStringLiteral("SELECT ID, NAME, AMOUNT, STAMP FROM BENCH_MILLION\n ORDER BY ID");

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Element size/2 of the sorted copy: the middle, or the upper middle for an even count; an
    // empty list gives 0.
    return v.value(v.size() / 2);
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

void paint(TovDBGrid &grid)
{
    QApplication::processEvents();
    grid.View()->viewport()->repaint();
}

void fill(ovnet::WireClient &client)
{
    // The insert runs only when the table does not already hold exactly a million rows, so a
    // reused database skips it.
    if (client.open(QStringLiteral("SELECT COUNT(*) FROM BENCH_MILLION"), {})
            .rows.value(0)
            .value(0)
            .toInt() == kMillion)
        return;
    // Both sides of the cross join run 0 to 999, so ID = A * 1000 + B covers 0 to 999999 once
    // each; row 999990 is A 999, B 990.
    client.execute(
        QStringLiteral("INSERT INTO BENCH_MILLION (ID, NAME, AMOUNT, STAMP)"
                       " WITH RECURSIVE N (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N"
                       " WHERE I < 999) SELECT A.I * 1000 + B.I, 'Row name number ' || (A.I * 1000 + B.I),"
                       " (A.I * 1000 + B.I) * 1.25, DATEADD((A.I * 1000 + B.I) MINUTE TO TIMESTAMP"
                       " '2024-01-01 00:00:00') FROM N A CROSS JOIN N B"),
        {});
}

std::unique_ptr<TovDBGrid> makeGrid()
{
    auto grid = std::make_unique<TovDBGrid>();
    grid->setObjectName(QStringLiteral("dbgMillion"));
    grid->InitSetting();
    for (const QString &f : kColumns.split(QStringLiteral(", "))) {
        TovColumn *c = grid->CreateColumn();
        c->SetFieldName(f);
        c->SetCaption(f);
        c->SetWidth(160);
    }
    grid->SetGridMode(true);
    grid->resize(900, 600);
    grid->show();
    return grid;
}

int shownRows(TovDBGrid &grid)
{
    QTableView *v = grid.View();
    const int top = v->rowAt(0);
    const int bottom = v->rowAt(v->viewport()->height() - 1);
    // rowAt gives -1 when the viewport's last pixel lies below the last row. The count then runs
    // from the top row to the model's end: top 0 in a 5-row model gives 5.
    return bottom < 0 ? v->model()->rowCount() - top : bottom - top + 1;
}

// The baseline: a FIRST query of the rows a screen shows, and the count, through the same server.
double screenAndCount(TovMainSettings &settings, ovnet::WireClient &client, int shown, const QString &order)
{
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(
        QStringLiteral("SELECT FIRST %1 %2 FROM BENCH_MILLION ORDER BY %3").arg(shown).arg(kColumns, order));
    QElapsedTimer t;
    t.start();
    q.Open();
    client.open(QStringLiteral("SELECT COUNT(*) FROM BENCH_MILLION"), {});
    return msSince(t);
}

// The grid paints rows not held empty and fetches them once the event loop is free.
void paintUntilShown(TovDBGrid &grid, const TovQuery &q)
{
    paint(grid);
    QTableView *v = grid.View();
    const int top = v->rowAt(0);
    const int bottom = std::max(top, v->rowAt(v->viewport()->height() - 1));
    const TovRowWindow *w = q.rowWindow();
    QElapsedTimer limit;
    limit.start();
    // Events are processed in 5 ms slices until the row window holds both the top and bottom shown
    // rows, for at most 30 s. With no row window, it only paints.
    while (w && !(w->holds(top) && w->holds(bottom)) && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    paint(grid);
}

// One scrollbar move, painted with its rows; returns its time and adds the rows it fetched and showed.
double jump(TovDBGrid &grid, const TovQuery &q, int value, qint64 *fetched, qint64 *shown)
{
    // The fetch counter is cumulative, so the difference across the jump is this jump's rows.
    const qint64 before = q.rowWindow() ? q.rowWindow()->rowsFetched() : 0;
    QElapsedTimer t;
    t.start();
    grid.View()->verticalScrollBar()->setValue(value);
    paintUntilShown(grid, q);
    const double ms = msSince(t);
    *fetched += (q.rowWindow() ? q.rowWindow()->rowsFetched() : 0) - before;
    *shown += shownRows(grid);
    return ms;
}
} // namespace

Grid1mBenchResult runGrid1mBench(ovnet::WireClient &client, int repetitions, int pages)
{
    Grid1mBenchResult r;
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs);
    settings.SetClient(&client);
    QList<double> open, baseline, sort, sortBaseline;
    try {
        fill(client);
        // Taken once before the loop; memoryMb is the growth while the first pass's grid and query
        // are alive.
        const qint64 before = benchstats::heapInUse();
        for (int i = 0; i < repetitions; ++i) {
            auto grid = makeGrid();
            TovQuery q;
            settings.BindQuery(&q);
            q.SetSQLText(kBook);
            grid->SetDataSource(&q);
            QElapsedTimer t;
            t.start();
            q.Open();
            paint(*grid);
            open << msSince(t);
            r.rows = grid->GridModel()->rowCount();
            // Both a missing row window and any count other than a million fail the open, the
            // first marked "whole" in the error.
            if (!q.Windowed() || r.rows != kMillion) {
                r.error =
                    QStringLiteral("the grid shows %1 rows%2").arg(r.rows).arg(q.Windowed() ? "" : ", whole");
                return r;
            }
            const int shown = shownRows(*grid);
            baseline << screenAndCount(settings, client, shown, QStringLiteral("ID"));
            if (i > 0)
                continue;
            QScrollBar *bar = grid->View()->verticalScrollBar();
            qint64 fetched = 0, seen = 0;
            r.jumpMiddleMs = jump(*grid, q, bar->maximum() / 2, &fetched, &seen);
            r.jumpEndMs = jump(*grid, q, bar->maximum(), &fetched, &seen);
            r.jumpBackMs = jump(*grid, q, bar->maximum() / 4, &fetched, &seen);
            // Rows fetched over rows shown across the three jumps; the max keeps the divisor at
            // least 1.
            r.fetchedPerShown = double(fetched) / double(std::max<qint64>(1, seen));
            bar->setValue(0);
            paint(*grid);
            QList<double> frames;
            for (int p = 0; p < pages; ++p) {
                t.start();
                bar->setValue(bar->value() + bar->pageStep());
                paint(*grid); // an empty paint, then the fetch in the next turn: both are frames
                frames << msSince(t);
                t.start();
                QCoreApplication::processEvents();
                frames << msSince(t);
            }
            // The slowest of the 2 x pages frames, with painting and fetching counted apart.
            r.worstFrameMs = *std::max_element(frames.begin(), frames.end());
            t.start();
            // The search must land on ID 999990, whose name fill built as "Row name number
            // 999990".
            if (!q.Locate(QStringLiteral("NAME"), {QStringLiteral("row name number 999990")}, true, true) ||
                q.FieldByName(QStringLiteral("ID")).AsInteger() != 999990) {
                r.error = QStringLiteral("search did not find row 999990");
                return r;
            }
            paint(*grid);
            r.searchMs = msSince(t);
            t.start();
            // Clicking the NAME header must leave a statement ending in ORDER BY NAME that is
            // still windowed; the baseline then orders its screen query by NAME too.
            grid->HeaderClick(grid->ColumnByField(QStringLiteral("NAME")), false);
            paint(*grid);
            sort << msSince(t);
            if (!q.SQLText().endsWith(QStringLiteral("ORDER BY NAME")) || !q.Windowed()) {
                r.error = QStringLiteral("sorted statement: ") + q.SQLText();
                return r;
            }
            sortBaseline << screenAndCount(settings, client, shown, QStringLiteral("NAME"));
            r.memoryMb = (benchstats::heapInUse() - before) / (1024.0 * 1024.0);
        }
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return r;
    }
    // Sort and its baseline hold one sample each, taken on the first pass.
    r.openMs = median(open);
    r.screenCountMs = median(baseline);
    r.sortMs = median(sort);
    r.sortBaselineMs = median(sortBaseline);
    return r;
}
