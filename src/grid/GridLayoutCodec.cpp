/*
 * Packs a grid layout document into one zlib stream and unpacks it under a size cap. It also reads
 * the document's Boolean and integer attributes, falling back to defaults. IsPlainLayout tells an
 * uncompressed stored value from a compressed one, so a reader can choose between reading it
 * directly and calling InflateLayout.
 */
#include "GridLayoutCodec.h"

#include <QDomElement>
#include <zlib.h>

namespace ovgrid
{

QByteArray CompressLayout(const QByteArray &document)
{
    // compressBound gives zlib's worst-case output size, so a single compress2 call fits; size
    // then returns the real length.
    uLongf size = compressBound(uLong(document.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(document.constData()), uLong(document.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return QByteArray();
    out.resize(qsizetype(size));
    return out;
}

std::optional<QByteArray> InflateLayout(const QByteArray &stored, qsizetype cap)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.constData()));
    z.avail_in = uInt(stored.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks. The loop ends at the stream's end, on an error, past the cap or
    // on truncated input.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        // The cap is checked after each chunk, so out may grow up to one chunk past cap before the
        // stream is rejected.
        if (out.size() > cap) {
            rc = Z_MEM_ERROR;
            break;
        }
        // Output space left over while no input remains means the stored bytes stop in the middle
        // of the stream.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_DATA_ERROR; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&z);
    // Only a reached stream end counts; an error, the cap and truncation all give nullopt.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

bool IsPlainLayout(const QByteArray &stored)
{
    return stored.startsWith("<?xml version=");
}

} // namespace ovgrid

QString ovgrid::BoolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

bool ovgrid::BoolAttr(const QDomElement &e, const QString &name, bool def)
{
    if (!e.hasAttribute(name))
        return def;
    // Any text but a case-insensitive "true" reads as false: "TRUE" gives true, "1" gives false.
    return e.attribute(name).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int ovgrid::IntAttr(const QDomElement &e, const QString &name, int def)
{
    bool ok = false;
    // A missing attribute reads as empty text, which fails toInt and gives def, as "12a" does.
    const int v = e.attribute(name).toInt(&ok);
    return ok ? v : def;
}
