/*
 * Times marking every row of the bench table in the list grid against the same work done with a
 * QSet. runMarksBench opens the bench rows into a TovQuery that settings bind to the given client,
 * and attaches a grid with one NAME column. In each repetition it sends Ctrl+A to a new
 * TovInsertRecord and tests every row's ID against its marks, then repeats the walk and the tests
 * with markAllInASet. Both timings include the look-ups. A count mismatch or an exception ends the
 * run with an error; otherwise the result holds medians in milliseconds.
 */
#include "MarksBench.h"

#include "BenchSql.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "grid/ovDbGrid.h"
#include "grid/TovInsertRecord.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QSet>

namespace
{
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorts, then takes the element at size/2, so an even count gives the upper of the two middle
    // values (4 samples give index 2). An empty list gives 0.0 through value().
    return v.value(v.size() / 2);
}

// Every row's identifier tested as the grid's row indicator reads it.
int lookUps(const TovDataSet &ds, int idColumn, const std::function<bool(qint64)> &marked)
{
    // Reads each row by index rather than by moving the cursor, so the dataset's current row stays
    // where it is.
    int found = 0;
    for (int row = 0; row < ds.RecordCount(); ++row)
        found += marked(ds.valueAt(row, idColumn).toLongLong()) ? 1 : 0;
    return found;
}

// The walk of mark-all, with a QSet in place of the marks.
QSet<qint64> markAllInASet(TovDataSet &ds)
{
    QSet<qint64> set;
    // Controls are disabled while the cursor walks every row; First() puts the cursor back on the
    // first row before they are enabled again.
    ds.DisableControls();
    const TovField &f = ds.FieldByName(QStringLiteral("ID"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // A null ID counts as 0, and like any other non-positive ID it is skipped.
        const qint64 id = f.IsNull() ? 0 : f.AsInteger();
        if (id > 0)
            set.insert(id);
    }
    ds.First();
    ds.EnableControls();
    return set;
}
} // namespace

MarksBenchResult runMarksBench(ovnet::WireClient &client, int repetitions)
{
    MarksBenchResult r;
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs);
    settings.SetClient(&client);
    TovQuery q;
    settings.BindQuery(&q);
    q.SetSQLText(QString(benchsql::kSelectRows));
    TovDBGrid grid;
    grid.InitSetting();
    grid.CreateColumn()->SetFieldName(QStringLiteral("NAME"));
    grid.SetDataSource(&q);
    QList<double> marks, qset;
    try {
        q.Open();
        const int idColumn = q.FieldByName(QStringLiteral("ID")).Index();
        for (int i = 0; i < repetitions; ++i) {
            // A new TovInsertRecord in each repetition, so each Ctrl+A starts with no marks.
            TovInsertRecord ins;
            ins.SetGrid(&grid);
            ins.SetFieldId(QStringLiteral("ID"));
            QElapsedTimer t;
            t.start();
            ins.KeyDown(Qt::Key_A, 4); // Ctrl+A
            const int found = lookUps(q, idColumn, [&ins](qint64 id) { return ins.IsInserted(id); });
            marks << t.nsecsElapsed() / 1e6;
            t.start();
            const QSet<qint64> set = markAllInASet(q);
            const int inSet = lookUps(q, idColumn, [&set](qint64 id) { return set.contains(id); });
            qset << t.nsecsElapsed() / 1e6;
            // identifiers below 1 are never marked: the table's first row has 0
            if (found != inSet || found < benchsql::kRowCount - 1) {
                // Returns before the medians are taken, so marksMs and qsetMs stay 0 when the
                // error is set.
                r.error = QStringLiteral("marked %1 of %2 rows, the set holds %3")
                              .arg(found)
                              .arg(benchsql::kRowCount)
                              .arg(inSet);
                return r;
            }
        }
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
        return r;
    }
    // With zero repetitions both lists are empty and both medians are 0.
    r.marksMs = median(marks);
    r.qsetMs = median(qset);
    return r;
}
