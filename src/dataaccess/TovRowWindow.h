#pragma once

#include <functional>
#include <list>
#include <QList>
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
};
