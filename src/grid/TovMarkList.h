#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// The marked identifiers of a list, listed in the order of their decimal texts ("10" before "9"), as
// the marks have always been listed and saved. Identifiers are positive 64-bit integers. The grid
// asks for a mark on every row it paints and mark-all adds a whole list, so marks live in a hash;
// the text order is built when the list is read and kept until the marks change.
class TovMarkList
{
public:
    static constexpr qint64 NoBookmark = -1;

    // Text order of two positive identifiers, without forming the texts.
    static bool textLess(qint64 a, qint64 b);

    int count() const { return int(m_marks.size()); }
    bool isEmpty() const { return m_marks.isEmpty(); }
    bool contains(qint64 id) const { return m_marks.contains(id); }
    bool insert(qint64 id, qint64 bookmark = NoBookmark); // false when already there or not positive
    bool remove(qint64 id);
    void clear();
    qint64 takeFirst(); // the first in text order; the list must not be empty
    qint64 bookmark(qint64 id) const { return m_marks.value(id, NoBookmark); }

    QList<qint64> ids() const; // in text order
    QStringList texts() const;

private:
    const std::vector<qint64> &ordered() const;

    QHash<qint64, qint64> m_marks; // identifier -> remembered position
    mutable std::vector<qint64> m_order;
    mutable bool m_orderValid = true;
    mutable size_t m_front = 0; // entries of m_order taken by takeFirst
};
