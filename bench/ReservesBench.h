#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// The reservations' "find free" search over 30 days × 50 resources holding 5,000 rows, against a
// single fetch of those same rows into a dataset.
struct ReservesBenchResult {
    double findFreeMs = 0; // median: fetch and search
    double fetchMs = 0;    // median: the rows of the period alone
    int rows = 0;
    int stretches = 0;
    QString error;
};

ReservesBenchResult runReservesBench(ovnet::WireClient &client, int repetitions);
