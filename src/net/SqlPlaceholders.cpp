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

SqlPlaceholders SqlPlaceholders::parse(const QString &text)
{
    SqlPlaceholders out;
    out.sql.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        qsizetype next = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            next = skipQuoted(text, i, c);
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The engine ends such a comment at a carriage return as well as at a line feed.
            next = i + 2;
            while (next < n && text[next] != QLatin1Char('\n') && text[next] != QLatin1Char('\r'))
                ++next;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            next = text.indexOf(QLatin1String("*/"), i + 2);
            next = next < 0 ? n : next + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(text[i + 1])) {
            next = i + 1;
            while (next < n && isIdentPart(text[next]))
                ++next;
            out.names << text.mid(i + 1, next - i - 1);
            out.sql += QLatin1Char('?');
            i = next;
            continue;
        }
        out.sql += QStringView(text).mid(i, next - i);
        i = next;
    }
    return out;
}
