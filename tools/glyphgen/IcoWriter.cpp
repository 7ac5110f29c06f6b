/*
 * Encodes a list of images as one Windows icon file. DibEntry turns each image into a 32-bit
 * bottom-up bitmap followed by a 1-bit AND mask. WriteIco builds every entry first so that their
 * sizes are known, then writes the 6-byte header and one 16-byte directory record per image
 * holding that entry's byte offset, and then appends the entries in the same order.
 */
#include "IcoWriter.h"

#include <QDataStream>
#include <QFile>

namespace
{

QByteArray DibEntry(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Mask rows hold 1 bit per pixel, padded to a 4-byte boundary: width 16 gives (16 + 31) / 32 *
    // 4 = 4 bytes, and width 48 gives 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    s << quint32(40) << qint32(w) << qint32(h * 2) << quint16(1) << quint16(32) << quint32(0)
      << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            s << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
              << quint8(qAlpha(line[x]));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Only fully transparent pixels set their mask bit, filled from the most significant
            // bit first; for example x = 9 sets 0x40 in byte 1 of the row.
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        s.writeRawData(row.constData(), int(row.size()));
    }
    return out;
}

} // namespace

bool WriteIco(const QString &path, const QList<QImage> &images)
{
    QList<QByteArray> entries;
    for (const QImage &image : images)
        entries << DibEntry(image);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        // The directory keeps width and height in one byte each, where 0 means 256. Width is
        // written for both, so each image is treated as square.
        const int side = images[i].width();
        s << quint8(side >= 256 ? 0 : side) << quint8(side >= 256 ? 0 : side) << quint8(0) << quint8(0)
          << quint16(1) << quint16(32) << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out.append(entry);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
