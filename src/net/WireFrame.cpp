#include "WireFrame.h"

#include "WireProtocol.h"

#include <QtEndian>
#include <zlib.h>

namespace ovnet
{

QByteArray WireFrame::deflate(const QByteArray &plain, int level)
{
    uLongf bound = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &bound,
                  reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), level) != Z_OK)
        return {};
    out.resize(qsizetype(bound));
    return out;
}

std::optional<QByteArray> WireFrame::inflate(const QByteArray &zipped, qsizetype maxPlain)
{
    const qsizetype limit = maxPlain < 0 ? qsizetype(kMaxPlainBytes) : maxPlain;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zipped.constData()));
    zs.avail_in = uInt(zipped.size());
    QByteArray out;
    out.resize(qMin(limit, qMax<qsizetype>(4096, zipped.size() * 4)));
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.total_out == uLong(out.size())) {
            if (out.size() >= limit)
                break;
            out.resize(qMin<qsizetype>(out.size() * 2, limit));
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + zs.total_out);
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = ::inflate(&zs, Z_NO_FLUSH);
    }
    const bool done = rc == Z_STREAM_END && zs.avail_in == 0;
    out.resize(qsizetype(zs.total_out));
    inflateEnd(&zs);
    if (!done)
        return std::nullopt;
    return out;
}

QByteArray WireFrame::pack(const QByteArray &plain, int level)
{
    if (level == kAutoLevel)
        level = plain.size() > kBulkBytes ? 1 : 9;
    const QByteArray zipped = deflate(plain, level);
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
    if (len > (m_limit ? m_limit : kMaxFrameBytes))
        return State::Oversized;
    return quint32(m_buffer.size() - 4) >= len ? State::Ready : State::NeedMore;
}

QByteArray FrameReader::take()
{
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData());
    QByteArray payload = m_buffer.mid(4, qsizetype(len));
    m_buffer.remove(0, qsizetype(len) + 4);
    return payload;
}

} // namespace ovnet
