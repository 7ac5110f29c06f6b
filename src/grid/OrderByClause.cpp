/*
 * Finds the top-level ORDER BY clause of an SQL statement in one left-to-right scan, then reads or
 * replaces its sort list. The scan skips quoted text and comments and tracks parenthesis depth. At
 * depth zero it notes where ORDER BY starts and ends, and where a trailing ROWS, OFFSET, FETCH,
 * FOR UPDATE or WITH LOCK clause begins. A later top-level ORDER BY replaces an earlier one, and a
 * new top-level SELECT forgets the trailing position seen before it.
 */
#include "OrderByClause.h"

#include <QRegularExpression>
#include <QStringList>

namespace ovgrid
{
namespace
{
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

int skipQuoted(const QString &s, int i)
{
    // Works for both quote kinds. A doubled quote inside is an escaped one, so 'it''s' ends after
    // its last apostrophe; an unclosed quote runs to the end.
    const QChar q = s[i];
    for (int j = i + 1; j < s.size(); ++j) {
        if (s[j] != q)
            continue;
        if (j + 1 < s.size() && s[j + 1] == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return int(s.size());
}

// Past a comment starting at i, or i when none starts there.
int skipComment(const QString &s, int i)
{
    if (s.mid(i, 2) == QLatin1String("--")) {
        const int nl = int(s.indexOf(u'\n', i));
        // A line comment ends before its newline, which is left for the caller as a blank. An
        // unclosed block comment runs to the end.
        return nl < 0 ? int(s.size()) : nl;
    }
    if (s.mid(i, 2) == QLatin1String("/*")) {
        const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
        return close < 0 ? int(s.size()) : close + 2;
    }
    return i;
}

int skipBlanks(const QString &s, int i)
{
    // Whitespace and comments are skipped in turn until neither starts at i.
    for (;;) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        const int next = skipComment(s, i);
        if (next == i)
            return i;
        i = next;
    }
}

QString wordAt(const QString &s, int i)
{
    int j = i;
    while (j < s.size() && isWordChar(s[j]))
        ++j;
    return s.mid(i, j - i).toUpper();
}

// Top-level words that end an ORDER BY clause (or, without one, mark where it must go).
bool endsOrderBy(const QString &s, const QString &word, int after)
{
    static const QStringList words{QStringLiteral("ROWS"), QStringLiteral("OFFSET"), QStringLiteral("FETCH")};
    if (words.contains(word))
        return true;
    if (word == QLatin1String("FOR"))
        return wordAt(s, skipBlanks(s, after)) == QLatin1String("UPDATE");
    if (word == QLatin1String("WITH"))
        return wordAt(s, skipBlanks(s, after)) == QLatin1String("LOCK");
    return false;
}

struct Scan {
    SqlSpan clause;
    int tail = -1; // first trailing clause after the last top-level SELECT
};

Scan scan(const QString &s)
{
    Scan r;
    int depth = 0;
    int lastEnd = 0; // end of the last significant character
    bool inClause = false;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            i = lastEnd = skipQuoted(s, i);
            continue;
        }
        if (const int next = skipComment(s, i); next != i) {
            i = next;
            continue;
        }
        // A word is read only from its first character, so a keyword inside a longer name such as
        // ORDERS or MYSELECT never matches.
        if (isWordChar(c) && (i == 0 || !isWordChar(s[i - 1]))) {
            const QString w = wordAt(s, i);
            int j = i + int(w.size());
            if (depth == 0) {
                if (w == QLatin1String("SELECT")) {
                    // Only the trailing clause of the last SELECT counts, so one seen before a new
                    // SELECT is forgotten.
                    r.tail = -1;
                } else if (endsOrderBy(s, w, j)) {
                    // A trailing clause closes an open ORDER BY at the last significant character
                    // before it, so the blanks between them stay outside the span.
                    if (inClause)
                        r.clause.end = lastEnd;
                    inClause = false;
                    if (r.tail < 0)
                        r.tail = i;
                } else if (w == QLatin1String("ORDER")) {
                    // ORDER counts only when BY follows, possibly after blanks or comments. j then
                    // jumps past BY, so the scan goes on inside the list.
                    const int by = skipBlanks(s, j);
                    if (wordAt(s, by) == QLatin1String("BY")) {
                        r.clause = {i, -1};
                        r.tail = -1;
                        inClause = true;
                        j = by + 2;
                    }
                }
            }
            i = lastEnd = j;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (c == u';' && depth == 0 && inClause) {
            // A top-level semicolon closes the clause, so nothing after the statement's end joins
            // it.
            r.clause.end = lastEnd;
            inClause = false;
        }
        // lastEnd trails the last non-blank character. Comments never move it, so clause.end
        // leaves out trailing spaces and comments.
        if (!c.isSpace())
            lastEnd = i + 1;
        ++i;
    }
    // A clause still open at the end of the text runs to the last significant character.
    if (inClause)
        r.clause.end = lastEnd;
    return r;
}
} // namespace

SqlSpan FindOrderByClause(const QString &sql)
{
    return scan(sql).clause;
}

QString OrderByList(const QString &sql)
{
    const SqlSpan span = FindOrderByClause(sql);
    if (!span.isValid())
        return QString();
    QString body = sql.mid(span.start, span.end - span.start);
    // Index 5 is just past ORDER. skipBlanks lands on BY, and +2 passes it. For example, "ORDER
    // BY A,\n B" gives "A, B".
    body.remove(0, skipBlanks(body, 5) + 2); // "ORDER", blanks, "BY"
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return body.replace(blanks, QStringLiteral(" ")).trimmed();
}

QString WithOrderBy(const QString &sql, const QString &list)
{
    if (list.isEmpty())
        return sql;
    const Scan s = scan(sql);
    const QString clause = QStringLiteral("ORDER BY ") + list;
    // An existing clause is replaced in place, keeping the text on both sides.
    if (s.clause.isValid())
        return sql.left(s.clause.start) + clause + sql.mid(s.clause.end);
    if (s.tail >= 0)
        return sql.left(s.tail) + clause + QLatin1Char(' ') + sql.mid(s.tail);
    const bool endsWithBreak = sql.endsWith(u'\n');
    // Otherwise the clause is appended on a new line, indented by one space.
    return sql + (endsWithBreak ? QString() : QStringLiteral("\n")) + QLatin1Char(' ') + clause;
}

} // namespace ovgrid
