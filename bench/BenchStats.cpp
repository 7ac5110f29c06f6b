/*
 * Summarizes timing samples and reads memory and processor use. Each summary takes its samples by
 * value and sorts that copy, so the caller's list keeps its order.
 */
#include "BenchStats.h"

#include <ctime>
#include <malloc.h>
#include <QFile>
#include <unistd.h>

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
    // An even count averages the two middle values: 1, 3, 5, 7 gives 4.
    return n % 2 ? double(samples[n / 2]) : (double(samples[n / 2 - 1]) + double(samples[n / 2])) / 2;
}

double percentileNs(QList<qint64> samples, double fraction)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank: 200 samples at 0.99 give rank 198, the 198th smallest at index 197; the bound
    // keeps a fraction near 0 at index 0.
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
    // uordblks is the glibc count of bytes in allocated heap blocks.
    return qint64(mallinfo2().uordblks);
}

} // namespace benchstats

double benchstats::processCpuUs(qint64 pid)
{
    // The process's CPU-time clock counts in nanoseconds; /proc counts in ticks of 10 ms.
    clockid_t clock;
    timespec ts;
    if (pid > 0 && clock_getcpuclockid(pid_t(pid), &clock) == 0 && clock_gettime(clock, &ts) == 0)
        return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fewer than 13 fields after the command leaves no utime and stime to read.
    if (f.size() <= 12)
        return 0;
    return double(f[11].toLongLong() + f[12].toLongLong()) * 1e6 / double(sysconf(_SC_CLK_TCK));
}
