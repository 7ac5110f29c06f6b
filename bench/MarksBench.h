#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// Ctrl+A on the 100,000-row bench table in the list grid and a mark test for every row, against the
// same walk and tests with a QSet<qint64>.
struct MarksBenchResult {
    double marksMs = 0; // median: mark all, then 100,000 look-ups
    double qsetMs = 0;  // median: the same with a QSet<qint64>
    QString error;
};

MarksBenchResult runMarksBench(ovnet::WireClient &client, int repetitions);
