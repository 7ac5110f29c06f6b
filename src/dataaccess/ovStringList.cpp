/*
 * Implements whole-line and by-name lookups over the stored lines, ignoring case in both. Every
 * name-based method goes through IndexOfName, which takes the text before a line's first '=' as
 * its name, so a line without '=' never matches a name. On duplicate names, the first line wins.
 */
#include "ovStringList.h"

int TovStringList::IndexOf(const QString &line) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TovStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(m_lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TovStringList::Names(int i) const
{
    // i must lie within 0..Count()-1; a line without '=' gives an empty name.
    const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : m_lines[i].left(eq);
}

QString TovStringList::ValueFromIndex(int i) const
{
    const qsizetype eq = m_lines[i].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : m_lines[i].mid(eq + 1);
}

QString TovStringList::Values(const QString &name) const
{
    // An absent name and a name with an empty value both give "".
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TovStringList::SetValue(const QString &name, const QString &value)
{
    // Only the first line with that name is changed or removed, and a rewritten line takes the
    // caller's spelling of the name.
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
    } else if (i >= 0) {
        m_lines[i] = name + QLatin1Char('=') + value;
    } else {
        m_lines << name + QLatin1Char('=') + value;
    }
}

void TovStringList::AddUnique(const QString &line)
{
    if (IndexOf(line) < 0)
        m_lines << line;
}
