#pragma once

#include "net/WireDataset.h"
#include "ovDataError.h"
#include "ovField.h"
#include "TovFilterExpression.h"
#include "TovRowStore.h"
#include "TovRowWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <vector>

// Rows held in client memory with a cursor, editing with a change log, a local filter,
// and index order with key ranges. Queries fill it from the server; in-memory tables copy into it.
class TovDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64; // a row's identity; -1 is none
    using Event = std::function<void(TovDataSet &)>;

    explicit TovDataSet(QObject *parent = nullptr);
    ~TovDataSet() override;

    // Structure
    int FieldCount() const { return int(m_fields.size()); }
    TovField *Fields(int index) const { return m_fields.at(size_t(index)).get(); }
    TovField *FindField(const QString &name) const;
    TovField &FieldByName(const QString &name) const; // throws TovDataError when absent
    QList<ovnet::WireColumn> columns() const;

    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    void Close();

    // Navigation
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return viewSize() == 0; }
    int RecordCount() const { return viewSize(); }
    int RecNo() const { return m_pos + 1; } // 1-based, 0 when empty
    bool Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive = false,
                bool partialKey = false);
    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark bookmark); // false when the row is gone or filtered out
    void FreeBookmark(Bookmark) {}
    bool BookmarkValid(Bookmark bookmark) const;

    // Editing
    void Edit();
    void Append();
    void Insert();
    virtual void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_bufferModified; }

    // Local filter: an expression and a per-row callback, applied while Filtered is on.
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &expression);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    std::function<void(TovDataSet &, bool &accept)> OnFilterRecord;

    // Index order and key ranges ("A;B" field lists).
    void AddIndex(const QString &name, const QString &fieldNames, bool caseInsensitive = false,
                  bool descending = false);
    void SetIndexName(const QString &name);
    void SetIndexFieldNames(const QString &fieldNames, bool caseInsensitive = false);
    QString IndexFieldNames() const;
    void SetRange(const QVariantList &startValues, const QVariantList &endValues);
    void CancelRange();

    // Bound controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    int DisableCount() const { return m_disableCount; }

    Event AfterOpen, AfterClose, AfterScroll, AfterInsert, BeforePost, AfterPost, BeforeDelete;

    // Row access without moving the cursor (for item models).
    QVariant valueAt(int viewRow, int column) const;
    int currentRow() const { return m_pos; }
    void setCurrentRow(int viewRow);

    // Used by TovField.
    QVariant currentValue(int column) const;
    void setCurrentValue(int column, const QVariant &value);

    bool hasPendingChanges() const;

    // The rows stay on the server and come in pages as they are read (a grid in grid mode over a
    // large query); such a dataset is read-only and its bookmarks are row positions.
    bool Windowed() const { return m_window != nullptr; }
    const TovRowWindow *rowWindow() const { return m_window.get(); }

signals:
    void dataReset();                      // structure, rows, filter, index or range changed
    void rowChanged(int viewRow);          // values of one row changed in place
    void rowsChanged(int first, int last); // rows read in windows arrived after they were painted empty
    void currentChanged(int viewRow);
    // One row came, went or moved; "about to" comes while the rows are still as they were.
    void rowAboutToBeInserted(int viewRow);
    void rowInserted(int viewRow);
    void rowAboutToBeRemoved(int viewRow);
    void rowRemoved(int viewRow);
    void rowAboutToBeMoved(int from, int to); // `to` is the row's place afterwards
    void rowMoved(int from, int to);

protected:
    // A row's values live in the store under its storage index; its values as read from the server,
    // kept for modified and deleted rows, in a second store.
    struct Row {
        qint64 id = 0;
        int original = -1; // slot in m_originals
        enum Kind : quint8 { Unchanged, Inserted, Modified } kind = Unchanged;
        bool deleted = false;
    };

    void setData(const QList<ovnet::WireColumn> &columns, QList<QVariantList> rows); // opens
    void replaceRows(QList<QVariantList> rows);                                      // keeps fields
    void setWindow(const QList<ovnet::WireColumn> &columns, std::unique_ptr<TovRowWindow> window); // opens
    void checkNotWindowed() const;
    void clearRows();
    const std::vector<Row> &rows() const { return m_rows; }
    QVariantList rowValues(int storageIndex) const { return m_store.row(storageIndex); }
    QVariantList originalValues(const Row &row) const { return m_originals.row(row.original); }
    void acceptChanges(); // after a successful write-back
    void checkActive() const;
    void checkBrowse(); // posts a pending edit
    void notifyReset();
    void notifyCurrent(); // the cursor's row, without AfterScroll
    void doAfterScroll();
    void fire(const Event &event);

private:
    struct IndexDef {
        QString name;
        QList<int> fields;
        bool caseInsensitive = false;
        bool descending = false;
    };

    QList<int> fieldIndexes(const QString &fieldNames) const;
    int viewSize() const { return m_window ? m_window->count() : int(m_view.size()); }
    bool locateInWindow(const QList<int> &cols, const QVariantList &values, bool caseInsensitive,
                        bool partialKey);
    void rebuildView();
    std::vector<int> visibleRows(); // what rebuildView would show
    void changeView(std::vector<int> next);
    bool rowVisible(int storageIndex);
    void sortByIndex(std::vector<int> &view) const;
    int viewPosOfId(qint64 id) const;
    void moveTo(int viewPos);
    void startEditing(State state, int insertAt);
    void keepOriginal(int storageIndex);

    std::vector<std::unique_ptr<TovField>> m_fields;
    std::vector<Row> m_rows;
    std::unique_ptr<TovRowWindow> m_window;
    TovRowStore m_store;      // values of m_rows, same index
    TovRowStore m_originals;  // see Row::original
    std::vector<int> m_order; // storage indexes in natural order
    std::vector<int> m_view;  // what the cursor walks: order, filter, range, index applied
    qint64 m_nextId = 1;
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    QVariantList m_buffer;
    bool m_bufferModified = false;
    int m_insertAt = -1; // natural-order slot of a row being inserted

    QString m_filterText;
    std::unique_ptr<TovFilterExpression> m_filter;
    bool m_filtered = false;
    bool m_inFilterEvent = false;

    QList<IndexDef> m_indexes;
    std::optional<IndexDef> m_activeIndex;
    std::optional<std::pair<QVariantList, QVariantList>> m_range;

    int m_disableCount = 0;
    bool m_resetPending = false;
    bool m_currentPending = false;
};
