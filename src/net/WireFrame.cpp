/*
 * Builds and reads frames of a big-endian length followed by a zlib stream. pack chooses stored
 * blocks or real compression; FrameReader buffers socket bytes until a whole frame is present and
 * hands out its zipped payload, which inflate expands with a bounded buffer after trying a fast
 * path for single stored-block streams.
 */
#include "WireFrame.h"

#include "WireProtocol.h"

#include <QtEndian>
#include <zlib.h>

namespace ovnet
{

QByteArray WireFrame::deflate(const QByteArray &plain, int level)
{
    // compressBound gives the worst-case size, so one call suffices; the buffer is then cut to the
    // length compress2 reports.
    uLongf bound = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &bound,
                  reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), level) != Z_OK)
        return {};
    out.resize(qsizetype(bound));
    return out;
}

namespace
{
constexpr qsizetype kStoredBlock = 65535;

quint32 adler(const char *data, qsizetype size)
{
    uLong a = adler32(0, nullptr, 0);
    return quint32(adler32_z(a, reinterpret_cast<const Bytef *>(data), size_t(size)));
}

// A stream of one stored block, as pack() writes for small messages, read without zlib's set-up.
std::optional<QByteArray> unstoreSingleBlock(const QByteArray &zipped, qsizetype limit)
{
    const auto *z = reinterpret_cast<const uchar *>(zipped.constData());
    const qsizetype n = zipped.size();
    // Checks the RFC 1950 header (deflate method, window at most 32 KiB, no preset dictionary,
    // header divisible by 31) and that the first block is final and stored; anything else goes to
    // zlib.
    if (n < 11 || (z[0] & 0x0f) != 8 || (z[0] >> 4) > 7 || (z[1] & 0x20) || ((z[0] << 8) | z[1]) % 31 ||
        z[2] != 0x01)
        return std::nullopt;
    const qsizetype len = qFromLittleEndian<quint16>(z + 3);
    // The length must match its one's-complement copy and the stream must end right after the
    // block and its Adler-32, so multi-block or padded streams go to zlib.
    if (quint16(~qFromLittleEndian<quint16>(z + 5)) != len || n != 7 + len + 4 || len > limit)
        return std::nullopt;
    QByteArray plain(zipped.constData() + 7, len);
    if (adler(plain.constData(), len) != qFromBigEndian<quint32>(z + 7 + len))
        return std::nullopt;
    return plain;
}
} // namespace

QByteArray WireFrame::stored(const QByteArray &plain)
{
    // At least one block even for empty input, so the stream still has a final block; e.g. 100000
    // bytes make blocks of 65535 and 34465.
    const qsizetype blocks = qMax<qsizetype>(1, (plain.size() + kStoredBlock - 1) / kStoredBlock);
    QByteArray out;
    out.reserve(2 + blocks * 5 + plain.size() + 4);
    out.append(char(0x78)).append(char(0x01)); // deflate, 32 KiB window, no dictionary, fastest
    qsizetype at = 0;
    do {
        const qsizetype len = qMin(kStoredBlock, plain.size() - at);
        const bool last = at + len == plain.size();
        uchar head[5] = {uchar(last ? 1 : 0)};
        qToLittleEndian<quint16>(quint16(len), head + 1);
        qToLittleEndian<quint16>(quint16(~len), head + 3);
        out.append(reinterpret_cast<const char *>(head), 5).append(plain.constData() + at, len);
        at += len;
    } while (at < plain.size());
    uchar sum[4];
    qToBigEndian<quint32>(adler(plain.constData(), plain.size()), sum);
    out.append(reinterpret_cast<const char *>(sum), 4);
    return out;
}

std::optional<QByteArray> WireFrame::inflate(const QByteArray &zipped, qsizetype maxPlain)
{
    const qsizetype limit = maxPlain < 0 ? qsizetype(kMaxPlainBytes) : maxPlain;
    if (auto plain = unstoreSingleBlock(zipped, limit))
        return plain;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zipped.constData()));
    zs.avail_in = uInt(zipped.size());
    QByteArray out;
    // Starts at four times the zipped size, never under 4096 bytes nor over the limit, e.g. 10000
    // zipped bytes give 40000, then doubles when full.
    out.resize(qMin(limit, qMax<qsizetype>(4096, zipped.size() * 4)));
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.total_out == uLong(out.size())) {
            // A buffer full at the limit stops here with rc still Z_OK, so the result is nullopt,
            // not a truncated message.
            if (out.size() >= limit)
                break;
            out.resize(qMin<qsizetype>(out.size() * 2, limit));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = ::inflate(&zs, Z_NO_FLUSH);
    }
    // Success needs the stream's end with all input consumed; trailing bytes make it fail.
    const bool done = rc == Z_STREAM_END && zs.avail_in == 0;
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    if (!done)
        return std::nullopt;
    return out;
}

QByteArray WireFrame::pack(const QByteArray &plain, int level)
{
    // With kAutoLevel, 800 bytes go as stored blocks, 50000 are deflated at level 9 and 100000 at
    // level 1; an explicit level always deflates.
    const bool small = level == kAutoLevel && plain.size() <= kStoredBytes;
    if (level == kAutoLevel)
        level = plain.size() > kBulkBytes ? 1 : 9;
    const QByteArray zipped = small ? stored(plain) : deflate(plain, level);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(zipped.size()), frame.data());
    frame.append(zipped);
    return frame;
}

FrameReader::State FrameReader::state() const
{
    if (m_buffer.size() < 4)
        return State::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData());
    // The length is checked as soon as its four bytes arrive, so an oversized frame is reported
    // before its payload is buffered.
    if (len > (m_limit ? m_limit : kMaxFrameBytes))
        return State::Oversized;
    return quint32(m_buffer.size() - 4) >= len ? State::Ready : State::NeedMore;
}

qint64 FrameReader::announced() const
{
    return m_buffer.size() < 4 ? -1 : qint64(qFromBigEndian<quint32>(m_buffer.constData()));
}

QByteArray FrameReader::take()
{
    // Requires state() Ready, so the length and whole payload are buffered; bytes of the next
    // frame stay in the buffer.
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData());
    QByteArray payload = m_buffer.mid(4, qsizetype(len));
    m_buffer.remove(0, qsizetype(len) + 4);
    return payload;
}

} // namespace ovnet
