/*
 * Serves the rows of a large result a page at a time from a small most-recently-used cache,
 * fetching missing pages through the m_fetch callback. value and row map a row to its page; page
 * returns a held page, loads it at once, or, while cells are painted, queues it for a zero-delay
 * timer that loads it later and reports the rows through m_loaded. A failed page is remembered and
 * not fetched again until another load succeeds. Searching is left to m_find, and m_release runs
 * once on destruction.
 */
#include "TovRowWindow.h"

#include <algorithm>
#include <exception>
#include <QTimer>

#include "ovDataError.h"

thread_local int TovRowWindow::s_painting = 0;

TovRowWindow::TovRowWindow(int count, const QList<QVariantList> &firstRows, Fetch fetch, Find find,
                           Release release)
    : m_count(count), m_fetch(std::move(fetch)), m_find(std::move(find)), m_release(std::move(release)),
      m_timerContext(std::make_unique<QObject>())
{
    // The first rows are split into pages; a short last group is kept only when it ends the
    // result.
    for (int p = 0; p * kPageRows < firstRows.size() && p < kMaxPages; ++p)
        keep(p, firstRows.mid(p * kPageRows, kPageRows));
}

TovRowWindow::~TovRowWindow()
{
    if (!m_release)
        return;
    try {
        m_release();
    } catch (...) { // the server closes what it is not told about when the link goes
    }
}

void TovRowWindow::keep(int index, QList<QVariantList> rows) const
{
    // Only a whole page is kept: a part of one would read as empty rows.
    if (rows.size() != std::min(kPageRows, m_count - index * kPageRows))
        return;
    // An index already held is taken out of m_recent first so it appears there once; past
    // kMaxPages the least recent page is dropped.
    if (m_pages.contains(index))
        m_recent.remove(index);
    m_pages[index] = std::move(rows);
    m_recent.push_front(index);
    while (int(m_recent.size()) > kMaxPages) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
}

void TovRowWindow::load(int index) const
{
    // Going back into rows not held costs the server a new pass from the start, so a few pages
    // before this one come along; a walk onwards (an export, the cursor) takes larger steps.
    const bool backwards = m_pages.contains(index + 1) && !m_pages.contains(index - 1);
    const bool onwards = !m_recent.empty() && m_recent.front() == index - 1;
    const int firstPage = backwards ? std::max(0, index - kBackPages + 1) : index;
    const int lastPage = onwards ? std::min(index + kAheadPages - 1, (m_count - 1) / kPageRows) : index;
    const int first = firstPage * kPageRows;
    // With pages of 100 rows and 250 rows in all, pages 1 to 2 give first 100 and rows min(300,
    // 250) - 100 = 150.
    const int rows = std::min((lastPage + 1) * kPageRows, m_count) - first;
    const QList<QVariantList> got = m_fetch(first, rows);
    m_fetched += got.size();
    // The loop stops where the fetched rows run out, and keep drops a short page.
    for (int p = firstPage; p <= lastPage && (p - firstPage) * kPageRows < got.size(); ++p)
        keep(p, got.mid((p - firstPage) * kPageRows, kPageRows));
}

const QList<QVariantList> *TovRowWindow::page(int index) const
{
    const auto it = m_pages.find(index);
    if (it != m_pages.end()) {
        if (m_recent.front() != index) {
            m_recent.remove(index);
            m_recent.push_front(index);
        }
        return &it->second;
    }
    // The same failed page is not retried until a load of another page succeeds and clears
    // m_failedPage.
    if (index == m_failedPage)
        return nullptr;
    if (s_painting > 0) {
        defer(index);
        return nullptr;
    }
    try {
        load(index);
        m_failedPage = -1;
        m_lastError.clear();
    } catch (const std::exception &e) {
        // Cells are read while painting, where nothing may throw.
        m_failedPage = index;
        const auto *known = dynamic_cast<const ovnet::OvError *>(&e);
        m_lastError = known ? known->message() : QString::fromUtf8(e.what());
        return nullptr;
    }
    const auto loaded = m_pages.find(index);
    return loaded == m_pages.end() ? nullptr : &loaded->second;
}

void TovRowWindow::defer(int index) const
{
    m_deferred.insert(index);
    if (m_deferPending)
        return;
    m_deferPending = true;
    auto *self = const_cast<TovRowWindow *>(this);
    // Only one timer is pending at a time; it runs in m_timerContext, so destroying the window
    // drops the call with that object.
    QTimer::singleShot(0, m_timerContext.get(), [self] { self->loadDeferred(); });
}

void TovRowWindow::loadDeferred()
{
    m_deferPending = false;
    if (m_busy && m_busy()) { // another request's wait runs this: after it, then
        m_deferPending = true;
        QTimer::singleShot(10, m_timerContext.get(), [this] { loadDeferred(); });
        return;
    }
    // Taking the set empties it, so pages deferred while these load start a new batch. The
    // reported range runs from the first to the last row of all loaded pages, gaps included: pages
    // 3 and 5 of 100 rows with 550 in all give rows 300 to 549.
    const QSet<int> wanted = std::exchange(m_deferred, {});
    int first = -1, last = -1;
    for (int index : wanted) {
        if (m_pages.contains(index) || !page(index))
            continue;
        first = first < 0 ? index * kPageRows : std::min(first, index * kPageRows);
        last = std::max(last, std::min((index + 1) * kPageRows, m_count) - 1);
    }
    if (first >= 0 && m_loaded)
        m_loaded(first, last);
}

QVariant TovRowWindow::value(int row, int column) const
{
    if (row < 0 || row >= m_count)
        return QVariant();
    const QList<QVariantList> *p = page(row / kPageRows);
    return p ? p->value(row % kPageRows).value(column) : QVariant();
}

QVariantList TovRowWindow::row(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    const QList<QVariantList> *p = page(row / kPageRows);
    return p ? p->value(row % kPageRows) : QVariantList();
}

int TovRowWindow::find(int column, const QVariant &value, bool prefix, bool caseSensitive, int from) const
{
    return m_find(column, value, prefix, caseSensitive, from);
}
