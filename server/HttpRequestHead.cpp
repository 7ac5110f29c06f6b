/*
 * Parses a request head from the buffered bytes each time more arrive. It finds the blank line
 * that ends the head, checks the request line, then splits each field line into a lower-cased name
 * and a trimmed value.
 */
#include "HttpRequestHead.h"

namespace
{
bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    // Refuses control characters, space, DEL and some of HTTP's separators.
    for (const char c : s)
        if (c <= ' ' || c >= 127 || c == ':' || c == '"' || c == '(' || c == ')' || c == ',' || c == '/')
            return false;
    return true;
}
} // namespace

bool HttpRequestHead::readRequestLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    // The line must have exactly three parts, so a double space or a missing version makes it
    // malformed.
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || !parts[2].startsWith("HTTP/1."))
        return false;
    for (const char c : parts[1])
        if (c <= ' ' || c >= 127)
            return false;
    m_method = parts[0];
    m_target = parts[1];
    return true;
}

HttpRequestHead::State HttpRequestHead::parse(const QByteArray &received)
{
    qsizetype end = received.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    const qsizetype bare = received.indexOf("\n\n"); // some clients end lines with LF alone
    // Whichever terminator comes first ends the head.
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        separator = 2;
    }
    // Without a terminator, the head counts as too large only once more than kMaxBytes have
    // arrived.
    if (end < 0)
        return received.size() > kMaxBytes ? State::TooLarge : State::NeedMore;
    if (end + separator > kMaxBytes)
        return State::TooLarge;
    QList<QByteArray> lines = received.left(end).split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    if (!readRequestLine(lines.takeFirst()))
        return State::Malformed;
    if (lines.size() > kMaxFields)
        return State::TooLarge;
    m_fields.clear();
    for (const QByteArray &l : std::as_const(lines)) {
        const qsizetype colon = l.indexOf(':');
        const QByteArray name = l.left(colon);
        // colon is -1 when there is no colon and 0 for an empty name; both are malformed.
        if (colon <= 0 || !isToken(name))
            return State::Malformed;
        m_fields.append({name.toLower(), l.mid(colon + 1).trimmed()});
    }
    return State::Ready;
}

QByteArray HttpRequestHead::field(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &f : m_fields)
        if (f.first == wanted)
            return f.second;
    return {};
}
