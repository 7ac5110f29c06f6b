/*
 * Times requests through a logged-in WireClient and returns the raw nanosecond samples. roundtrips
 * runs the trivial statement after untimed warm-ups and checks that it returns one row.
 * noDatabaseRoundtrips calls GetUserIDByToken with the client's own token. bulkFetches opens the
 * bench rows and checks their row and column counts. A failed check throws WireError.
 */
#include "ServerBench.h"

#include "BenchSql.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"

#include <QElapsedTimer>

namespace serverbench
{

QList<qint64> roundtrips(ovnet::WireClient &client, int warmup, int iterations)
{
    // Warm-up results are discarded and not checked.
    for (int i = 0; i < warmup; ++i)
        client.open(benchsql::kTrivial, {});
    QList<qint64> samples;
    samples.reserve(iterations);
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        const ovnet::WireDataset ds = client.open(benchsql::kTrivial, {});
        // The sample is taken before the row check, so the check's cost is excluded.
        samples << clock.nsecsElapsed();
        if (ds.rows.size() != 1)
            throw ovnet::WireError(QStringLiteral("trivial statement returned %1 rows").arg(ds.rows.size()));
    }
    return samples;
}

QList<qint64> noDatabaseRoundtrips(ovnet::WireClient &client, int iterations)
{
    QList<qint64> samples;
    samples.reserve(iterations);
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        // The reply is neither kept nor checked.
        client.callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("GetUserIDByToken"),
                            {client.token()});
        samples << clock.nsecsElapsed();
    }
    return samples;
}

QList<qint64> bulkFetches(ovnet::WireClient &client, int repetitions)
{
    QList<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < repetitions; ++i) {
        clock.start();
        const ovnet::WireDataset ds = client.open(benchsql::kSelectRows, {});
        samples << clock.nsecsElapsed();
        // Both dimensions are checked, though the message reports only the row count.
        if (ds.rows.size() != benchsql::kRowCount || ds.columns.size() != benchsql::kColumnCount)
            throw ovnet::WireError(QStringLiteral("bulk fetch returned %1 rows").arg(ds.rows.size()));
    }
    return samples;
}

} // namespace serverbench
