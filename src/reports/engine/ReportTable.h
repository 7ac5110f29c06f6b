// A prepared report as rows and columns, for the table-shaped exports: every text object becomes a
// cell, placed by its position on its page. Columns are shared by all pages; rows follow each other.
#pragma once

#include "PreparedReport.h"

#include <vector>

namespace ovrep
{

class ReportTable
{
public:
    struct Cell {
        int row = 0, column = 0;
        const PreparedObject *object = nullptr;
    };
    struct Page {
        int firstRow = 0, rowCount = 0;
        std::vector<Cell> cells; // by row, then by column
    };

    explicit ReportTable(const PreparedReport &report);

    int columnCount() const { return int(m_columnLefts.size()); }
    int rowCount() const { return m_rowCount; }
    const std::vector<Page> &pages() const { return m_pages; }
    // The distance to the next column in mm (30 for the last one).
    double columnWidth(int column) const;

private:
    std::vector<int> m_columnLefts; // half millimetres
    std::vector<Page> m_pages;
    int m_rowCount = 0;
};

} // namespace ovrep
