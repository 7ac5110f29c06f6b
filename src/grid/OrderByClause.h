#pragma once

#include <QString>

// Finds and replaces the ORDER BY clause of a statement the grid sorts on the server. Only the last
// clause at the top level counts: text inside literals, quoted names, comments and parentheses
// (sub-selects) is never taken for it, and whatever follows the clause (ROWS, FETCH, FOR UPDATE...)
// stays where it is.
namespace ovgrid
{

struct SqlSpan {
    int start = -1; // -1: none
    int end = -1;   // one past the clause's last significant character
    bool isValid() const { return start >= 0; }
};

SqlSpan FindOrderByClause(const QString &sql);
// The expressions of the clause, blanks collapsed ("A, B DESC"); empty when there is none.
QString OrderByList(const QString &sql);
// The statement ordered by `list`: the clause replaced in place, or added as a last line (before a
// trailing ROWS/FETCH/FOR UPDATE clause when the statement has one). An empty list changes nothing.
QString WithOrderBy(const QString &sql, const QString &list);

} // namespace ovgrid
