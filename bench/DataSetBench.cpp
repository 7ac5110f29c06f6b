/*
 * Measures opening a 100,000-row statement into the client's dataset and binding it to the item
 * model. Each repetition is timed and summarized as a median, alongside the heap growth and the
 * size of the raw values.
 */
#include "DataSetBench.h"

#include "BenchSql.h"
#include "BenchStats.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"

#include <algorithm>
#include <QElapsedTimer>

double rawDataBytes(const TovDataSet &q)
{
    double bytes = 0;
    for (int r = 0; r < q.RecordCount(); ++r)
        for (int c = 0; c < q.FieldCount(); ++c) {
            const QVariant v = q.valueAt(r, c);
            // A non-text cell counts 8 bytes whatever its type; a text counts its UTF-8 length, so
            // a Cyrillic letter counts two bytes.
            bytes += v.typeId() == QMetaType::QString ? v.toString().toUtf8().size() : 8;
        }
    return bytes;
}

DataSetBenchResult runDataSetBench(ovnet::WireClient &client, int repetitions, const QString &sql)
{
    DataSetBenchResult result;
    TovLogDialogs benchDialogs;
    TovMainSettings settings(benchDialogs);
    settings.SetClient(&client);
    QList<double> times;
    try {
        for (int i = 0; i < repetitions; ++i) {
            // Read before the query exists and again while query and model still hold the rows,
            // since both end with this pass.
            const qint64 before = benchstats::heapInUse();
            TovQuery q;
            settings.BindQuery(&q);
            q.SetSQLText(sql.isEmpty() ? QString(benchsql::kSelectRows) : sql);
            QElapsedTimer t;
            t.start();
            q.Open();
            TovDataSetModel model(&q);
            const QVariant last = model.data(model.index(model.rowCount() - 1, 1));
            times << t.nsecsElapsed() / 1e6;
            // The timing includes reading a last-row cell; an empty value there counts as a failed
            // open.
            if (model.rowCount() != benchsql::kRowCount || last.toString().isEmpty()) {
                result.error = QStringLiteral("dataset holds %1 rows").arg(model.rowCount());
                return result;
            }
            result.memoryMb =
                std::max(result.memoryMb, (benchstats::heapInUse() - before) / (1024.0 * 1024.0));
            result.rawDataMb = rawDataBytes(q) / (1024.0 * 1024.0);
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    std::sort(times.begin(), times.end());
    // Element size/2 of the sorted times: the middle for an odd count, the upper middle for an
    // even one.
    result.openMs = times.value(times.size() / 2);
    return result;
}
