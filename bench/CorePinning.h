#pragma once

#include <QList>

// Puts this thread and every thread of the given processes on one core for its lifetime, then lets
// them run anywhere again. A round trip on loopback is two wake-ups; across cores each one costs
// what the idle core takes to wake, which swung a figure 3x between runs of the same binaries.
// On one core a round trip costs the work both sides do, which is what a ratio of two paths asks.
class CorePinning
{
public:
    explicit CorePinning(const QList<qint64> &processes);
    ~CorePinning();
    CorePinning(const CorePinning &) = delete;
    CorePinning &operator=(const CorePinning &) = delete;

    bool pinned() const { return m_pinned; }

private:
    QList<qint64> m_processes;
    bool m_pinned = false;
};
