#include "ConcurrencyBench.h"

#include "BenchStats.h"
#include "ClientWorker.h"

#include <memory>
#include <QElapsedTimer>
#include <vector>

namespace
{
ConcurrencyResult summarize(const std::vector<std::unique_ptr<ClientWorker>> &workers, qint64 wallNs)
{
    ConcurrencyResult r;
    QList<qint64> all;
    for (const auto &w : workers) {
        if (!w->error().isEmpty() && r.error.isEmpty())
            r.error = w->error();
        all << w->latencies();
    }
    r.requests = all.size();
    r.throughputRps = wallNs > 0 ? double(all.size()) * 1e9 / double(wallNs) : 0;
    r.p99Ms = benchstats::percentileNs(all, 0.99) / 1e6;
    return r;
}
} // namespace

ConcurrencyResult runConcurrency(quint16 port, int clients, int durationMs, int maxRequestsPerClient)
{
    ClientWorker::Gate gate;
    std::vector<std::unique_ptr<ClientWorker>> workers;
    for (int i = 0; i < clients; ++i) {
        workers.push_back(std::make_unique<ClientWorker>(port, gate, durationMs, maxRequestsPerClient));
        workers.back()->start();
    }
    gate.ready.acquire(clients);
    QElapsedTimer wall;
    wall.start();
    gate.go.release(clients);
    for (const auto &w : workers)
        w->wait();
    return summarize(workers, wall.nsecsElapsed());
}
