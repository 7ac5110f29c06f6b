#pragma once

#include <QList>
#include <QtGlobal>

// Summaries of timing samples (nanoseconds).
namespace benchstats
{
double medianNs(QList<qint64> samples);
double percentileNs(QList<qint64> samples, double fraction); // fraction in (0, 1]
double mean(const QList<double> &values);
} // namespace benchstats
