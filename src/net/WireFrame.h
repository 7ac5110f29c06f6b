#pragma once

#include <optional>
#include <QByteArray>

namespace ovnet
{

// Packs and unpacks the "ZIPPED" frames: 4-byte big-endian length + zlib stream.
class WireFrame
{
public:
    static QByteArray pack(const QByteArray &plain, int level = 9);
    // Inflates a zlib stream; nullopt when it is damaged or inflates past the limit.
    static std::optional<QByteArray> inflate(const QByteArray &zipped);
    static QByteArray deflate(const QByteArray &plain, int level);
};

// Accumulates bytes from a socket and hands out complete frame payloads (still zipped).
class FrameReader
{
public:
    enum class State { NeedMore, Ready, Oversized };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    State state() const;
    QByteArray take(); // only when state() == Ready
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

} // namespace ovnet
