/*
 * Keeps a dataset's rows in client memory. m_rows holds each row's identity and change state, and
 * m_store holds its values under the same storage index. m_order lists storage indexes in natural
 * order, and m_view lists the ones the cursor walks after deletion, range, filter and index order
 * are applied. setData or setWindow opens the dataset; in windowed mode a TovRowWindow supplies
 * the count and values instead of m_view, and editing is refused. Edits go to m_buffer until Post
 * writes them into the store, and changeView turns the view difference into single-row signals or
 * a reset.
 */
#include "ovDataSet.h"

#include "ovValue.h"

#include <algorithm>

using ovnet::WireColumn;

TovDataSet::TovDataSet(QObject *parent) : QObject(parent) {}

TovDataSet::~TovDataSet() = default;

// ---- structure -------------------------------------------------------------------------------

TovField *TovDataSet::FindField(const QString &name) const
{
    // Linear, case-insensitive search; the first matching field wins, and a miss gives nullptr
    // rather than throwing as FieldByName does.
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TovField &TovDataSet::FieldByName(const QString &name) const
{
    TovField *f = FindField(name);
    if (!f)
        throw TovDataError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return *f;
}

QList<WireColumn> TovDataSet::columns() const
{
    QList<WireColumn> out;
    for (const auto &f : m_fields)
        out << f->column();
    return out;
}

QList<int> TovDataSet::fieldIndexes(const QString &fieldNames) const
{
    QList<int> out;
    // Splits on ';', drops empty parts and trims each name, so "A; B;" gives two indexes; an
    // unknown name throws from FieldByName and no list is returned.
    for (const QString &name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << FieldByName(name.trimmed()).Index();
    return out;
}

void TovDataSet::checkActive() const
{
    // Only Inactive throws; Browse, Edit and Insert all count as open.
    if (m_state == State::Inactive)
        throw TovDataError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

// ---- open / close ----------------------------------------------------------------------------

void TovDataSet::setData(const QList<WireColumn> &columns, QList<QVariantList> rows)
{
    // The earlier TovField objects are destroyed here, which is why setWindow avoids this path
    // when the column count is unchanged.
    m_fields.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_fields.push_back(std::make_unique<TovField>(this, i, columns[i]));
    m_store.reset(columns);
    m_originals.reset(columns);
    m_state = State::Browse;
    // State is Browse before the rows go in, so the view built inside replaceRows sees an open
    // dataset.
    replaceRows(std::move(rows));
    // The expression was bound to the old field positions; setting its text again rebinds names to
    // the new ones, and when filtering is on it rebuilds the view and moves to the first row.
    if (m_filter) // field positions may have changed
        SetFilter(m_filterText);
}

void TovDataSet::setWindow(const QList<WireColumn> &columns, std::unique_ptr<TovRowWindow> window)
{
    // Only the column count is compared, not names or types, before the existing fields are kept.
    if (Active() && FieldCount() == columns.size())
        replaceRows({}); // the fields stay: forms hold them
    else
        setData(columns, {});
    // Must come after replaceRows or setData, because replaceRows resets m_window.
    m_window = std::move(window);
    // Rows that arrive while controls are disabled emit nothing and set no pending flag.
    m_window->setLoaded([this](int first, int last) {
        if (m_disableCount == 0)
            emit rowsChanged(first, last);
    });
    // viewSize now reads the window's count instead of m_view.
    m_pos = viewSize() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = viewSize() == 0;
    notifyReset();
}

void TovDataSet::checkNotWindowed() const
{
    if (m_window)
        throw TovDataError(
            QStringLiteral("%1: the rows are read in windows and cannot be changed here").arg(objectName()));
}

void TovDataSet::replaceRows(QList<QVariantList> rows)
{
    // Dropping the window makes viewSize fall back to m_view.
    m_window.reset();
    m_rows.clear();
    m_rows.reserve(size_t(rows.size()));
    m_order.clear();
    m_order.reserve(size_t(rows.size()));
    m_store.clear();
    m_store.reserve(int(rows.size()));
    // Every reloaded row starts Unchanged with no original, so the previous change log is gone.
    m_originals.clear();
    for (QVariantList &r : rows) {
        Row row;
        // m_nextId is never reset, so a bookmark taken before a reload cannot match a row loaded
        // afterwards.
        row.id = m_nextId++;
        m_order.push_back(int(m_rows.size()));
        m_rows.push_back(row);
        m_store.append(r);
        // The QVariant copy is released row by row, so it and the column store's copy do not both
        // live for the whole load.
        r = QVariantList(); // the QVariant form goes as soon as the row is stored
    }
    m_store.squeeze();
    m_buffer.clear();
    rebuildView();
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyReset();
}

void TovDataSet::clearRows()
{
    replaceRows({});
}

void TovDataSet::Close()
{
    if (m_state == State::Inactive)
        return;
    m_state = State::Inactive;
    m_window.reset();
    m_rows.clear();
    m_store.clear();
    m_originals.clear();
    m_order.clear();
    m_view.clear();
    m_buffer.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    m_range.reset();
    notifyReset();
    fire(AfterClose);
}

// ---- view: filter, range, index --------------------------------------------------------------

bool TovDataSet::rowVisible(int storageIndex)
{
    // Checks run in this order: deleted, key range, then the filter expression and callback only
    // while Filtered is on.
    const Row &row = m_rows[size_t(storageIndex)];
    if (row.deleted)
        return false;
    // A range applies whether or not Filtered is on. Only as many index fields as each bound list
    // holds are constrained; with index (A;B), SetRange({1},{1}) keeps every row with A equal to
    // 1, whatever B is.
    if (m_range && m_activeIndex) {
        const auto &[lo, hi] = *m_range;
        for (int k = 0; k < m_activeIndex->fields.size(); ++k) {
            const QVariant v = m_store.value(storageIndex, m_activeIndex->fields[k]);
            if (k < lo.size() && ovvalue::compare(v, lo[k], m_activeIndex->caseInsensitive) < 0)
                return false;
            if (k < hi.size() && ovvalue::compare(v, hi[k], m_activeIndex->caseInsensitive) > 0)
                return false;
        }
    }
    if (!m_filtered)
        return true;
    if (m_filter && !m_filter->matches(m_store.row(storageIndex)))
        return false;
    // m_inFilterEvent stops the callback from running again if something it does rebuilds the
    // view; rows tested meanwhile count as visible.
    if (OnFilterRecord && !m_inFilterEvent) {
        // The callback reads fields, so show it the row as the current one.
        bool accept = true;
        const QVariantList saved = m_buffer;
        const State savedState = m_state;
        m_buffer = m_store.row(storageIndex);
        // Edit state makes currentValue return m_buffer, so field reads in the callback see the
        // tested row; the caller's state and buffer are restored afterwards.
        m_state = State::Edit;
        m_inFilterEvent = true;
        OnFilterRecord(*this, accept);
        m_inFilterEvent = false;
        m_state = savedState;
        m_buffer = saved;
        return accept;
    }
    return true;
}

void TovDataSet::sortByIndex(std::vector<int> &view) const
{
    // The keys come out of the column store once per row, not once per comparison.
    const IndexDef &ix = *m_activeIndex;
    const size_t width = size_t(ix.fields.size());
    // Keys sit flat as row-major width-sized groups: with 3 rows and 2 index fields, row i's key k
    // is keys[i*2+k].
    std::vector<QVariant> keys(view.size() * width);
    for (size_t i = 0; i < view.size(); ++i)
        for (size_t k = 0; k < width; ++k)
            keys[i * width + k] = m_store.value(view[i], ix.fields[qsizetype(k)]);
    std::vector<int> places(view.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = int(i);
    // Sorting positions into the key array instead of storage indexes keeps the lookup direct;
    // stable_sort leaves rows with equal keys in natural order.
    std::stable_sort(places.begin(), places.end(), [&](int a, int b) {
        for (size_t k = 0; k < width; ++k) {
            const int c = ovvalue::compare(keys[size_t(a) * width + k], keys[size_t(b) * width + k],
                                           ix.caseInsensitive);
            if (c)
                return (ix.descending ? -c : c) < 0;
        }
        return false;
    });
    std::vector<int> sorted(view.size());
    for (size_t i = 0; i < places.size(); ++i)
        sorted[i] = view[size_t(places[i])];
    view = std::move(sorted);
}

std::vector<int> TovDataSet::visibleRows()
{
    std::vector<int> view;
    view.reserve(m_order.size());
    // Walking m_order makes the unsorted view follow natural order, including inserted rows at
    // their slots.
    for (int i : m_order)
        if (rowVisible(i))
            view.push_back(i);
    // An index without fields leaves natural order.
    if (m_activeIndex && !m_activeIndex->fields.isEmpty())
        sortByIndex(view);
    return view;
}

void TovDataSet::rebuildView()
{
    m_view = visibleRows();
}

// Bound grids keep selection and scroll position when one row comes, goes, moves or changes;
// only a view that differs in more than that one row resets them.
void TovDataSet::changeView(std::vector<int> next)
{
    // While controls are disabled, the view is swapped and one reset is recorded for
    // EnableControls.
    if (m_disableCount > 0) {
        m_view = std::move(next);
        m_resetPending = true;
        return;
    }
    const std::vector<int> &old = m_view;
    // head counts the common prefix and tail the common suffix. Example: old [5,6,7,8], next
    // [5,7,8] gives head 1 and tail 2, so gone 1 and came 0 and rowRemoved(1) follows.
    size_t head = 0;
    while (head < old.size() && head < next.size() && old[head] == next[head])
        ++head;
    size_t tail = 0;
    // head never exceeds either size, so the unsigned differences cannot wrap and tail cannot
    // overlap the prefix.
    while (tail < old.size() - head && tail < next.size() - head &&
           old[old.size() - 1 - tail] == next[next.size() - 1 - tail])
        ++tail;
    const size_t gone = old.size() - head - tail, came = next.size() - head - tail;
    const int at = int(head);
    if (gone == 0 && came == 0) {
        m_view = std::move(next);
    } else if (gone == 1 && came == 0) {
        // The "about to" signal goes out while m_view still holds the old rows.
        emit rowAboutToBeRemoved(at);
        m_view = std::move(next);
        emit rowRemoved(at);
    } else if (gone == 0 && came == 1) {
        emit rowAboutToBeInserted(at);
        m_view = std::move(next);
        emit rowInserted(at);
    } else if (gone == came && gone >= 1 &&
               std::equal(old.begin() + at + 1, old.end() - tail, next.begin() + at)) {
        const int to = at + int(gone) - 1; // the first row of the stretch moved to its end
        emit rowAboutToBeMoved(at, to);
        m_view = std::move(next);
        emit rowMoved(at, to);
    } else if (gone == came && gone >= 1 &&
               std::equal(old.begin() + at, old.end() - tail - 1, next.begin() + at + 1)) {
        const int from = at + int(gone) - 1; // the last row of the stretch moved to its start
        emit rowAboutToBeMoved(from, at);
        m_view = std::move(next);
        emit rowMoved(from, at);
    } else {
        m_view = std::move(next);
        emit dataReset();
    }
}

int TovDataSet::viewPosOfId(qint64 id) const
{
    // Linear scan by identity; -1 when the row is deleted, filtered out or outside the range.
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_rows[size_t(m_view[i])].id == id)
            return int(i);
    return -1;
}

void TovDataSet::SetFilter(const QString &expression)
{
    // A pending edit is posted first, so it is judged by the new filter rather than lost.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    std::unique_ptr<TovFilterExpression> next;
    // A blank expression removes the expression but leaves Filtered as it is, so the
    // OnFilterRecord callback alone then decides.
    if (!expression.trimmed().isEmpty()) {
        next = std::make_unique<TovFilterExpression>(expression);
        // With no fields yet the expression stays unbound; setData binds it on open. Unknown names
        // bind to -1.
        if (!m_fields.empty())
            next->bind([this](const QString &name) {
                const TovField *f = FindField(name);
                return f ? f->Index() : -1;
            });
    }
    m_filter = std::move(next);
    m_filterText = expression;
    // When filtering is off or the dataset is closed, the text is only stored.
    if (m_filtered && Active()) {
        rebuildView();
        First();
        notifyReset();
    }
}

void TovDataSet::SetFiltered(bool on)
{
    // Setting the same value returns before any pending edit is posted.
    if (m_filtered == on)
        return;
    checkBrowse();
    m_filtered = on;
    if (Active()) {
        rebuildView();
        First();
        notifyReset();
    }
}

void TovDataSet::AddIndex(const QString &name, const QString &fieldNames, bool caseInsensitive,
                          bool descending)
{
    // A name already defined, in any case, is replaced by the new definition.
    m_indexes.removeIf([&](const IndexDef &d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_indexes << IndexDef{name, fieldIndexes(fieldNames), caseInsensitive, descending};
}

void TovDataSet::SetIndexName(const QString &name)
{
    checkBrowse();
    if (name.isEmpty()) {
        m_activeIndex.reset();
    } else {
        auto it = std::find_if(m_indexes.cbegin(), m_indexes.cend(), [&](const IndexDef &d) {
            return d.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == m_indexes.cend())
            throw TovDataError(QStringLiteral("%1: Index '%2' not found").arg(objectName(), name));
        // The definition is copied, so a later AddIndex under the same name changes the order only
        // after SetIndexName is called again.
        m_activeIndex = *it;
    }
    // A range belongs to the previous index's fields, so it is dropped on every index change,
    // including clearing it.
    m_range.reset();
    rebuildView();
    First();
    notifyReset();
}

void TovDataSet::SetIndexFieldNames(const QString &fieldNames, bool caseInsensitive)
{
    checkBrowse();
    if (fieldNames.trimmed().isEmpty())
        m_activeIndex.reset();
    else
        m_activeIndex = IndexDef{QString(), fieldIndexes(fieldNames), caseInsensitive, false};
    m_range.reset();
    rebuildView();
    First();
    notifyReset();
}

QString TovDataSet::IndexFieldNames() const
{
    QStringList names;
    if (m_activeIndex)
        for (int f : m_activeIndex->fields)
            names << m_fields[size_t(f)]->FieldName();
    return names.join(QLatin1Char(';'));
}

void TovDataSet::SetRange(const QVariantList &startValues, const QVariantList &endValues)
{
    checkActive();
    checkBrowse();
    if (!m_activeIndex)
        throw TovDataError(QStringLiteral("%1: A range needs an index").arg(objectName()));
    // Bound values line up with the active index's fields by position, as rowVisible compares
    // them.
    m_range = std::make_pair(startValues, endValues);
    rebuildView();
    First();
    notifyReset();
}

void TovDataSet::CancelRange()
{
    if (!m_range)
        return;
    checkBrowse();
    m_range.reset();
    rebuildView();
    First();
    notifyReset();
}

// ---- navigation ------------------------------------------------------------------------------

void TovDataSet::moveTo(int viewPos)
{
    const int old = m_pos;
    // Clamps into the view: with 5 rows, moveTo(9) lands on 4. AfterScroll fires only when the
    // position changed or the view is empty, so First on a cursor already at row 0 fires nothing.
    m_pos = viewSize() == 0 ? -1 : qBound(0, viewPos, viewSize() - 1);
    if (m_pos != old || m_pos < 0)
        doAfterScroll();
}

void TovDataSet::First()
{
    checkActive();
    checkBrowse();
    m_bof = true;
    m_eof = viewSize() == 0;
    moveTo(0);
}

void TovDataSet::Next()
{
    checkActive();
    checkBrowse();
    m_bof = false;
    // At the last row Eof is set without moving, so no AfterScroll fires.
    if (m_pos + 1 < viewSize()) {
        m_eof = false;
        moveTo(m_pos + 1);
    } else {
        m_eof = true;
    }
}

void TovDataSet::Prior()
{
    checkActive();
    checkBrowse();
    m_eof = false;
    if (m_pos > 0) {
        m_bof = false;
        moveTo(m_pos - 1);
    } else {
        m_bof = true;
    }
}

void TovDataSet::Last()
{
    checkActive();
    checkBrowse();
    m_eof = true;
    // Bof stays false on a non-empty view even though the cursor lands on the last row.
    m_bof = viewSize() == 0;
    moveTo(viewSize() - 1);
}

void TovDataSet::setCurrentRow(int viewRow)
{
    checkActive();
    checkBrowse();
    m_bof = m_eof = false;
    moveTo(viewRow);
}

bool TovDataSet::Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive,
                        bool partialKey)
{
    checkActive();
    checkBrowse();
    const QList<int> cols = fieldIndexes(fieldNames);
    // Windowed rows are searched through the window, since m_view is not used then.
    if (m_window)
        return locateInWindow(cols, values, caseInsensitive, partialKey);
    // The first match in view order wins, so index order decides which duplicate is found.
    for (size_t i = 0; i < m_view.size(); ++i) {
        bool hit = true;
        for (int k = 0; k < cols.size() && hit; ++k) {
            const QVariant have = m_store.value(m_view[i], cols[k]);
            const QVariant want = values.value(k);
            // The prefix match applies only where the wanted value is a string and the stored
            // value is not null; every other field is compared whole. A field without a matching
            // value is compared with an invalid QVariant.
            if (partialKey && want.typeId() == QMetaType::QString && !ovvalue::isNull(have))
                hit = ovvalue::toString(have).startsWith(
                    want.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            else
                hit = ovvalue::compare(have, want, caseInsensitive) == 0;
        }
        if (hit) {
            m_bof = m_eof = false;
            moveTo(int(i));
            return true;
        }
    }
    return false;
}

// The server finds rows by the first field; each is checked here against every field.
bool TovDataSet::locateInWindow(const QList<int> &cols, const QVariantList &values, bool caseInsensitive,
                                bool partialKey)
{
    if (cols.isEmpty())
        return false;
    const bool prefix = partialKey && values.value(0).typeId() == QMetaType::QString;
    for (int from = 0; from < viewSize();) {
        // The window searches by the first field only, from `from` on; each candidate is then
        // checked on all fields, and the search resumes after a miss.
        const int found = m_window->find(cols[0], values.value(0), prefix, !caseInsensitive, from);
        if (found < 0)
            return false;
        bool hit = true;
        for (int k = 0; k < cols.size() && hit; ++k) {
            const QVariant have = m_window->value(found, cols[k]);
            if (k == 0 && prefix)
                hit = ovvalue::toString(have).startsWith(
                    values.value(0).toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            else
                hit = ovvalue::compare(have, values.value(k), caseInsensitive) == 0;
        }
        if (hit) {
            m_bof = m_eof = false;
            moveTo(found);
            return true;
        }
        from = found + 1;
    }
    return false;
}

TovDataSet::Bookmark TovDataSet::GetBookmark() const
{
    // Windowed bookmarks are row positions, so they follow the row only while the order is
    // unchanged.
    if (m_window)
        return m_pos;
    // Otherwise a bookmark is the row id, which survives re-sorting, filtering and the compaction
    // in acceptChanges.
    return m_pos < 0 ? -1 : m_rows[size_t(m_view[size_t(m_pos)])].id;
}

bool TovDataSet::BookmarkValid(Bookmark bookmark) const
{
    if (m_window)
        return bookmark >= 0 && bookmark < viewSize();
    return bookmark >= 0 && viewPosOfId(bookmark) >= 0;
}

bool TovDataSet::GotoBookmark(Bookmark bookmark)
{
    checkActive();
    checkBrowse();
    const int pos = bookmark < 0 ? -1
                    : m_window   ? (bookmark < viewSize() ? int(bookmark) : -1)
                                 : viewPosOfId(bookmark);
    if (pos < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(pos);
    return true;
}

// ---- editing ---------------------------------------------------------------------------------

QVariant TovDataSet::currentValue(int column) const
{
    // While editing or inserting, fields read the buffer rather than the stored row.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(column);
    if (m_pos < 0)
        return QVariant();
    if (m_window)
        return m_window->value(m_pos, column);
    return m_store.value(m_view[size_t(m_pos)], column);
}

void TovDataSet::setCurrentValue(int column, const QVariant &value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw TovDataError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    // The read-only check runs before the buffer is touched; Modified is set even if the value is
    // unchanged.
    if (m_fields[size_t(column)]->ReadOnly())
        throw TovDataError(QStringLiteral("%1: Field '%2' cannot be modified")
                               .arg(objectName(), m_fields[size_t(column)]->FieldName()));
    m_buffer[column] = value;
    m_bufferModified = true;
}

void TovDataSet::startEditing(State state, int insertAt)
{
    m_state = state;
    m_insertAt = insertAt;
    m_bufferModified = false;
}

void TovDataSet::keepOriginal(int storageIndex)
{
    m_rows[size_t(storageIndex)].original = m_originals.append(m_store.row(storageIndex));
}

void TovDataSet::Edit()
{
    checkActive();
    checkNotWindowed();
    // A second Edit keeps the current buffer instead of reloading it.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_pos < 0) { // editing an empty dataset appends, as users expect
        Append();
        return;
    }
    m_buffer = m_store.row(m_view[size_t(m_pos)]);
    startEditing(State::Edit, -1);
}

void TovDataSet::Append()
{
    checkActive();
    checkNotWindowed();
    checkBrowse();
    m_buffer = QVariantList(FieldCount());
    // An appended row goes to the end of natural order; an active index still places it by its
    // keys.
    startEditing(State::Insert, int(m_order.size()));
    fire(AfterInsert);
}

void TovDataSet::Insert()
{
    checkActive();
    checkNotWindowed();
    checkBrowse();
    int slot = int(m_order.size());
    if (m_pos >= 0) {
        const int storage = m_view[size_t(m_pos)];
        // The new row takes the current row's slot in natural order and so goes before it there.
        slot = int(std::find(m_order.begin(), m_order.end(), storage) - m_order.begin());
    }
    m_buffer = QVariantList(FieldCount());
    startEditing(State::Insert, slot);
    fire(AfterInsert);
}

void TovDataSet::Post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // A BeforePost handler that throws leaves the dataset in Edit or Insert with its buffer.
    fire(BeforePost);
    qint64 id = 0;
    if (m_state == State::Insert) {
        Row row;
        row.kind = Row::Inserted;
        row.id = id = m_nextId++;
        // The new storage index is the size before push_back. Example: order [0,1,2], insertAt 1,
        // three rows stored gives [0,3,1,2].
        m_order.insert(m_order.begin() + qBound(0, m_insertAt, int(m_order.size())), int(m_rows.size()));
        m_rows.push_back(row);
        m_store.append(m_buffer);
    } else {
        const int storage = m_view[size_t(m_pos)];
        Row &row = m_rows[size_t(storage)];
        // The original is kept only on the first change, so later edits keep the values as read;
        // inserted rows stay Inserted.
        if (row.kind == Row::Unchanged) {
            keepOriginal(storage);
            row.kind = Row::Modified;
        }
        m_store.set(storage, m_buffer);
        id = row.id;
    }
    const bool edited = m_state == State::Edit;
    // Without an index or filter the edited row keeps its place; a range needs an index, so none
    // can apply here.
    const bool inPlace = edited && !m_activeIndex && !m_filtered;
    m_state = State::Browse;
    m_buffer.clear();
    if (inPlace) { // order and membership cannot change
        if (m_disableCount > 0)
            m_resetPending = true;
        else
            emit rowChanged(m_pos);
        fire(AfterPost);
        return;
    }
    const int oldPos = m_pos;
    changeView(visibleRows());
    const int pos = viewPosOfId(id);
    // If the posted row is now hidden, the cursor stays at its old place, clamped: pos 4 in a view
    // of 3 rows becomes 2.
    m_pos = pos >= 0 ? pos : qMin(oldPos, int(m_view.size()) - 1);
    if (m_pos < 0 && !m_view.empty())
        m_pos = 0;
    m_eof = m_view.empty();
    // The edited row is repainted where it now is, after any move signal from changeView.
    if (edited && pos >= 0 && m_disableCount == 0)
        emit rowChanged(pos);
    notifyCurrent();
    fire(AfterPost);
}

void TovDataSet::Cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool edited = m_state == State::Edit;
    m_state = State::Browse;
    m_buffer.clear();
    m_bufferModified = false;
    // A cancelled insert never reached the store or view, so nothing is repainted for it.
    if (edited && m_pos >= 0 && m_disableCount == 0) // the grid showed the edit buffer
        emit rowChanged(m_pos);
}

void TovDataSet::Delete()
{
    checkActive();
    checkNotWindowed();
    // Deleting an insert in progress just drops it.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_state == State::Edit)
        Cancel();
    if (m_pos < 0)
        throw TovDataError(
            QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    fire(BeforeDelete);
    const int storage = m_view[size_t(m_pos)];
    Row &row = m_rows[size_t(storage)];
    row.deleted = true;
    // Modified rows already have an original and inserted ones need none; the row stays in m_rows
    // and m_store, only flagged.
    if (row.kind == Row::Unchanged && row.original < 0)
        keepOriginal(storage);
    std::vector<int> next = m_view;
    next.erase(next.begin() + m_pos);
    changeView(std::move(next));
    // The cursor keeps its index, now the following row, or steps back when the last row went.
    if (m_pos >= int(m_view.size()))
        m_pos = int(m_view.size()) - 1;
    m_eof = m_view.empty();
    doAfterScroll();
}

void TovDataSet::checkBrowse()
{
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
}

bool TovDataSet::hasPendingChanges() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &r) {
        // A row inserted and then deleted counts as no change; a deleted row that came from the
        // server does.
        return r.deleted ? r.kind != Row::Inserted : r.kind != Row::Unchanged;
    });
}

void TovDataSet::acceptChanges()
{
    std::vector<Row> kept;
    std::vector<int> keptSlots;
    // remap takes each surviving old storage index to its new one, and -1 for deleted rows.
    std::vector<int> remap(m_rows.size(), -1);
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].deleted)
            continue;
        Row r = m_rows[i];
        r.kind = Row::Unchanged;
        r.original = -1;
        remap[i] = int(kept.size());
        kept.push_back(r);
        keptSlots.push_back(int(i));
    }
    // The value store is compacted only when rows were dropped, keeping store and m_rows on the
    // same indexes.
    if (keptSlots.size() != m_rows.size())
        m_store = m_store.picked(keptSlots);
    m_originals.clear();
    // Read before m_rows is replaced, while m_view still holds old indexes; ids survive, so the
    // cursor row can be found again. No signal is emitted.
    const qint64 current = GetBookmark();
    std::vector<int> order;
    for (int i : m_order)
        if (remap[size_t(i)] >= 0)
            order.push_back(remap[size_t(i)]);
    m_rows = std::move(kept);
    m_order = std::move(order);
    rebuildView();
    const int pos = viewPosOfId(current);
    m_pos = pos >= 0 ? pos : (m_view.empty() ? -1 : 0);
}

// ---- controls and events ---------------------------------------------------------------------

QVariant TovDataSet::valueAt(int viewRow, int column) const
{
    if (m_window)
        return m_window->value(viewRow, column);
    if (viewRow < 0 || viewRow >= int(m_view.size()))
        return QVariant();
    // Only Edit shows the buffer, since a row being inserted has no view position yet.
    if (viewRow == m_pos && (m_state == State::Edit))
        return m_buffer.value(column);
    return m_store.value(m_view[size_t(viewRow)], column);
}

void TovDataSet::DisableControls()
{
    ++m_disableCount;
}

void TovDataSet::EnableControls()
{
    // An unbalanced call is ignored, and only the outermost of nested calls sends the deferred
    // signals.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_resetPending)
        emit dataReset();
    if (m_resetPending || m_currentPending)
        emit currentChanged(m_pos); // the cursor moved while the controls were off
    m_resetPending = m_currentPending = false;
}

void TovDataSet::notifyReset()
{
    // A reset recorded while disabled later also sends currentChanged from EnableControls.
    if (m_disableCount > 0) {
        m_resetPending = true;
        return;
    }
    emit dataReset();
    emit currentChanged(m_pos);
}

void TovDataSet::notifyCurrent()
{
    if (m_disableCount == 0)
        emit currentChanged(m_pos);
    else
        m_currentPending = true;
}

void TovDataSet::doAfterScroll()
{
    notifyCurrent();
    fire(AfterScroll);
}

void TovDataSet::fire(const Event &event)
{
    // An unset handler is skipped.
    if (event)
        event(*this);
}
