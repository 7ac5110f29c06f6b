#pragma once

#include <QString>

// N client threads against one server, all doing the trivial statement at once.
struct ConcurrencyResult {
    double throughputRps = 0;
    double p99Ms = 0;
    qint64 requests = 0;
    double cpuUsPerRequest = 0; // server and client processes together, user + system
    QString error;              // empty when every client finished cleanly
};

// serverPid: whose processor time counts with this process's (0: this process only).
ConcurrencyResult runConcurrency(quint16 port, qint64 serverPid, int clients, int durationMs,
                                 int maxRequestsPerClient);
