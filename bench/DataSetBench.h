#pragma once

#include <QString>
#include <QtGlobal>

class TovDataSet;

namespace ovnet
{
class WireClient;
}

// A 100,000-row statement (the narrow one unless given) opened into the client's dataset and bound to its
// item model.
struct DataSetBenchResult {
    double openMs = 0;    // median: open, rows in memory, model bound
    double memoryMb = 0;  // heap growth while the dataset and model hold the rows
    double rawDataMb = 0; // the values themselves: fixed-size cells plus text bytes
    QString error;
};

DataSetBenchResult runDataSetBench(ovnet::WireClient &client, int repetitions, const QString &sql = {});
// The values themselves: 8 bytes per fixed-size cell plus the UTF-8 bytes of texts.
double rawDataBytes(const TovDataSet &dataSet);
