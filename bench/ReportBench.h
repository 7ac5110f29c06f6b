#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace ovnet
{
class WireClient;
}

// A 10,000-row report (groups with totals, page numbers) prepared through the report query component
// and exported to PDF, against the plain fetch of the same rows into the client's dataset.
struct ReportBenchResult {
    double fetchMs = 0;   // median: the statement opened into a TovQuery
    double prepareMs = 0; // median: the report prepared (its own fetch included)
    double pdfMs = 0;     // median: the prepared pages written to PDF
    // Every other export ("xlsx", "csv"... and "orp", the prepared file) by its extension: median ms
    // (the pictures, one file a page, once).
    QList<QPair<QString, double>> exportMs;
    int pages = 0;
    double heapMb = 0;     // heap growth while the prepared report is held
    double peakHeapMb = 0; // heap growth at its highest, sampled after each stage
    QString error;
};

ReportBenchResult runReportBench(ovnet::WireClient &client, int repetitions);

// A report of about 500 pages in the preview window: the time until its first page is shown (the
// rest still being laid out) against the time until every page is ready.
struct PreviewBenchResult {
    double firstPageMs = 0; // median
    double fullMs = 0;      // median
    int pages = 0;
    QString error;
};

PreviewBenchResult runPreviewBench(ovnet::WireClient &client, int repetitions);
