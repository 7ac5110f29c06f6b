#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// The marked identifiers of a list, in the order of their decimal texts ("10" before "9"), as the
// marks have always been listed and saved. Identifiers are positive 64-bit integers; comparing them
// by their texts needs no text at all, so a look-up is a binary search over plain integers.
// New marks wait in a short sorted tail that is merged in once it grows, which keeps marking a
// whole list of any size near-linear.
class TovMarkList
{
public:
    static constexpr qint64 NoBookmark = -1;

    // Text order of two positive identifiers.
    static bool textLess(qint64 a, qint64 b);

    int count() const { return int(m_main.size() - m_front + m_tail.size()); }
    bool isEmpty() const { return count() == 0; }
    bool contains(qint64 id) const;
    bool insert(qint64 id, qint64 bookmark = NoBookmark); // false when already there or not positive
    bool remove(qint64 id);
    void clear();
    qint64 takeFirst(); // the first in text order; the list must not be empty
    qint64 bookmark(qint64 id) const;

    QList<qint64> ids() const; // in text order
    QStringList texts() const;

private:
    struct Entry {
        qint64 id;
        qint64 bookmark;
    };
    static bool entryLess(const Entry &a, const Entry &b) { return textLess(a.id, b.id); }
    const Entry *find(qint64 id) const;
    void merge();

    std::vector<Entry> m_main; // sorted; entries before m_front are taken already
    size_t m_front = 0;
    std::vector<Entry> m_tail; // sorted, short
};
