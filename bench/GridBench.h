#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// The 100,000-row bench table in the list grid (grid mode, offscreen): open and scroll to the
// end, a header click that sorts on the server, paging frame by frame, and what the client holds.
struct GridBenchResult {
    double openScrollMs = 0;  // median: open into the grid, scroll to the last row, painted
    double dataSetOpenMs = 0; // median: the data layer's open of the same rows, bound to its model
    double sortMs = 0;        // median: header click on NAME until the sorted rows are painted
    double sortDataSetMs = 0; // median: the data layer's open of the same statement with ORDER BY NAME
    double worstFrameMs = 0;  // paging through the list: the slowest repaint
    double medianFrameMs = 0;
    double memoryMb = 0;  // heap growth while the grid shows the rows
    double rawDataMb = 0; // the values themselves
    // The shown grid exported (median ms) and the heap's growth while exporting, above the grid's own.
    double exportXlsxMs = 0, exportCsvMs = 0;
    double exportXlsxHeapMb = 0, exportCsvHeapMb = 0;
    QString error;
};

GridBenchResult runGridBench(ovnet::WireClient &client, int repetitions, int pages);
