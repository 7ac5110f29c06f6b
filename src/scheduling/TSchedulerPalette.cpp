#include "TSchedulerPalette.h"

namespace
{
// Stored as 0xBBGGRR, the notation the colours were chosen in.
constexpr quint32 Bgr[TSchedulerPalette::Count] = {0x8496FC, 0xE49E84, 0x64DEA4, 0xD4E6E4, 0x74B6FC,
                                                   0xF4EE84, 0x84CED4, 0xF4A6C4, 0xC4CEA4, 0x74E6FC};
} // namespace

QColor TSchedulerPalette::Color(int index)
{
    const quint32 bgr = Bgr[qBound(0, index, Count - 1)];
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Position (identifier mod 11): remainders 0..9 pick the ten colours in turn, remainder 10 would
// fall past the end and takes the first colour.
int TSchedulerPalette::IndexOf(qint64 id)
{
    qint64 r = id % (Count + 1);
    if (r < 0)
        r += Count + 1;
    return r == Count ? 0 : int(r);
}

QColor TSchedulerPalette::EventColor(qint64 id)
{
    return Color(IndexOf(id));
}

QColor TSchedulerPalette::TextColorOn(const QColor &background)
{
    return background.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white);
}
