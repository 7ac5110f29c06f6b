// The marked identifiers of a list kept in text order without texts.

#include "TovMarkList.h"

#include <algorithm>
#include <iterator>

namespace
{
// The tail is merged into the main run once it holds this many entries: small enough for cheap
// inserts into it, large enough that merging stays rare.
constexpr size_t kTailLimit = 512;

int digits(quint64 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

quint64 power10(int n)
{
    quint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
} // namespace

// A shorter text that is a prefix of a longer one sorts first; otherwise the first different digit
// decides, which is the order of the numbers padded with zeros to the same length (quint64 holds
// any 19-digit number).
bool TovMarkList::textLess(qint64 a, qint64 b)
{
    const quint64 ua = quint64(a), ub = quint64(b);
    const int da = digits(ua), db = digits(ub);
    if (da == db)
        return ua < ub;
    if (da < db) {
        const quint64 scaled = ua * power10(db - da);
        return scaled <= ub; // equal: a is a prefix of b
    }
    const quint64 scaled = ub * power10(da - db);
    return ua < scaled;
}

const TovMarkList::Entry *TovMarkList::find(qint64 id) const
{
    const Entry key{id, NoBookmark};
    for (const auto *run : {&m_main, &m_tail}) {
        const auto from = run == &m_main ? run->begin() + qsizetype(m_front) : run->begin();
        const auto it = std::lower_bound(from, run->end(), key, entryLess);
        if (it != run->end() && it->id == id)
            return &*it;
    }
    return nullptr;
}

bool TovMarkList::contains(qint64 id) const
{
    return id > 0 && find(id);
}

bool TovMarkList::insert(qint64 id, qint64 bookmark)
{
    if (id <= 0 || find(id))
        return false;
    const Entry e{id, bookmark};
    m_tail.insert(std::lower_bound(m_tail.begin(), m_tail.end(), e, entryLess), e);
    if (m_tail.size() >= kTailLimit)
        merge();
    return true;
}

bool TovMarkList::remove(qint64 id)
{
    const Entry *e = id > 0 ? find(id) : nullptr;
    if (!e)
        return false;
    auto &run = e >= m_tail.data() && e < m_tail.data() + m_tail.size() ? m_tail : m_main;
    run.erase(run.begin() + (e - run.data()));
    return true;
}

void TovMarkList::clear()
{
    m_main.clear();
    m_tail.clear();
    m_front = 0;
}

void TovMarkList::merge()
{
    std::vector<Entry> all;
    all.reserve(m_main.size() - m_front + m_tail.size());
    std::merge(m_main.begin() + qsizetype(m_front), m_main.end(), m_tail.begin(), m_tail.end(),
               std::back_inserter(all), entryLess);
    m_main.swap(all);
    m_front = 0;
    m_tail.clear();
}

qint64 TovMarkList::takeFirst()
{
    if (!m_tail.empty())
        merge();
    const qint64 id = m_main[m_front++].id;
    if (m_front == m_main.size())
        clear();
    return id;
}

qint64 TovMarkList::bookmark(qint64 id) const
{
    const Entry *e = find(id);
    return e ? e->bookmark : NoBookmark;
}

QList<qint64> TovMarkList::ids() const
{
    QList<qint64> result;
    result.reserve(count());
    std::vector<Entry> all;
    std::merge(m_main.begin() + qsizetype(m_front), m_main.end(), m_tail.begin(), m_tail.end(),
               std::back_inserter(all), entryLess);
    for (const Entry &e : all)
        result << e.id;
    return result;
}

QStringList TovMarkList::texts() const
{
    QStringList result;
    const QList<qint64> all = ids();
    result.reserve(all.size());
    for (qint64 id : all)
        result << QString::number(id);
    return result;
}
