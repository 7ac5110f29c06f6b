// Any grid written out as people use it: an XLSX workbook with typed cells, CSV in the user's locale,
// and the selected cells as tab-separated text and HTML for the clipboard. What is written is what
// the grid shows: its visible columns in their order and captions, its rows in the current sort and
// filter, group headers and their sums.
#pragma once

#include <functional>
#include <QList>
#include <QString>

class QMimeData;
class TovDBGrid;

class TovGridExport
{
public:
    // Called every few hundred rows with (rows written, rows in all); false stops the export.
    using Progress = std::function<bool(int done, int total)>;
    // A source row to write (the data set's row number); none: every row.
    using RowFilter = std::function<bool(int sourceRow)>;

    // The grid's columns as shown, left to right (the fixed band first).
    static QList<int> VisibleColumns(const TovDBGrid &grid);
    // Writes by the extension ("xlsx" or "csv"); into a temporary file renamed at the end, so a
    // failed or stopped export leaves nothing behind. False with the reason in `error` (empty
    // when stopped).
    static bool Export(const TovDBGrid &grid, const QString &fileName, QString *error,
                       const RowFilter &rows = {}, const Progress &progress = {});
    // The selected cells (the focused one when nothing is selected) as text/plain (tabs, lines)
    // and text/html (a table), so a paste into a spreadsheet keeps the columns.
    static QMimeData *SelectionMime(const TovDBGrid &grid);
};
