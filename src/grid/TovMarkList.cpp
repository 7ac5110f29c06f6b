// The marked identifiers of a list and their text order.

#include "TovMarkList.h"

#include <algorithm>

namespace
{
constexpr quint64 kPowers[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL,
                               10000000000000000000ULL};

int digits(quint64 v)
{
    int n = 1;
    while (n < 20 && v >= kPowers[n])
        ++n;
    return n;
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
    if (da < db)
        return ua * kPowers[db - da] <= ub; // equal: a is a prefix of b
    return ua < ub * kPowers[da - db];
}

bool TovMarkList::insert(qint64 id, qint64 bookmark)
{
    if (id <= 0 || m_marks.contains(id))
        return false;
    m_marks.insert(id, bookmark);
    m_orderValid = false;
    return true;
}

bool TovMarkList::remove(qint64 id)
{
    if (!m_marks.remove(id))
        return false;
    m_orderValid = false;
    return true;
}

void TovMarkList::clear()
{
    m_marks.clear();
    m_order.clear();
    m_orderValid = true;
    m_front = 0;
}

const std::vector<qint64> &TovMarkList::ordered() const
{
    if (!m_orderValid) {
        m_order.assign(m_marks.keyBegin(), m_marks.keyEnd());
        std::sort(m_order.begin(), m_order.end(), textLess);
        m_orderValid = true;
        m_front = 0;
    }
    return m_order;
}

// Taking marks one after the other in text order sorts once, not once a mark.
qint64 TovMarkList::takeFirst()
{
    const qint64 id = ordered()[m_front++];
    m_marks.remove(id);
    if (m_marks.isEmpty())
        clear();
    return id;
}

QList<qint64> TovMarkList::ids() const
{
    const std::vector<qint64> &all = ordered();
    return QList<qint64>(all.begin() + qsizetype(m_front), all.end());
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
