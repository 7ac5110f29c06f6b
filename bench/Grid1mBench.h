#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// A million-row book in the list grid in grid mode: the rows stay in a cursor on the server and come
// in pages as the grid shows them. Against its baseline, the same screen fetched as a FIRST query plus
// a COUNT(*) through the same server.
struct Grid1mBenchResult {
    int rows = 0;
    double openMs = 0;          // median: open into the grid until the first screen is painted
    double screenCountMs = 0;   // median: the baseline
    double jumpMiddleMs = 0;    // scrollbar to the middle, painted
    double jumpEndMs = 0;       // to the last row, painted
    double jumpBackMs = 0;      // back to a quarter: the server reads from the start again
    double fetchedPerShown = 0; // rows fetched by the jumps against rows shown by them
    double sortMs = 0;          // header click on NAME (no index) until painted
    double sortBaselineMs = 0;  // FIRST screen ORDER BY NAME plus COUNT(*)
    double searchMs = 0;        // incremental search of a name near the end, on the server
    double worstFrameMs = 0;    // paging down from the top
    double memoryMb = 0;        // heap growth from before the open to after every step above
    QString error;
};

// Fills BENCH_MILLION (made empty by the fixture) on first use.
Grid1mBenchResult runGrid1mBench(ovnet::WireClient &client, int repetitions, int pages);
