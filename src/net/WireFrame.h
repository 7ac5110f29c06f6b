#pragma once

#include <optional>
#include <QByteArray>

namespace ovnet
{

// Packs and unpacks the "ZIPPED" frames: 4-byte big-endian length + zlib stream.
class WireFrame
{
public:
    // Level 9 for ordinary messages. Bulk replies of structured rows compress smaller and about
    // fifty times faster at level 1, so kAutoLevel switches to it past kBulkBytes. A message that
    // fits one packet anyway gains nothing from compression but its cost (most of it setting up
    // the compressor): up to kStoredBytes kAutoLevel writes stored blocks, still a zlib stream.
    static constexpr int kAutoLevel = 0;
    static constexpr qsizetype kBulkBytes = 64 * 1024;
    static constexpr qsizetype kStoredBytes = 1024;
    static QByteArray pack(const QByteArray &plain, int level = kAutoLevel);
    // Inflates a zlib stream; nullopt when it is damaged or inflates past maxPlain bytes.
    static std::optional<QByteArray> inflate(const QByteArray &zipped, qsizetype maxPlain = -1);
    static QByteArray deflate(const QByteArray &plain, int level);
    // A zlib stream of stored (uncompressed) blocks.
    static QByteArray stored(const QByteArray &plain);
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
    bool isEmpty() const { return m_buffer.isEmpty(); }
    // The length the next frame announces, -1 before its four bytes have come.
    qint64 announced() const;
    void reserve(qint64 bytes) { m_buffer.reserve(bytes); }
    // Largest payload accepted; a longer announced length makes the frame Oversized.
    void setLimit(quint32 maxFrameBytes) { m_limit = maxFrameBytes; }

private:
    QByteArray m_buffer;
    quint32 m_limit = 0; // 0: kMaxFrameBytes
};

} // namespace ovnet
