#pragma once

#include <QList>
#include <QtGlobal>

// Summaries of timing samples (nanoseconds).
namespace benchstats
{
double medianNs(QList<qint64> samples);
double percentileNs(QList<qint64> samples, double fraction); // fraction in (0, 1]
double mean(const QList<double> &values);
// Heap bytes in use: what held rows really cost, unlike the resident size, which keeps memory
// that earlier stages freed.
qint64 heapInUse();
// Processor time (user + system, µs) another process has used so far; 0 when it cannot be read.
double processCpuUs(qint64 pid);
} // namespace benchstats
