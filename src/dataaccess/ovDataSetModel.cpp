/*
 * Adapts a TovDataSet to Qt's table model. setDataSet wires the dataset's signals to model
 * notifications, and reset captures the row and column counts that rowCount and columnCount
 * report. Row inserts, removals and moves are relayed as begin/end pairs, with m_rows adjusted
 * between them. Value changes become dataChanged over whole rows. data, headerData and flags read
 * through the dataset's fields by column, and setData writes one cell through the dataset's edit
 * cycle.
 */
#include "ovDataSetModel.h"

#include "ovDataSet.h"
#include "ovValue.h"

TovDataSetModel::TovDataSetModel(TovDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void TovDataSetModel::setDataSet(TovDataSet *dataSet)
{
    // Drops every connection from the old dataset to this model, including the lambdas, so a
    // replaced dataset stops driving notifications.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &TovDataSet::dataReset, this, &TovDataSetModel::reset);
        connect(m_dataSet, &TovDataSet::currentChanged, this, &TovDataSetModel::currentRowChanged);
        connect(m_dataSet, &TovDataSet::rowChanged, this, [this](int row) {
            // Rows outside the captured count are ignored; with zero columns there is no index
            // range to report.
            if (row >= 0 && row < m_rows && m_columns > 0)
                emit dataChanged(index(row, 0), index(row, m_columns - 1));
        });
        connect(m_dataSet, &TovDataSet::rowsChanged, this, [this](int first, int last) {
            // Clips the range to the last known row: first 3 and last 10 with m_rows 5 report rows
            // 3..4, and a first beyond the end emits nothing.
            last = qMin(last, m_rows - 1);
            if (first >= 0 && first <= last && m_columns > 0)
                emit dataChanged(index(first, 0), index(last, m_columns - 1));
        });
        connectRowSignals();
    }
    // Also runs for a null dataset, so the counts drop to zero and views clear.
    reset();
}

// One row at a time, so views keep their selection, current index and scroll position.
void TovDataSetModel::connectRowSignals()
{
    connect(m_dataSet, &TovDataSet::rowAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(m_dataSet, &TovDataSet::rowInserted, this, [this] {
        // The count is raised before endInsertRows, so the view sees the new row once the
        // insertion ends.
        ++m_rows;
        endInsertRows();
    });
    connect(m_dataSet, &TovDataSet::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(m_dataSet, &TovDataSet::rowRemoved, this, [this] {
        --m_rows;
        endRemoveRows();
    });
    connect(m_dataSet, &TovDataSet::rowAboutToBeMoved, this, [this](int from, int to) {
        // Qt's destination is the row before which the moved row lands, so a move down needs to +
        // 1; for example, row 2 to 4 is passed as 5.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    });
    connect(m_dataSet, &TovDataSet::rowMoved, this, [this] { endMoveRows(); });
}

void TovDataSetModel::reset()
{
    beginResetModel();
    // Counts are taken here so a view painting while controls are disabled sees a stable shape.
    m_rows = m_dataSet ? m_dataSet->RecordCount() : 0;
    m_columns = m_dataSet && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    endResetModel();
}

int TovDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TovDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TovDataSetModel::data(const QModelIndex &index, int role) const
{
    // Returns an empty value while controls are disabled, and for columns beyond the current field
    // count.
    if (!m_dataSet || !index.isValid() || m_dataSet->ControlsDisabled() ||
        index.column() >= m_dataSet->FieldCount())
        return QVariant();
    const TovField *f = m_dataSet->Fields(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return ovvalue::displayText(m_dataSet->valueAt(index.row(), index.column()), f->DataType());
    case Qt::EditRole:
        return m_dataSet->valueAt(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(f->Alignment());
    default:
        return QVariant();
    }
}

QVariant TovDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !m_dataSet ||
        section >= m_dataSet->FieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_dataSet->Fields(section)->DisplayLabel();
}

Qt::ItemFlags TovDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_dataSet && index.isValid() && index.column() < m_dataSet->FieldCount() &&
        !m_dataSet->Fields(index.column())->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TovDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataSet || role != Qt::EditRole || !index.isValid())
        return false;
    // Moves the dataset's cursor to the edited row, then edits, sets and posts. Any std::exception
    // from these steps cancels the edit and reports failure.
    try {
        m_dataSet->setCurrentRow(index.row());
        m_dataSet->Edit();
        m_dataSet->Fields(index.column())->SetValue(value);
        m_dataSet->Post();
    } catch (const std::exception &) {
        m_dataSet->Cancel();
        return false;
    }
    return true;
}
