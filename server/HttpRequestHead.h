#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// The head of an HTTP/1.x request (request line and header fields), read from what has arrived so far.
// Bounded: a head longer than kMaxBytes or with more than kMaxFields fields is refused, never kept.
class HttpRequestHead
{
public:
    enum class State { NeedMore, Ready, Malformed, TooLarge };
    static constexpr int kMaxBytes = 8192;
    static constexpr int kMaxFields = 64;

    // All bytes received on the connection so far.
    State parse(const QByteArray &received);

    const QByteArray &method() const { return m_method; }
    const QByteArray &target() const { return m_target; } // as sent: nothing is decoded
    QByteArray field(const QByteArray &name) const;       // the first of that name, without regard to case

private:
    bool readRequestLine(const QByteArray &line);

    QByteArray m_method;
    QByteArray m_target;
    QList<std::pair<QByteArray, QByteArray>> m_fields; // names in lower case
};
