#pragma once

#include <QString>

// N client threads against one server, all doing the trivial statement at once.
struct ConcurrencyResult {
    double throughputRps = 0;
    double p99Ms = 0;
    qint64 requests = 0;
    QString error; // empty when every client finished cleanly
};

ConcurrencyResult runConcurrency(quint16 port, int clients, int durationMs, int maxRequestsPerClient);
