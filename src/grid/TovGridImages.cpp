/*
 * Builds the shared image list once: each entry of a table of drawing functions is rendered into a
 * transparent 16-by-16 pixmap. The list is stored in the enum's order, so an enum value picks the
 * glyph. The last glyph gets a red tint. Instance hands out the single instance, and image returns
 * an empty pixmap for any index outside the list.
 */
#include "TovGridImages.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
using Draw = void (*)(QPainter &);

// DF_EMPTY stays a fully transparent pixmap, so index 0 paints nothing.
void drawNothing(QPainter &) {}

void drawSelected(QPainter &p)
{
    p.setPen(QPen(QColor(0, 110, 0), 2.2));
    // Coordinates sit on half pixels so that, with antialiasing, thin strokes fall on pixel
    // centres rather than being smeared over two pixels.
    p.drawPolyline(QPolygonF{{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}});
}

void drawDisabled(QPainter &p)
{
    p.setPen(QPen(QColor(150, 150, 150), 1.6));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
}

void drawBox(QPainter &p)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void drawTrue(QPainter &p)
{
    drawBox(p);
    // DF_TRUE is the DF_FALSE box with the check drawn over it.
    drawSelected(p);
}

void drawDocument(QPainter &p)
{
    p.setPen(QColor(70, 70, 120));
    p.setBrush(QColor(250, 250, 235));
    p.drawPolygon(QPolygonF{{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}});
    for (int y : {6, 8, 10, 12})
        p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
}

void drawHand(QPainter &p)
{
    p.setPen(QColor(120, 80, 40));
    p.setBrush(QColor(240, 200, 150));
    p.drawRoundedRect(QRectF(3.5, 6.5, 9, 8), 2, 2);
    for (int x : {4, 6, 8, 10})
        p.drawRoundedRect(QRectF(x + 0.5, 2.5, 1.6, 5), 0.8, 0.8);
}

void drawLocked(QPainter &p)
{
    p.setPen(QPen(QColor(110, 90, 20), 1.6));
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.setPen(QColor(110, 90, 20));
    p.setBrush(QColor(230, 190, 60));
    p.drawRect(QRectF(3.5, 6.5, 9, 8));
}

void drawPrinted(QPainter &p)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

QPixmap render(Draw draw, bool red)
{
    QPixmap pm(TovGridImages::Size, TovGridImages::Size);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        if (red) { // the last glyph of the list is the red one
            // SourceAtop paints only where the glyph already has pixels, so the tint colours the
            // drawing and leaves the transparent background untouched.
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.fillRect(pm.rect(), QColor(200, 30, 30, 150));
        }
    }
    return pm;
}
} // namespace

TovGridImages::TovGridImages()
{
    // The order must match the Index enum, because image(i) returns the i-th rendered pixmap.
    const Draw draws[Count] = {drawNothing,  drawSelected, drawDisabled, drawTrue,   drawBox,
                               drawDocument, drawHand,     drawLocked,   drawPrinted};
    for (int i = 0; i < Count; ++i)
        m_images << render(draws[i], i == Count - 1);
}

const TovGridImages &TovGridImages::Instance()
{
    // A function-local static is built on the first call only and is initialised thread-safely by
    // the language.
    static const TovGridImages images;
    return images;
}

QPixmap TovGridImages::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images[index] : QPixmap();
}
