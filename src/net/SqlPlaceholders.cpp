/*
 * Rewrites SQL with named ":name" placeholders into positional "?" form in one left-to-right pass.
 * At each position skipInert first tries to jump over a quoted run or a comment, which is copied
 * unchanged. Only when nothing was skipped may a colon followed by an identifier start become a
 * placeholder, whose name is recorded in order. Any other character is copied one at a time.
 */
#include "SqlPlaceholders.h"

namespace
{
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
// Index just past a run that ends with `close` (handles doubled closers inside quotes).
qsizetype skipQuoted(const QString &s, qsizetype i, QChar close)
{
    // Starts one past the opening quote. A doubled closer, as in 'it''s', is an escaped quote and
    // the run goes on; an unterminated quote runs to the end of the text.
    for (++i; i < s.size(); ++i) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return s.size();
}
} // namespace

qsizetype SqlPlaceholders::skipInert(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    const QChar c = text[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return skipQuoted(text, i, c);
    if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
        // The engine ends such a comment at a carriage return as well as at a line feed.
        qsizetype next = i + 2;
        while (next < n && text[next] != QLatin1Char('\n') && text[next] != QLatin1Char('\r'))
            ++next;
        return next;
    }
    if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
        const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
        // An unclosed block comment takes the rest of the text.
        return end < 0 ? n : end + 2;
    }
    return i;
}

SqlPlaceholders SqlPlaceholders::parse(const QString &text)
{
    SqlPlaceholders out;
    out.sql.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        qsizetype next = skipInert(text, i);
        // Example: "a = :Id1 and b = ':x'" yields "a = ? and b = ':x'" with names ["Id1"]; the
        // name runs on through letters, digits, "_" and "$".
        if (next == i && c == QLatin1Char(':') && i + 1 < n && isIdentStart(text[i + 1])) {
            next = i + 1;
            while (next < n && isIdentPart(text[next]))
                ++next;
            out.names << text.mid(i + 1, next - i - 1);
            out.sql += QLatin1Char('?');
            i = next;
            continue;
        }
        // Nothing skipped and no placeholder: one character is copied and the scan moves on.
        if (next == i)
            next = i + 1;
        out.sql += QStringView(text).mid(i, next - i);
        i = next;
    }
    return out;
}
