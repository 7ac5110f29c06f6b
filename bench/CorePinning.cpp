/*
 * Pins this thread and every thread of the listed processes to the first core this thread may use,
 * and allows all cores again on destruction. pinned() is true only if every call succeeded and
 * each process had threads to set.
 */
#include "CorePinning.h"

#include <QDir>

#include <sched.h>

namespace
{
// Every thread of a process (the affinity of a Linux thread is its own).
bool setAffinity(qint64 pid, const cpu_set_t &set)
{
    bool all = true;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks)
        all = sched_setaffinity(pid_t(task.toLongLong()), sizeof set, &set) == 0 && all;
    return all && !tasks.isEmpty();
}

cpu_set_t cores(bool onlyFirst)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        CPU_SET(0, &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        CPU_SET(cpu, &set);
        // Only the lowest allowed core is wanted, so the loop ends at the first set bit.
        if (onlyFirst)
            break;
    }
    return set;
}
} // namespace

CorePinning::CorePinning(const QList<qint64> &processes) : m_processes(processes)
{
    const cpu_set_t one = cores(true);
    m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    for (qint64 pid : m_processes)
        m_pinned = setAffinity(pid, one) && m_pinned;
}

CorePinning::~CorePinning()
{
    cpu_set_t any;
    CPU_ZERO(&any);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(cpu, &any); // the kernel keeps only the cores that exist
    sched_setaffinity(0, sizeof any, &any);
    for (qint64 pid : m_processes)
        setAffinity(pid, any);
}
