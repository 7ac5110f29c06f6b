// TovDBGrid: sorting on the server by rewriting the statement's ORDER BY.

#include "dataaccess/ovQuery.h"
#include "OrderByClause.h"
#include "ovDbGrid.h"

// The first name of the multi-column list wins; FSortFieldName is used only when that list is
// empty.
QString TovDBGrid::SortFieldName() const
{
    return SortFieldNames.isEmpty() ? FSortFieldName : SortFieldNames.first();
}

// Clears every column's sort mark and the comma list, and makes the given value the only entry,
// even when it is empty. On an open data set with a non-empty value, FSortFieldName changes only
// if doSorting succeeds. Otherwise it is stored directly and takes effect at the next doSorting.
void TovDBGrid::SetSortFieldName(const QString &value)
{
    for (TovColumn *c : FColumns)
        c->FSort = TovColumn::SortOrder::None;
    sortMarksChanged();
    FSortFieldNameFew.clear();
    SortFieldNames = QStringList{value};
    TovDataSet *ds = DataSet();
    if (ds && ds->Active() && !value.isEmpty()) {
        if (doSorting(value, true))
            FSortFieldName = value;
    } else {
        FSortFieldName = value;
    }
}

// Adds the name once, compared without case, and makes it the current field without touching the
// query.
void TovDBGrid::SetSortFieldNameFew(const QString &value)
{
    if (!SortFieldNames.contains(value, Qt::CaseInsensitive))
        SortFieldNames << value;
    FSortFieldName = value;
}

// Each comma-separated piece is looked up as it stands, without trimming. In "A, B", the second
// lookup uses " B".
QString TovDBGrid::GetFullOrderString(const QString &OrderString) const
{
    if (SortFieldReplaces.Count() == 0)
        return OrderString;
    QStringList pieces = OrderString.split(u',');
    for (QString &piece : pieces) {
        const QString replacement = SortFieldReplaces.Values(piece);
        if (!replacement.isEmpty())
            piece = replacement;
    }
    return pieces.join(u',');
}

// A field the data set computes on the client cannot be ordered by the server.
bool TovDBGrid::isCalculatedField(const QString &field) const
{
    // True only for a non-empty name that an active data set does not contain.
    const TovDataSet *ds = DataSet();
    return !field.isEmpty() && ds && ds->Active() && !ds->FindField(field);
}

void TovDBGrid::sortFailed()
{
    FSortFieldName.clear();
    SortFieldNames.clear();
    FSortFieldNameFew.clear();
    for (TovColumn *c : FColumns)
        c->FSort = TovColumn::SortOrder::None;
    sortMarksChanged();
}

bool TovDBGrid::doSorting(const QString &ParseField, bool OpenData)
{
    // The replacement list is uppercased on every call before the lookups below.
    TovStringList upper;
    for (const QString &line : SortFieldReplaces.lines())
        upper.Add(line.toUpper());
    SortFieldReplaces = upper;
    // An empty argument keeps FSortFieldNameFew, which HeaderClick's shift path has already set.
    if (!ParseField.isEmpty())
        FSortFieldNameFew = ParseField;
    auto *q = qobject_cast<TovQuery *>(DataSet());
    if (!q)
        return true;
    QStringList order;
    for (const QString &name : std::as_const(SortFieldNames)) {
        const QString replacement = SortFieldReplaces.Values(name);
        order << (replacement.isEmpty() ? name : replacement);
    }
    const QString list = order.join(u',');
    // The statement's text is kept as written (literals keep their case); only its clause changes.
    const QString oldSql = q->SQLText();
    // The statement is left alone when its ORDER BY already equals the list plus " ASC", compared
    // without case; for example, "name,city ASC" matches the list "NAME,CITY".
    if (ovgrid::OrderByList(oldSql).compare(list + QStringLiteral(" ASC"), Qt::CaseInsensitive) == 0)
        return true;
    if (list.isEmpty())
        return true;
    QString newSql = ovgrid::WithOrderBy(oldSql, list);
    // Calculated fields are refused. The OnSort handler sees the old and new statements along with
    // the flag; if it throws, the sort is refused and the name lists are cleared.
    bool allow = !isCalculatedField(ParseField);
    if (OnSort) {
        try {
            OnSort(ParseField, oldSql, newSql, allow);
        } catch (...) {
            allow = false;
            SortFieldNames.clear();
            FSortFieldNameFew.clear();
        }
    }
    if (!allow)
        return false;
    // Without OpenData, only the statement text is replaced.
    if (!OpenData) {
        q->SetSQLText(newSql);
        return true;
    }
    // Controls stay disabled while the query closes and reopens. If the new statement fails, the
    // sort state is cleared and the old statement is reopened. If that also fails, controls are
    // re-enabled and the error propagates.
    q->DisableControls();
    try {
        if (q->Active())
            q->Close();
        if (newSql != q->SQLText())
            q->SetSQLText(newSql);
        q->Open();
    } catch (const std::exception &) {
        sortFailed();
        q->SetSQLText(oldSql);
        try {
            q->Open();
        } catch (...) {
            q->EnableControls();
            throw;
        }
        q->EnableControls();
        return false;
    }
    q->EnableControls();
    return true;
}

void TovDBGrid::HeaderClick(TovColumn *column, bool shift)
{
    // A header click right after a column resize is consumed without sorting.
    if (!column || !FGridMode || SortingDisabled)
        return;
    if (FColumnResized) {
        FColumnResized = false;
        return;
    }
    const TovDataSet *ds = DataSet();
    const bool open = ds && ds->Active();
    // A plain click makes this column the only ascending sort. Passing open means a closed data
    // set only has its statement rewritten.
    if (!shift) {
        for (const QString &name : std::as_const(SortFieldNames))
            if (TovColumn *c = ColumnByField(name))
                c->FSort = TovColumn::SortOrder::None;
        column->FSort = TovColumn::SortOrder::Ascending;
        SortFieldNames = QStringList{column->FieldName()};
        FSortFieldName = column->FieldName();
        sortMarksChanged();
        doSorting(column->FieldName(), open);
        return;
    }
    // A shift-click first drops listed names whose column is gone or unmarked, then appends the
    // clicked column. FSortFieldNameFew becomes the marked names joined by ", "; for example, NAME
    // marked and then a shift-click on CITY gives "NAME, CITY".
    for (int i = int(SortFieldNames.size()) - 1; i >= 0; --i) {
        const TovColumn *c = ColumnByField(SortFieldNames[i]);
        if (!c || c->Sort() == TovColumn::SortOrder::None)
            SortFieldNames.removeAt(i);
    }
    column->FSort = TovColumn::SortOrder::Ascending;
    if (!SortFieldNames.contains(column->FieldName(), Qt::CaseInsensitive))
        SortFieldNames << column->FieldName();
    QStringList marked;
    for (const QString &name : std::as_const(SortFieldNames))
        if (const TovColumn *c = ColumnByField(name); c && c->Sort() != TovColumn::SortOrder::None)
            marked << name;
    FSortFieldNameFew = marked.join(QStringLiteral(", "));
    sortMarksChanged();
    doSorting(QString(), open);
}
