/*
 * Runs the concurrency measurement. It starts one ClientWorker per client and waits until all have
 * logged in or failed. It then times the window from the go signal until every thread has ended,
 * summing processor time over that same window.
 */
#include "ConcurrencyBench.h"

#include "BenchStats.h"
#include "ClientWorker.h"

#include <memory>
#include <QElapsedTimer>
#include <QFile>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
// Processor time (user + system, µs) of this process and of the server process.
double cpuUs(qint64 serverPid)
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    // RUSAGE_SELF covers every thread of this process, so the clients' own work counts too.
    double us = double(self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e6 +
                double(self.ru_utime.tv_usec + self.ru_stime.tv_usec);
    return us + benchstats::processCpuUs(serverPid);
}

ConcurrencyResult summarize(const std::vector<std::unique_ptr<ClientWorker>> &workers, qint64 wallNs)
{
    ConcurrencyResult r;
    QList<qint64> all;
    for (const auto &w : workers) {
        // Only the first error found is kept; a failed worker's latencies still count.
        if (!w->error().isEmpty() && r.error.isEmpty())
            r.error = w->error();
        all << w->latencies();
    }
    r.requests = all.size();
    // Requests over the whole wall time: 10,000 requests in 2 s give 5,000 per second.
    r.throughputRps = wallNs > 0 ? double(all.size()) * 1e9 / double(wallNs) : 0;
    r.p99Ms = benchstats::percentileNs(all, 0.99) / 1e6;
    return r;
}
} // namespace

ConcurrencyResult runConcurrency(quint16 port, qint64 serverPid, int clients, int durationMs,
                                 int maxRequestsPerClient)
{
    ClientWorker::Gate gate;
    std::vector<std::unique_ptr<ClientWorker>> workers;
    for (int i = 0; i < clients; ++i) {
        workers.push_back(std::make_unique<ClientWorker>(port, gate, durationMs, maxRequestsPerClient));
        workers.back()->start();
    }
    gate.ready.acquire(clients);
    QElapsedTimer wall;
    // Read only after every worker is ready, so logins stay out of the per-request cost.
    const double cpuBefore = cpuUs(serverPid);
    wall.start();
    gate.go.release(clients);
    for (const auto &w : workers)
        w->wait();
    ConcurrencyResult r = summarize(workers, wall.nsecsElapsed());
    if (r.requests > 0)
        r.cpuUsPerRequest = (cpuUs(serverPid) - cpuBefore) / double(r.requests);
    return r;
}
