#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class TovDBGrid;
class TovDataSetModel;

// What a grid view shows: the grid's columns (in column order) over the data set's item model.
// Rows follow the data set one by one; while the grid groups by a column, the rows are the groups'
// header rows, their records and a footer row with the sums of the numeric columns.
class TovGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { RowKindRole = Qt::UserRole + 1, SourceRowRole };
    enum RowKind { DataRow, GroupRow, FooterRow };

    TovGridModel(TovDBGrid *grid, TovDataSetModel *source);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The data set's row of a view row, -1 for group and footer rows; and back.
    int sourceRow(int row) const;
    int viewRow(int sourceRow) const;
    RowKind rowKind(int row) const;
    bool grouped() const { return m_groupColumn >= 0; }
    // A cell value by field, for style rules that read other columns of the row (NULL when absent).
    QVariant fieldValue(int sourceRow, const QString &fieldName) const;

    void columnsReset(); // the grid's columns changed
    void regroup();      // grouping switched or the rows changed while grouped

private:
    struct Item {
        RowKind kind;
        int row;   // source row for data rows; the group's first item for the others
        int count; // records of the group
    };
    std::vector<Item> buildGroups(); // also fills m_viewOfRow
    int fieldOf(int column) const;
    QVariant groupKey(int sourceRow) const;
    QVariant footerValue(int item, int column) const;
    void connectSource();

    TovDBGrid *m_grid;
    QPointer<TovDataSetModel> m_source;
    std::vector<int> m_fields; // field index per grid column, -1 when the data set lacks it
    int m_columns = 0;
    int m_groupColumn = -1;
    std::vector<Item> m_items;    // while grouped
    std::vector<int> m_viewOfRow; // source row -> item, while grouped
};
