/*
 * Adapts a TovDataSetModel to the grid's column layout. Each grid column is mapped to a data set
 * field index by name, and cells are read from the source at that field. With no group column the
 * view rows are the source rows, and source signals are forwarded one to one. With one,
 * buildGroups lays out a group header, the records and a footer per distinct key, and any source
 * change rebuilds that list. sourceRow, viewRow and rowKind translate between the two row spaces.
 */
#include "TovGridModel.h"

#include "dataaccess/ovDataSet.h"
#include "dataaccess/ovDataSetModel.h"
#include "dataaccess/ovNumberFormat.h"
#include "dataaccess/ovValue.h"
#include "net/OvDecimal.h"
#include "ovDbGrid.h"

#include <algorithm>
#include <numeric>

using ovnet::FieldType;

TovGridModel::TovGridModel(TovDBGrid *grid, TovDataSetModel *source)
    : QAbstractTableModel(grid), m_grid(grid), m_source(source)
{
    connectSource();
    columnsReset();
}

// Row by row while flat; a grouped list is small enough to be rebuilt on each change.
void TovGridModel::connectSource()
{
    // Each begin/end pair below relies on grouped() giving the same answer for the about-to signal
    // and its completion signal. Otherwise a begin would be left without its end, or the reverse.
    auto rebuildIfGrouped = [this] {
        if (grouped())
            regroup();
    };
    connect(m_source, &QAbstractItemModel::modelReset, this, &TovGridModel::columnsReset);
    // While grouped, no begin call is made here; the completion handler rebuilds the whole item
    // list instead.
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](auto, int a, int b) {
        if (!grouped())
            beginInsertRows(QModelIndex(), a, b);
    });
    connect(m_source, &QAbstractItemModel::rowsInserted, this,
            [this, rebuildIfGrouped] { grouped() ? rebuildIfGrouped() : endInsertRows(); });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](auto, int a, int b) {
        if (!grouped())
            beginRemoveRows(QModelIndex(), a, b);
    });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this,
            [this, rebuildIfGrouped] { grouped() ? rebuildIfGrouped() : endRemoveRows(); });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](auto, int a, int b, auto, int to) {
                if (!grouped())
                    beginMoveRows(QModelIndex(), a, b, QModelIndex(), to);
            });
    connect(m_source, &QAbstractItemModel::rowsMoved, this,
            [this, rebuildIfGrouped] { grouped() ? rebuildIfGrouped() : endMoveRows(); });
    // Source columns do not line up with grid columns, so a change is forwarded over every grid
    // column of the affected rows.
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this, rebuildIfGrouped](const QModelIndex &a, const QModelIndex &b) {
                if (grouped())
                    rebuildIfGrouped();
                else if (m_columns > 0)
                    emit dataChanged(index(a.row(), 0), index(qMax(a.row(), b.row()), m_columns - 1));
            });
}

void TovGridModel::columnsReset()
{
    beginResetModel();
    const TovDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    const bool active = ds && ds->Active() && m_source->columnCount() > 0;
    m_columns = m_grid->ColumnCount();
    // Every column starts unmapped; it gets a field index only when the data set is active and has
    // a field of that name.
    m_fields.assign(size_t(m_columns), -1);
    m_groupColumn = -1;
    int bestGroup = INT_MAX;
    for (int c = 0; c < m_columns; ++c) {
        const TovColumn *col = m_grid->Columns(c);
        if (active)
            if (const TovField *f = ds->FindField(col->FieldName()))
                m_fields[size_t(c)] = f->Index();
        // The group column is the mapped column with the lowest non-negative GroupIndex. Strict <
        // lets the leftmost one win a tie. For example, GroupIndex 2 in column 1 and 0 in column 4
        // picks column 4. No grouping happens in GridMode.
        if (col->GroupIndex() >= 0 && col->GroupIndex() < bestGroup && m_fields[size_t(c)] >= 0 &&
            !m_grid->GridMode()) {
            bestGroup = col->GroupIndex();
            m_groupColumn = c;
        }
    }
    m_items.clear();
    m_viewOfRow.clear();
    if (grouped())
        m_items = buildGroups();
    endResetModel();
}

QVariant TovGridModel::groupKey(int sourceRow) const
{
    const QVariant v = m_source->dataSet()->valueAt(sourceRow, fieldOf(m_groupColumn));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date(); // dates group by day
    return v;
}

std::vector<TovGridModel::Item> TovGridModel::buildGroups()
{
    const int n = m_source->rowCount();
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    std::vector<QVariant> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = groupKey(r);
    // Keys are read once per row beforehand. The stable sort keeps source order among rows with
    // equal keys.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return ovvalue::compare(keys[size_t(a)], keys[size_t(b)]) < 0; });
    std::vector<Item> items;
    m_viewOfRow.assign(size_t(n), -1);
    // For example, keys B, A, B, A for source rows 0 to 3 sort to rows 1, 3, 0, 2. The items
    // become Group, 1, 3, Footer, Group, 0, 2, Footer, and m_viewOfRow maps row 1 to 1, 3 to 2, 0
    // to 5 and 2 to 6.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j < rows.size() && ovvalue::compare(keys[size_t(rows[i])], keys[size_t(rows[j])]) == 0)
            ++j;
        const int head = int(items.size());
        // Group and footer items store the index of their group row, and the group's records
        // follow that index directly. Each group has at least one record, since j advances past i.
        items.push_back({GroupRow, head, int(j - i)});
        for (size_t k = i; k < j; ++k) {
            m_viewOfRow[size_t(rows[k])] = int(items.size());
            items.push_back({DataRow, rows[k], 0});
        }
        items.push_back({FooterRow, head, int(j - i)});
        i = j;
    }
    return items;
}

void TovGridModel::regroup()
{
    std::vector<Item> items = buildGroups();
    // With the same item count, the list is swapped in place and announced as changed everywhere.
    // Otherwise the view must reset, because rows were added or removed.
    if (m_items.size() == items.size()) {
        m_items = std::move(items);
        if (!m_items.empty())
            emit dataChanged(index(0, 0), index(int(m_items.size()) - 1, m_columns - 1));
        return;
    }
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int TovGridModel::rowCount(const QModelIndex &parent) const
{
    // Without grid columns no rows are shown either.
    if (parent.isValid() || !m_source || m_columns == 0)
        return 0;
    return grouped() ? int(m_items.size()) : m_source->rowCount();
}

int TovGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

int TovGridModel::fieldOf(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

int TovGridModel::sourceRow(int row) const
{
    if (!grouped())
        return row;
    if (row < 0 || row >= int(m_items.size()) || m_items[size_t(row)].kind != DataRow)
        return -1;
    return m_items[size_t(row)].row;
}

int TovGridModel::viewRow(int source) const
{
    if (!grouped())
        return source;
    return source >= 0 && source < int(m_viewOfRow.size()) ? m_viewOfRow[size_t(source)] : -1;
}

TovGridModel::RowKind TovGridModel::rowKind(int row) const
{
    return grouped() && row >= 0 && row < int(m_items.size()) ? m_items[size_t(row)].kind : DataRow;
}

QVariant TovGridModel::fieldValue(int source, const QString &fieldName) const
{
    const TovDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    const TovField *f = ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
    return f && source >= 0 ? ds->valueAt(source, f->Index()) : QVariant();
}

// Sums of a numeric column over the group's records: exact for integers and decimals.
QVariant TovGridModel::footerValue(int item, int column) const
{
    const int field = fieldOf(column);
    const TovColumn *owner = m_grid->Columns(column);
    if (field < 0 || !owner || !owner->HasGroupSummary())
        return QVariant();
    const TovDataSet *ds = m_source->dataSet();
    const TovField *f = ds->Fields(field);
    const FieldType type = f->DataType();
    if (type != FieldType::Integer && type != FieldType::Double && type != FieldType::Decimal)
        return QVariant(); // only numbers are summed
    const Item &footer = m_items[size_t(item)];
    // footer.row is the group row's item index, so records run from the next item for count items.
    const int first = footer.row + 1; // the records follow their group row
    qint64 units = 0;
    double sum = 0;
    for (int i = first; i < first + footer.count; ++i) {
        const QVariant v = ds->valueAt(m_items[size_t(i)].row, field);
        if (ovvalue::isNull(v))
            continue;
        // Decimals are added as whole units at the field's scale, so no binary rounding creeps in.
        // A value that cannot be rescaled adds nothing. Integers and doubles go through a double.
        if (f->DataType() == FieldType::Decimal) {
            const auto d = v.value<ovnet::OvDecimal>().rescaled(f->Scale());
            units += d ? d->units : 0;
        } else {
            sum += ovvalue::toFloat(v);
        }
    }
    // A configured summary format takes the sum as a double; a decimal sum is converted through
    // its text form first.
    if (owner->GroupSummaryFormat)
        return FormatFloat(*owner->GroupSummaryFormat,
                           f->DataType() == FieldType::Decimal
                               ? ovnet::OvDecimal{units, f->Scale()}.toString().toDouble()
                               : sum);
    switch (f->DataType()) {
    case FieldType::Integer:
        // For example, an Integer column holding 3, NULL and 4 skips the NULL and shows "7".
        return QString::number(qint64(sum));
    case FieldType::Double:
        return ovvalue::displayText(QVariant(sum), FieldType::Double);
    case FieldType::Decimal:
        return ovnet::OvDecimal{units, f->Scale()}.toString();
    default:
        return QVariant();
    }
}

QVariant TovGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return QVariant();
    const int row = index.row();
    const RowKind kind = rowKind(row);
    // These two roles are answered for every row kind, so a delegate can tell header, footer and
    // record rows apart.
    if (role == RowKindRole)
        return int(kind);
    if (role == SourceRowRole)
        return sourceRow(row);
    if (kind == FooterRow)
        return role == Qt::DisplayRole ? footerValue(row, index.column()) : QVariant();
    if (kind == GroupRow) {
        if (role != Qt::DisplayRole)
            return QVariant();
        const Item &head = m_items[size_t(row)];
        // The first record of the group supplies the key; a date-time key is shown as a date
        // because groupKey truncated it.
        const int firstRecord = m_items[size_t(row) + 1].row;
        const TovField *f = m_source->dataSet()->Fields(fieldOf(m_groupColumn));
        const QVariant key = groupKey(firstRecord);
        const QString value =
            ovvalue::displayText(key, key.typeId() == QMetaType::QDate ? FieldType::Date : f->DataType());
        return QStringLiteral("%1: %2 (%3)")
            .arg(m_grid->Columns(m_groupColumn)->Caption(), value)
            .arg(head.count);
    }
    const int field = fieldOf(index.column());
    if (field < 0)
        return QVariant();
    const TovColumn *column = m_grid->Columns(index.column());
    if (role == Qt::TextAlignmentRole && column && column->Alignment)
        return int(column->Alignment);
    // A column's display hook gets the source's edit value and serves both the cell text and its
    // hint.
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && column && column->OnGetDisplayText)
        return column->OnGetDisplayText(m_source->data(m_source->index(sourceRow(row), field), Qt::EditRole));
    // Cell hints: the whole text of a cell, for when its column cuts it.
    const int sourceRole = role == Qt::ToolTipRole ? int(Qt::DisplayRole) : role;
    return m_source->data(m_source->index(sourceRow(row), field), sourceRole);
}

QVariant TovGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // section is not checked for negative values, and Columns() must return a column for every
    // index below m_columns.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns)
        return m_grid->Columns(section)->Caption();
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QVariant(); // the row indicator shows marks, not numbers
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TovGridModel::flags(const QModelIndex &index) const
{
    // Group and footer rows can be neither selected nor current-selected, so a selection always
    // consists of records.
    if (rowKind(index.row()) != DataRow)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
