#pragma once

// The ten event-label colours and the choice of one by event identifier.

#include <QColor>
#include <QtGlobal>

namespace TSchedulerPalette
{
constexpr int Count = 10;
QColor Color(int index); // 0..Count-1
// Identifier to colour position; always within the palette, negative identifiers included.
int IndexOf(qint64 id);
QColor EventColor(qint64 id);
// Dark or light text, whichever reads better on the colour.
QColor TextColorOn(const QColor &background);
} // namespace TSchedulerPalette
