/*
 * Reads the rights matrix from markdown pipe tables into lists of objects and functions, and
 * answers case-insensitive lookups by name. parse passes each table line through cells, takes the
 * first row after a non-table line as the header, and uses the header's column names to decide
 * whether a row is an object or a function. builtIn parses the copy in the program's resources
 * once and keeps it for the rest of the process.
 */
#include "RightsMatrix.h"

#include <QFile>
#include <QStringList>

namespace
{
// Drops the text before the first pipe and after the last, so "| `a` | - |" gives ["a", ""];
// backticks are stripped and a lone dash means empty.
QStringList cells(const QString &line)
{
    QStringList out = line.split(QLatin1Char('|'));
    if (out.size() < 3)
        return {};
    out = out.mid(1, out.size() - 2);
    for (QString &c : out) {
        c = c.trimmed();
        if (c.startsWith(QLatin1Char('`')) && c.endsWith(QLatin1Char('`')))
            c = c.mid(1, c.size() - 2);
        if (c == QLatin1String("-"))
            c.clear();
    }
    return out;
}
} // namespace

RightsMatrix RightsMatrix::parse(const QString &markdown)
{
    RightsMatrix m;
    QStringList header;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        // Any line not starting with a pipe ends the current table, so the next table line is read
        // as a new header.
        if (!line.startsWith(QLatin1Char('|'))) {
            header.clear();
            continue;
        }
        const QStringList c = cells(line);
        if (header.isEmpty()) {
            header = c;
            continue;
        }
        if (!c.isEmpty() && c.first().startsWith(QLatin1String("---")))
            continue;
        // Rows whose cell count differs from the header's are skipped.
        if (c.size() != header.size())
            continue;
        if (header.contains(QLatin1String("Kind"))) {
            m.m_objects.append({c.at(0), c.at(1), c.at(2), c.at(3), c.value(4)});
        } else if (header.contains(QLatin1String("designer"))) {
            // Only an exact "X" grants the function to that role; empty or any other text denies
            // it.
            m.m_functions.append({c.at(0), c.at(1) == QLatin1String("X"), c.at(2) == QLatin1String("X"),
                                  c.at(3) == QLatin1String("X")});
        }
    }
    return m;
}

const RightsMatrix &RightsMatrix::builtIn()
{
    // A function-local static is built once on the first call, and later calls return the same
    // matrix.
    static const RightsMatrix m = [] {
        QFile f(QStringLiteral(":/schema/rights.md"));
        f.open(QIODevice::ReadOnly);
        return parse(QString::fromUtf8(f.readAll()));
    }();
    return m;
}

// Linear search; the returned pointer stays valid as long as the matrix is not changed.
const RightsMatrix::Object *RightsMatrix::object(const QString &name) const
{
    for (const Object &o : m_objects)
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

const RightsMatrix::Function *RightsMatrix::function(const QString &name) const
{
    for (const Function &f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
