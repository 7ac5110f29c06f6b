/*
 * A query that sends its SQL to the server through the wire client. It reads either all rows at
 * once or, when windowing is on and the server allows it, through a server cursor paged by
 * TovRowWindow. It also runs statements for their effect and writes edited rows back as a delta of
 * inserted, changed and deleted rows. Every change to the SQL text closes an open query and parses
 * the parameters again, so parameter values are set after the text. Wire errors are rethrown as
 * TovDataError with the engine code.
 */
#include "ovCustomQuery.h"

#include "net/WireError.h"
#include "net/WireProtocol.h"

#include <limits>
#include <memory>
#include <QPointer>

using ovnet::WireColumn;

TovCustomQuery::TovCustomQuery(QObject *parent) : TovDataSet(parent), m_serviceName(ovnet::kQueryService) {}

// Every server call goes through here, so a query without a client fails with its object name in
// the message.
ovnet::WireClient &TovCustomQuery::client() const
{
    if (!m_client)
        throw TovDataError(QStringLiteral("%1: no connection to the server").arg(objectName()));
    return *m_client;
}

// Closing first drops rows that were read with the old text before the parameters are rebuilt from
// the new text.
void TovCustomQuery::statementChanged()
{
    if (Active())
        Close();
    m_params.ParseSQL(SQLText());
}

void TovCustomQuery::SQLClear()
{
    m_sql.clear();
    statementChanged();
}

void TovCustomQuery::SQLAdd(const QString &line)
{
    m_sql << line;
    statementChanged();
}

// Splits on '\n' and strips a trailing '\r', so "a\r\nb" becomes the lines "a" and "b".
void TovCustomQuery::SetSQLText(const QString &text)
{
    m_sql = text.split(QLatin1Char('\n'));
    for (QString &l : m_sql)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    statementChanged();
}

void TovCustomQuery::SetSQL(const QStringList &lines)
{
    m_sql = lines;
    statementChanged();
}

// Does nothing when already open. With windowing on, a refused window falls back to reading every
// row. Both paths fire AfterOpen and then the scroll handler.
void TovCustomQuery::Open()
{
    if (Active())
        return;
    if (!m_windowing || !openWindowed()) {
        ovnet::WireDataset ds;
        try {
            ds = client().open(SQLText(), m_params.toWire());
        } catch (const ovnet::WireError &e) {
            throw TovDataError(e.message(), e.engineCode());
        }
        setData(ds.columns, std::move(ds.rows));
    }
    fire(AfterOpen);
    doAfterScroll();
}

// Returns false only when the server cannot window this statement or has no cursor to spare, and
// the caller then reads every row. Cursor 0 means the first batch held every row. An open query
// with the same column count keeps its field layout and only swaps its rows, which is the path
// RefreshData takes.
bool TovCustomQuery::openWindowed()
{
    ovnet::WireClient &link = client();
    ovnet::WireClient::Window w;
    try {
        w = link.openWindow(SQLText(), m_params.toWire(), kFirstRows, m_wholeRows);
    } catch (const ovnet::WireError &e) {
        if (e.message() == ovnet::kNotWindowable || e.message() == ovnet::kTooManyCursors)
            return false;
        throw TovDataError(e.message(), e.engineCode());
    }
    if (w.cursor == 0) {
        if (Active() && FieldCount() == w.first.columns.size())
            replaceRows(std::move(w.first.rows));
        else
            setData(w.first.columns, std::move(w.first.rows));
        return true;
    }
    const QList<ovnet::WireColumn> columns = w.first.columns;
    QPointer<ovnet::WireClient> guarded(&link);
    // A cursor lives on its link: after a reconnect (or when the server closed it) it is opened again
    // once and the request repeated.
    auto cursor = std::make_shared<qint64>(w.cursor);
    // Retries once, and only on a missing cursor. It reopens the window without first rows and
    // repeats the request. A second failure, or any other wire error, becomes a TovDataError. When
    // the client object is gone, run throws before any request.
    auto run = [guarded, cursor, sql = SQLText(), params = m_params.toWire()](const auto &request) {
        if (!guarded)
            throw TovDataError(QStringLiteral("no connection to the server"));
        try {
            try {
                return request(*cursor);
            } catch (const ovnet::WireError &e) {
                if (e.message() != ovnet::kNoCursor)
                    throw;
                *cursor = guarded->openWindow(sql, params, 0).cursor;
                return request(*cursor);
            }
        } catch (const ovnet::WireError &e) {
            throw TovDataError(e.message(), e.engineCode());
        }
    };
    auto fetch = [guarded, run, columns](int first, int count) {
        // Rows are decoded with the columns taken at open time.
        return run([&](qint64 id) { return guarded->fetchWindow(id, columns, first, count); });
    };
    auto find = [guarded, run](int column, const QVariant &value, bool prefix, bool caseSensitive, int from) {
        return run([&](qint64 id) {
            return int(guarded->findInWindow(id, column, value, prefix, from, caseSensitive));
        });
    };
    // Closes the cursor only when the link is up and idle; otherwise the cursor is left open on
    // the server.
    auto release = [guarded, cursor] {
        if (guarded && guarded->isConnected() && !guarded->requestInFlight())
            guarded->closeWindow(*cursor);
    };
    // The server's row count is clamped to the int range, so rows beyond INT_MAX cannot be
    // reached.
    const int count = int(qMin<qint64>(w.count, std::numeric_limits<int>::max()));
    auto window = std::make_unique<TovRowWindow>(count, w.first.rows, fetch, find, release);
    window->setBusy([guarded] { return guarded && guarded->requestInFlight(); });
    setWindow(columns, std::move(window));
    return true;
}

void TovCustomQuery::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TovCustomQuery::ExecSQL()
{
    try {
        m_rowsAffected = client().execute(SQLText(), m_params.toWire());
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message(), e.engineCode());
    }
}

void TovCustomQuery::Post()
{
    TovDataSet::Post();
    if (AutoApplyUpdatesOnPost)
        Resolve();
}

// Writes only columns whose origin is the target table, compared without case. If there are none,
// it uses the columns with no origin at all. Column and key names are mapped to their base field
// names. A row inserted and then deleted is left out. Deleted rows send their original values, and
// modified rows send both old and new values. Unchanged rows are skipped.
ovnet::ResolveDelta TovCustomQuery::buildDelta() const
{
    ovnet::ResolveDelta d;
    d.table = m_tableName;
    // Only columns that come from the target table are written; joined and computed ones stay local.
    QList<int> cols;
    const QList<WireColumn> all = columns();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].relation.compare(m_tableName, Qt::CaseInsensitive) == 0)
            cols << i;
    if (cols.isEmpty())
        for (int i = 0; i < all.size(); ++i)
            if (all[i].relation.isEmpty())
                cols << i;
    for (int i : cols) {
        WireColumn c = all[i];
        if (!c.field.isEmpty())
            c.name = c.field;
        d.columns << c;
    }
    for (const QString &k : m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const TovField &f = FieldByName(k.trimmed());
        d.keyFields << (f.column().field.isEmpty() ? f.FieldName() : f.column().field);
    }
    auto pick = [&cols](const QVariantList &row) {
        QVariantList out;
        for (int i : cols)
            out << row.value(i);
        return out;
    };
    for (size_t i = 0; i < rows().size(); ++i) {
        const Row &r = rows()[i];
        if (r.deleted) {
            if (r.kind != Row::Inserted)
                d.deleted << pick(originalValues(r));
        } else if (r.kind == Row::Inserted) {
            d.inserted << pick(rowValues(int(i)));
        } else if (r.kind == Row::Modified) {
            d.oldRows << pick(originalValues(r));
            d.newRows << pick(rowValues(int(i)));
        }
    }
    return d;
}

// An empty delta returns without calling the server. Local changes are accepted only after the
// server took them; on failure they stay pending.
void TovCustomQuery::Resolve()
{
    checkActive();
    checkBrowse();
    if (m_tableName.isEmpty())
        throw TovDataError(QStringLiteral("%1: no table to write changes to").arg(objectName()));
    const ovnet::ResolveDelta delta = buildDelta();
    if (delta.isEmpty())
        return;
    try {
        client().resolve(delta);
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message(), e.engineCode());
    }
    acceptChanges();
}

void TovCustomQuery::ovClose()
{
    if (AutoEnableControls)
        DisableControls();
    Close();
}

// A windowed query opens its window again. Otherwise, a re-read with the same column count keeps
// the field layout and only swaps the rows.
void TovCustomQuery::RefreshData()
{
    checkActive();
    checkBrowse();
    if (m_windowing && openWindowed())
        return;
    ovnet::WireDataset ds;
    try {
        ds = client().open(SQLText(), m_params.toWire());
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message(), e.engineCode());
    }
    if (ds.columns.size() == FieldCount())
        replaceRows(std::move(ds.rows));
    else
        setData(ds.columns, std::move(ds.rows));
}

// Tries, in this order: the same row number in a window when its keys still match, then a key
// Locate, then the same row number when there are no keys, and finally the first row. For example,
// row 120 checks index 119 first.
void TovCustomQuery::RefreshKeepPosition()
{
    // A bookmark does not survive re-reading the rows, so the row is found again by its key.
    QStringList keys;
    QVariantList keyValues;
    for (const QString &k : m_keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const TovField *f = FindField(k.trimmed())) {
            keys << f->FieldName();
            keyValues << f->Value();
        }
    }
    const int recNo = RecNo();
    DisableControls();
    try {
        RefreshData();
        // In windows the row is most likely where it was: looked at there before the server is searched.
        bool back = false;
        if (Windowed() && !keys.isEmpty() && recNo > 0 && recNo <= RecordCount()) {
            setCurrentRow(recNo - 1);
            back = true;
            for (int k = 0; k < keys.size() && back; ++k)
                back = FieldByName(keys[k]).Value() == keyValues[k];
        }
        if (!back)
            back = !IsEmpty() && !keys.isEmpty() && Locate(keys.join(QLatin1Char(';')), keyValues);
        if (!back && keys.isEmpty() && recNo > 0 && recNo <= RecordCount())
            setCurrentRow(recNo - 1);
        else if (!back)
            First();
    } catch (...) {
        // Enables until nothing is disabled, so this also undoes any disabling made before the
        // call, on both the error path and the normal path.
        while (ControlsDisabled())
            EnableControls();
        throw;
    }
    while (ControlsDisabled())
        EnableControls();
}
