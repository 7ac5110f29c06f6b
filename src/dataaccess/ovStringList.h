#pragma once

#include <QStringList>

// A list of lines, many of the form "name=value", whose name lookups ignore case.
class TovStringList
{
public:
    int Count() const { return int(m_lines.size()); }
    const QString &operator[](int i) const { return m_lines[i]; }
    const QStringList &lines() const { return m_lines; }
    void Add(const QString &line) { m_lines << line; }
    void Clear() { m_lines.clear(); }
    int IndexOf(const QString &line) const;     // whole line, ignoring case
    int IndexOfName(const QString &name) const; // -1 when absent
    bool Contains(const QString &line) const { return IndexOf(line) >= 0; }
    bool HasName(const QString &name) const { return IndexOfName(name) >= 0; }
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    QString Values(const QString &name) const;
    // Replaces the value of an existing name or appends "name=value"; an empty value removes the line.
    void SetValue(const QString &name, const QString &value);
    void AddUnique(const QString &line); // appends unless the line is there already

private:
    QStringList m_lines;
};
