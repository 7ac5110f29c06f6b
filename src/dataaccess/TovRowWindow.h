#pragma once

#include <functional>
#include <list>
#include <memory>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <unordered_map>

// The rows of a query the server keeps open, held here only in the pages asked for lately: a
// grid scrolling a million rows costs the pages it shows, not the rows it skips.
class TovRowWindow
{
public:
    using Fetch = std::function<QList<QVariantList>(int first, int count)>;
    using Find =
        std::function<int(int column, const QVariant &value, bool prefix, bool caseSensitive, int from)>;
    using Release = std::function<void()>;
    static constexpr int kPageRows = 64;
    static constexpr int kMaxPages = 200;
    static constexpr int kBackPages = 8;   // read at once when scrolling back into rows not held
    static constexpr int kAheadPages = 32; // read at once when the rows are walked onwards

    TovRowWindow(int count, const QList<QVariantList> &firstRows, Fetch fetch, Find find, Release release);
    ~TovRowWindow();
    TovRowWindow(const TovRowWindow &) = delete;
    TovRowWindow &operator=(const TovRowWindow &) = delete;

    // Painting must not wait for the server: a request's wait repaints, and a repaint inside a
    // paint breaks the widget. While a scope is open, rows not held read empty and are fetched as
    // soon as the event loop is free; `loaded` then says which rows came.
    class PaintScope
    {
    public:
        PaintScope() { ++s_painting; }
        ~PaintScope() { --s_painting; }
        PaintScope(const PaintScope &) = delete;
        PaintScope &operator=(const PaintScope &) = delete;
    };
    void setLoaded(std::function<void(int first, int last)> loaded) { m_loaded = std::move(loaded); }
    // True while the link is busy with another request: a deferred fetch waits for it.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    bool holds(int row) const { return m_pages.contains(row / kPageRows); }

    int count() const { return m_count; }
    // A row not held is fetched; when that fails the cells read empty and lastError() says why.
    QVariant value(int row, int column) const;
    QVariantList row(int row) const;
    int find(int column, const QVariant &value, bool prefix, bool caseSensitive, int from) const; // throws
    qint64 rowsFetched() const { return m_fetched; }
    int pagesHeld() const { return int(m_pages.size()); }
    QString lastError() const { return m_lastError; }

private:
    const QList<QVariantList> *page(int index) const;
    void defer(int index) const;
    void loadDeferred();
    void keep(int index, QList<QVariantList> rows) const;
    void load(int index) const;

    int m_count = 0;
    Fetch m_fetch;
    Find m_find;
    Release m_release;
    mutable std::unordered_map<int, QList<QVariantList>> m_pages;
    mutable std::list<int> m_recent; // page indexes, most recent first
    mutable qint64 m_fetched = 0;
    mutable QString m_lastError;
    mutable int m_failedPage = -1; // not asked again until another page is
    mutable QSet<int> m_deferred;  // pages painting asked for
    mutable bool m_deferPending = false;
    std::unique_ptr<QObject> m_timerContext; // its timers die with the window
    std::function<void(int, int)> m_loaded;
    std::function<bool()> m_busy;
    static thread_local int s_painting;
};
