#include "BenchStats.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>

namespace benchstats
{

double medianNs(QList<qint64> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 ? double(samples[n / 2]) : (double(samples[n / 2 - 1]) + double(samples[n / 2])) / 2;
}

double percentileNs(QList<qint64> samples, double fraction)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = qsizetype(std::ceil(fraction * double(samples.size())));
    return double(samples[qBound<qsizetype>(0, rank - 1, samples.size() - 1)]);
}

double mean(const QList<double> &values)
{
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

} // namespace benchstats
