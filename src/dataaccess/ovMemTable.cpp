/*
 * Fills and reorders a TovMemTable through the base dataset's setData, clearRows and replaceRows.
 * Loading and sorting both copy every row into a list of values indexed by column, then hand the
 * whole list back.
 */
#include "ovMemTable.h"

#include "ovValue.h"

#include <algorithm>

void TovMemTable::LoadFromDataSet(const TovDataSet &source)
{
    QList<QVariantList> copy;
    copy.reserve(source.RecordCount());
    for (int r = 0; r < source.RecordCount(); ++r) {
        QVariantList row;
        row.reserve(source.FieldCount());
        for (int c = 0; c < source.FieldCount(); ++c)
            row << source.valueAt(r, c);
        copy << row;
    }
    setData(source.columns(), std::move(copy));
}

void TovMemTable::CreateTable(const QList<ovnet::WireColumn> &columns)
{
    setData(columns, {});
}

void TovMemTable::EmptyTable()
{
    checkActive();
    clearRows();
}

void TovMemTable::SortOn(const QString &fieldNames, bool caseInsensitive, bool descending)
{
    checkActive();
    checkBrowse();
    QList<int> cols;
    // Names are split on ';', empty pieces are skipped, and each name is trimmed and resolved to
    // its column index, in priority order.
    for (const QString &n : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        cols << FieldByName(n.trimmed()).Index();
    QList<QVariantList> sorted;
    for (int r = 0; r < RecordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < FieldCount(); ++c)
            row << valueAt(r, c);
        sorted << row;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariantList &a, const QVariantList &b) {
        for (int c : cols) {
            const int d = ovvalue::compare(a.value(c), b.value(c), caseInsensitive);
            if (d)
                return descending ? d > 0 : d < 0;
        }
        // Equal rows compare false, so stable_sort keeps their previous relative order.
        return false;
    });
    replaceRows(std::move(sorted));
}
