/*
 * Converts the saved-session document to and from its stored byte form. Encode compresses the
 * Windows-1251 bytes of the text. It then maps each compressed byte back through Windows-1251 to a
 * character and writes every character as two little-endian bytes. Decode undoes each step in
 * reverse order, so any change to one function must be mirrored in the other.
 */
#include "ovSessionBlob.h"

#include "net/ovCodePages.h"
#include "net/WireFrame.h"

QByteArray TovSessionBlob::Encode(const QString &document)
{
    const QByteArray zipped = ovnet::WireFrame::deflate(ovutil::ToCp1251(document), 9);
    const QString widened = ovutil::FromCp1251(zipped);
    QByteArray out;
    out.reserve(widened.size() * 2);
    for (const QChar c : widened) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

std::optional<QString> TovSessionBlob::Decode(const QByteArray &blob)
{
    // Two bytes per code unit; an odd last byte belongs to no unit and is dropped.
    const qsizetype unitCount = blob.size() / 2;
    if (unitCount == 0)
        return std::nullopt;
    QString units;
    units.reserve(unitCount);
    // The loop stops at the last full pair, so a trailing odd byte is never read.
    for (qsizetype i = 0; i + 1 < blob.size(); i += 2)
        units.append(QChar(char16_t(uchar(blob[i]) | (uchar(blob[i + 1]) << 8))));
    const auto plain = ovnet::WireFrame::inflate(ovutil::ToCp1251(units));
    if (!plain)
        return std::nullopt;
    return ovutil::FromCp1251(*plain);
}
