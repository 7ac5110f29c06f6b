#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TovDataSet;

// The data source grids bind to: rows and columns of a dataset, following its changes row by row
// (a reset only when it is reopened or its filter, index or range changes). While the dataset's
// controls are disabled the model stays as it was and catches up with a reset once enabled.
class TovDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TovDataSetModel(TovDataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setDataSet(TovDataSet *dataSet);
    TovDataSet *dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row); // the dataset's cursor moved

private:
    void reset();
    void connectRowSignals();

    QPointer<TovDataSet> m_dataSet;
    int m_rows = 0;
    int m_columns = 0;
};
