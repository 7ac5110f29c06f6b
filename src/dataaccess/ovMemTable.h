#pragma once

#include "ovDataSet.h"

// A local table: copies rows from another dataset and offers indexes, ranges, filters and sorting.
class TovMemTable : public TovDataSet
{
    Q_OBJECT
public:
    explicit TovMemTable(QObject *parent = nullptr) : TovDataSet(parent) {}

    // Takes the structure and all visible rows of `source`, in its current order.
    void LoadFromDataSet(const TovDataSet &source);
    void CreateTable(const QList<ovnet::WireColumn> &columns);
    void EmptyTable();
    // Sorts the rows in place ("A;B"); later index changes start from this order.
    void SortOn(const QString &fieldNames, bool caseInsensitive = false, bool descending = false);
};
