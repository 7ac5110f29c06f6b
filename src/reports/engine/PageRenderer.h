// Draws a prepared page with QPainter on any device: screen image, printer, PDF writer.
#pragma once

#include "PreparedReport.h"

class QPainter;

namespace ovrep
{

class PageRenderer
{
public:
    // dotsPerMm: the device's resolution; fonts follow the device's own dpi, which must match it.
    static void render(QPainter &painter, const PreparedPage &page, double dotsPerMm);
    // The page as an image at the given zoom (1 = 96 dpi), white background.
    static QImage image(const PreparedPage &page, double zoom);
    // The object under a point of the page (mm), or null.
    static const PreparedObject *objectAt(const PreparedPage &page, const QPointF &mm);
};

} // namespace ovrep
