#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

class BenchReport;

// The figures with a target: each is printed beside its own figure, and --check compares them.
class BenchTargets
{
public:
    enum class Kind { AtMost, AtLeast };
    struct Target {
        QByteArray figure;
        double value = 0;
        Kind kind = Kind::AtMost;
    };

    static const QList<Target> &all();
    // One "target_<figure>: value" line per target.
    static void print(BenchReport &report);
    // Prints "check_<figure>: ok|miss|not measured" for every target; false when a figure misses its
    // target by more than `slack` (0.2: 20 %). Machines shared with builds are noisy, hence the slack.
    static bool check(const QHash<QByteArray, double> &figures, double slack, BenchReport &report);
};
