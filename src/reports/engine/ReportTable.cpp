// Rows and columns on a half-millimetre grid: objects whose edges meet there share a row or column.
#include "ReportTable.h"

#include <algorithm>
#include <map>
#include <set>

namespace ovrep
{

namespace
{
int mmKey(double mm)
{
    // Rounds to half millimetres: 10.2 mm gives 20 and 10.3 mm gives 21, so those two edges land
    // in different columns.
    return qRound(mm * 2);
}

bool isCell(const PreparedObject &o)
{
    // Only text objects with text count; all other objects are left out of the table.
    return o.source->kind == ObjectKind::Text && !o.text.isEmpty();
}
} // namespace

ReportTable::ReportTable(const PreparedReport &report)
{
    // A set sorts and deduplicates the left edges of every page, so all pages share one column
    // list.
    std::set<int> lefts;
    for (const PreparedPage &p : report.pages)
        for (const PreparedObject &o : p.objects)
            if (isCell(o))
                lefts.insert(mmKey(o.rect.left()));
    m_columnLefts.assign(lefts.begin(), lefts.end());
    for (const PreparedPage &p : report.pages) {
        // The map is sorted by top, so row numbers grow down the page and continue after the
        // previous page's rows.
        std::map<int, int> rows; // top -> row on this page
        for (const PreparedObject &o : p.objects)
            if (isCell(o))
                rows.emplace(mmKey(o.rect.top()), 0);
        int n = 0;
        for (auto &[top, row] : rows)
            row = m_rowCount + n++;
        Page page{m_rowCount, n, {}};
        for (const PreparedObject &o : p.objects) {
            if (!isCell(o))
                continue;
            const auto column =
                std::lower_bound(m_columnLefts.begin(), m_columnLefts.end(), mmKey(o.rect.left()));
            page.cells.push_back({rows.at(mmKey(o.rect.top())), int(column - m_columnLefts.begin()), &o});
        }
        // A stable sort keeps page order for cells sharing a row and column.
        std::stable_sort(page.cells.begin(), page.cells.end(), [](const Cell &a, const Cell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        m_rowCount += n;
        m_pages.push_back(std::move(page));
    }
}

double ReportTable::columnWidth(int column) const
{
    if (column + 1 >= columnCount())
        return 30.0;
    // E.g. lefts 20 and 50 half-millimetres give (50 - 20) / 2 = 15 mm.
    return (m_columnLefts.at(size_t(column) + 1) - m_columnLefts.at(size_t(column))) / 2.0;
}

} // namespace ovrep
