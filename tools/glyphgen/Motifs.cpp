/*
 * Draws small vector motifs with a QPainter, each inside a given rectangle or around a given
 * point, using the colour constants for fills and outlines. Most functions set the painter's pen
 * and brush and leave them as set, so whatever the caller draws next inherits them. Only Pencil,
 * Gear and Triangle save and restore the painter around their transforms. Badge variants lay a
 * paper-coloured symbol over Badge's filled circle. BadgeCheck and CheckBox reuse CheckMark, and
 * UTurn reuses Triangle. Several offsets are fixed in painter units rather than scaled to the
 * rectangle, such as Trash's 3-unit lid and Tab's 5-unit drop.
 */
#include "Motifs.h"

#include <QPainterPath>
#include <QtMath>

namespace motif
{

namespace
{

// Outline pen shared by most motifs, with round caps and joins and a default width of 1.5 painter
// units.
QPen Outline(const QColor &c, qreal width = 1.5)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Filled circle with a paper-coloured ring a quarter of the radius wide. The pen is centred on the
// edge, so with radius 4 the ring is 1 unit wide and reaches 0.5 past the radius.
void Badge(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    p.setPen(QPen(colour::Paper, radius * 0.25));
    p.setBrush(c);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

// Page with its top-right corner folded. The fold is 30% of the width, for example 9 for width 30,
// and the triangle in Light fills the folded flap. Text lines are drawn every 4 units, starting 3
// below the fold and stopping before 2 above the bottom, inset 3 on each side.
void Document(QPainter &p, const QRectF &r, const QColor &accent)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(Outline(colour::Grey));
    p.setBrush(colour::Paper);
    p.drawPath(path);
    p.setBrush(colour::Light);
    p.drawPolygon(QPolygonF{
        {r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
    p.setPen(Outline(accent, 1.6));
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// The accent header band covers the top 22% of the height. Vertical lines sit at thirds of the
// width. Horizontal lines start at i = 2, because the line at 1/5 (0.2) would fall inside the
// band, so only 2/5, 3/5 and 4/5 are drawn.
void Sheet(QPainter &p, const QRectF &r, const QColor &accent)
{
    p.setPen(Outline(accent));
    p.setBrush(colour::Paper);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(accent);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.22));
    p.setPen(QPen(accent, 1));
    for (int i = 1; i < 3; ++i)
        p.drawLine(QPointF(r.left() + r.width() * i / 3, r.top()),
                   QPointF(r.left() + r.width() * i / 3, r.bottom()));
    for (int i = 2; i < 5; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / 5),
                   QPointF(r.right(), r.top() + r.height() * i / 5));
}

// The outline runs 3 units below the top across the left 40% and climbs to the full top at 50%.
// That step separates the raised right-hand tab from the body, and the outline is the fill made
// darker(130).
void Folder(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(130)));
    p.setBrush(c);
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 3);
    path.lineTo(r.left() + r.width() * 0.4, r.top() + 3);
    path.lineTo(r.left() + r.width() * 0.5, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.drawPath(path);
}

// The head length is 2.2 times the pen width. The flat-capped shaft stops 0.8 head short of the
// tip, so it ends under the filled triangle instead of poking past the point. The barbs run back
// from the tip at ±32° with length 1.4 head. For width 2 this gives a head of 4.4, a shaft ending
// 3.52 before the tip and barbs 6.16 long.
void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal width)
{
    const QLineF line(from, to);
    const qreal head = width * 2.2;
    QLineF shaft = line;
    shaft.setLength(line.length() - head * 0.8);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(shaft);
    QLineF back(to, from);
    back.setLength(head * 1.2);
    QLineF left = back;
    left.setAngle(back.angle() + 32);
    QLineF right = back;
    right.setAngle(back.angle() - 32);
    left.setLength(head * 1.4);
    right.setLength(head * 1.4);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{to, left.p2(), right.p2()});
}

// Both bars reach 0.55 radius each way from the centre. Flat caps stop them there, inside the
// circle.
void BadgePlus(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    Badge(p, centre, radius, c);
    p.setPen(QPen(colour::Paper, radius * 0.35, Qt::SolidLine, Qt::FlatCap));
    const qreal a = radius * 0.55;
    p.drawLine(centre - QPointF(a, 0), centre + QPointF(a, 0));
    p.drawLine(centre - QPointF(0, a), centre + QPointF(0, a));
}

void BadgeMinus(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    Badge(p, centre, radius, c);
    p.setPen(QPen(colour::Paper, radius * 0.35, Qt::SolidLine, Qt::FlatCap));
    const qreal a = radius * 0.55;
    p.drawLine(centre - QPointF(a, 0), centre + QPointF(a, 0));
}

// The diagonals reach ±0.42 radius on each axis, about 0.59 radius from the centre. Round caps add
// half of the 0.32-radius pen beyond that.
void BadgeCross(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    Badge(p, centre, radius, c);
    p.setPen(QPen(colour::Paper, radius * 0.32, Qt::SolidLine, Qt::RoundCap));
    const qreal a = radius * 0.42;
    p.drawLine(centre - QPointF(a, a), centre + QPointF(a, a));
    p.drawLine(centre + QPointF(-a, a), centre + QPointF(a, -a));
}

// The check mark's box is 1.1 by 1.0 radius, shifted 0.55 left and 0.5 up so that it is centred on
// the badge.
void BadgeCheck(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    Badge(p, centre, radius, c);
    CheckMark(p, QRectF(centre - QPointF(radius * 0.55, radius * 0.5), QSizeF(radius * 1.1, radius * 1.0)),
              colour::Paper, radius * 0.32);
}

// A dot of radius 0.15 sits 0.5 radius above the centre. The stem is 0.26 radius wide and runs
// from 0.2 above the centre to 0.6 below it.
void BadgeInfo(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    Badge(p, centre, radius, c);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Paper);
    p.drawEllipse(centre + QPointF(0, -radius * 0.5), radius * 0.15, radius * 0.15);
    p.drawRoundedRect(
        QRectF(centre.x() - radius * 0.13, centre.y() - radius * 0.2, radius * 0.26, radius * 0.8), 1, 1);
}

// Polyline from the middle of the left edge down to the bottom at 38% of the width, then up to the
// top-right corner. The brush is left as NoBrush afterwards.
void CheckMark(QPainter &p, const QRectF &r, const QColor &c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{
        {r.left(), r.center().y()}, {r.left() + r.width() * 0.38, r.bottom()}, {r.right(), r.top()}});
}

// The painter is moved to the tip and rotated by -45°, so +x runs up and to the right, and the
// pencil is drawn along it. w is the thickness, 28% of the length. The wooden point takes the
// first 1.1 w, the body runs to the end, and a red cap 0.6 w long is drawn over the body's last
// part. restore() undoes the transform along with the pen and brush.
void Pencil(QPainter &p, QPointF tip, qreal length, const QColor &c)
{
    p.save();
    p.translate(tip);
    p.rotate(-45);
    const qreal w = length * 0.28;
    p.setPen(Outline(c.darker(150), 1));
    p.setBrush(colour::Yellow.lighter(110));
    p.drawPolygon(QPolygonF{{0, 0}, {w * 1.1, -w / 2}, {w * 1.1, w / 2}});
    p.setBrush(c);
    p.drawRect(QRectF(w * 1.1, -w / 2, length - w * 1.1, w));
    p.setBrush(colour::Red);
    p.drawRect(QRectF(length - w * 0.6, -w / 2, w * 0.6, w));
    p.restore();
}

// Two quadratic curves with control points 0.55 width above and below the centre form the almond
// outline. The pupil has a radius of 0.17 width.
void Eye(QPainter &p, QPointF centre, qreal width, const QColor &c)
{
    QPainterPath path;
    path.moveTo(centre - QPointF(width / 2, 0));
    path.quadTo(centre + QPointF(0, -width * 0.55), centre + QPointF(width / 2, 0));
    path.quadTo(centre + QPointF(0, width * 0.55), centre - QPointF(width / 2, 0));
    p.setPen(Outline(c, 1.8));
    p.setBrush(colour::Paper);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, width * 0.17, width * 0.17);
}

// The handle is drawn first, from 0.75 to 1.7 radius along the lower-right diagonal. The lens goes
// on top with a white fill of alpha 210, so it covers the handle's inner end.
void Magnifier(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    p.setPen(QPen(c, radius * 0.35, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(radius * 0.75, radius * 0.75), centre + QPointF(radius * 1.7, radius * 1.7));
    p.setPen(Outline(c, radius * 0.3));
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(centre, radius, radius);
}

// The lid overhangs by 2 units on each side and is 3 tall, with a 6 × 2 grip above the top edge.
// The body starts 4 below the top and narrows by 1.5 on each side at the bottom. Three paper
// stripes at quarter widths run from 7 below the top to 3 above the bottom.
void Trash(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(140)));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left() - 2, r.top(), r.width() + 4, 3), 1, 1);
    p.drawRect(QRectF(r.center().x() - 3, r.top() - 2, 6, 2));
    QPolygonF body{{r.left(), r.top() + 4},
                   {r.right(), r.top() + 4},
                   {r.right() - 1.5, r.bottom()},
                   {r.left() + 1.5, r.bottom()}};
    p.drawPolygon(body);
    p.setPen(QPen(colour::Paper, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i < 4; ++i) {
        const qreal x = r.left() + r.width() * i / 4;
        p.drawLine(QPointF(x, r.top() + 7), QPointF(x, r.bottom() - 3));
    }
}

// Layers are drawn back to front. First comes the input sheet over the top 40%, then the body from
// 30% to 75%, which covers its lower part. The output sheet from 60% down to the bottom goes over
// the body. Lines are drawn on it at 78% and 88% of the height, followed by a green lamp near the
// right edge.
void Printer(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(colour::Grey));
    p.setBrush(colour::Paper);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.4));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.45), 2.5, 2.5);
    p.setBrush(colour::Paper);
    p.drawRect(
        QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6, r.width() * 0.6, r.height() * 0.4));
    p.setPen(QPen(colour::Grey, 1));
    for (int i = 1; i < 3; ++i) {
        const qreal y = r.top() + r.height() * (0.68 + 0.1 * i);
        p.drawLine(QPointF(r.left() + r.width() * 0.3, y), QPointF(r.right() - r.width() * 0.3, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Green);
    p.drawEllipse(QPointF(r.right() - r.width() * 0.12, r.top() + r.height() * 0.42), 1.3, 1.3);
}

// The flap is a polyline from 1 unit inside each top corner down to 60% of the height at the
// centre.
void Envelope(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c));
    p.setBrush(colour::Paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{r.topLeft() + QPointF(1, 1), QPointF(r.center().x(), r.top() + r.height() * 0.6),
                             r.topRight() + QPointF(-1, 1)});
}

// The body has its top-right corner cut off at 18% of the width. A Light shutter sits near the
// top, holding a dark slot at 55% of the width, and a paper label covers 52% to 94% of the height.
void Floppy(QPainter &p, const QRectF &r, const QColor &c)
{
    QPainterPath body;
    const qreal cut = r.width() * 0.18;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - cut, r.top());
    body.lineTo(r.right(), r.top() + cut);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.setPen(Outline(c.darker(140)));
    p.setBrush(c);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Light);
    p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top() + 1, r.width() * 0.5, r.height() * 0.3));
    p.setBrush(colour::Paper);
    p.drawRoundedRect(
        QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.52, r.width() * 0.7, r.height() * 0.42),
        1.5, 1.5);
    p.setBrush(c.darker(140));
    p.drawRect(QRectF(r.left() + r.width() * 0.55, r.top() + 2.5, r.width() * 0.1, r.height() * 0.2));
}

// The top edge spans the full width, then narrows to a stem ±14% of the width around the centre
// from 55% of the height down. The stem's right side stops 2 units above the bottom, so its lower
// edge slants.
void Funnel(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(140)));
    p.setBrush(c);
    const qreal stem = r.width() * 0.14;
    p.drawPolygon(QPolygonF{r.topLeft(),
                            r.topRight(),
                            {r.center().x() + stem, r.top() + r.height() * 0.55},
                            {r.center().x() + stem, r.bottom() - 2},
                            {r.center().x() - stem, r.bottom()},
                            {r.center().x() - stem, r.top() + r.height() * 0.55}});
}

// Every offset is from the head's centre, multiplied by scale. The head has radius 5. The
// shoulders are a cubic from 10 left and 17 down to 10 right and 17 down, with controls 7 down,
// closed by a straight line along the bottom.
void Person(QPainter &p, QPointF head, qreal scale, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(head, 5 * scale, 5 * scale);
    QPainterPath body;
    body.moveTo(head + QPointF(-10 * scale, 17 * scale));
    body.cubicTo(head + QPointF(-10 * scale, 7 * scale), head + QPointF(10 * scale, 7 * scale),
                 head + QPointF(10 * scale, 17 * scale));
    body.closeSubpath();
    p.drawPath(body);
}

// The ring has radius 4.5 × scale. The shaft runs along the diagonal from 3.2 to 15 × scale. One
// tooth starts at 11 and one at the shaft's end, and both point down and to the left.
void Key(QPainter &p, QPointF ring, qreal scale, const QColor &c)
{
    p.setPen(QPen(c, 3 * scale, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring, 4.5 * scale, 4.5 * scale);
    const QPointF start = ring + QPointF(3.2 * scale, 3.2 * scale);
    const QPointF end = ring + QPointF(15 * scale, 15 * scale);
    p.drawLine(start, end);
    p.drawLine(ring + QPointF(11 * scale, 11 * scale), ring + QPointF(8.5 * scale, 13.5 * scale));
    p.drawLine(end, end + QPointF(-2.5 * scale, 2.5 * scale));
}

// The frame is filled with a lighter colour. The leaf keeps the left edge, and its free edge at
// 70% of the width drops 8% at the top and reaches 2% below the frame at the bottom, which shows
// the door ajar. The knob sits at 52% of the width.
void Door(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(140)));
    p.setBrush(c.lighter(160));
    p.drawRect(r);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{r.topLeft(),
                            {r.right() - r.width() * 0.3, r.top() + r.height() * 0.08},
                            {r.right() - r.width() * 0.3, r.bottom() + r.height() * 0.02},
                            r.bottomLeft()});
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Yellow);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.52, r.center().y()), 1.3, 1.3);
}

// The roof peak is at the top centre and the eaves are at 45% of the height. The walls are inset
// 12% on each side. A paper door 24% wide and 38% high is centred on the bottom edge.
void House(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(140), 1.8));
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{r.center().x(), r.top()},
                            {r.right(), r.top() + r.height() * 0.45},
                            {r.right() - r.width() * 0.12, r.top() + r.height() * 0.45},
                            {r.right() - r.width() * 0.12, r.bottom()},
                            {r.left() + r.width() * 0.12, r.bottom()},
                            {r.left() + r.width() * 0.12, r.top() + r.height() * 0.45},
                            {r.left(), r.top() + r.height() * 0.45}});
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Paper);
    p.drawRect(QRectF(r.center().x() - r.width() * 0.12, r.bottom() - r.height() * 0.38, r.width() * 0.24,
                      r.height() * 0.38));
}

// Ten vertices alternate between the full radius and 0.45 radius, 36° apart. They start at -90°,
// which is straight up because y points down, so the first tip is at the top.
void Star(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        const qreal r = i % 2 == 0 ? radius : radius * 0.45;
        star << centre + QPointF(r * qCos(angle), r * qSin(angle));
    }
    p.setPen(Outline(c.darker(130), 1.2));
    p.setBrush(c);
    p.drawPolygon(star);
}

// The page starts 5 units below the top. A tab half the width and 7 tall sits above it, and a
// 3-tall bar across the full width joins the tab to the page's top edge.
void Tab(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(140)));
    p.setBrush(colour::Paper);
    p.drawRect(QRectF(r.left(), r.top() + 5, r.width(), r.height() - 5));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.5, 7), 1.5, 1.5);
    p.drawRect(QRectF(r.left(), r.top() + 5, r.width(), 3));
}

void Bolt(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(c.darker(150), 1));
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{r.left() + r.width() * 0.6, r.top()},
                            {r.left(), r.top() + r.height() * 0.58},
                            {r.left() + r.width() * 0.45, r.top() + r.height() * 0.58},
                            {r.left() + r.width() * 0.35, r.bottom()},
                            {r.right(), r.top() + r.height() * 0.4},
                            {r.left() + r.width() * 0.55, r.top() + r.height() * 0.4}});
}

// The header is 26% of the height. Two ring strokes at 28% from each side cross the top edge from
// 2 above to 3 below. The day grid has 4 × 3 squares, each 0.6 of a cell, where a cell is width /
// 5. The columns start at 0.6 cell, so the last ends at 4.2 cells. The rows start at 36% of the
// height.
void Calendar(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Outline(colour::Grey));
    p.setBrush(colour::Paper);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(c);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.26));
    p.setPen(QPen(colour::Grey, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + r.width() * 0.28, r.top() - 2),
               QPointF(r.left() + r.width() * 0.28, r.top() + 3));
    p.drawLine(QPointF(r.right() - r.width() * 0.28, r.top() - 2),
               QPointF(r.right() - r.width() * 0.28, r.top() + 3));
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Grey.lighter(150));
    const qreal cell = r.width() / 5;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(r.left() + cell * (0.6 + col * 1.0), r.top() + r.height() * 0.36 + row * cell,
                              cell * 0.6, cell * 0.6));
    }
}

// The hand pointing up is 0.6 radius long and the other ends 0.45 right and 0.2 down. Both are
// grey whatever the ring colour is.
void Clock(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    p.setPen(Outline(c, radius * 0.2));
    p.setBrush(colour::Paper);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(colour::Grey, radius * 0.18, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(0, -radius * 0.6));
    p.drawLine(centre, centre + QPointF(radius * 0.45, radius * 0.2));
}

// Each tooth is a rectangle 0.4 radius wide reaching from the outer radius inwards by 0.4, rotated
// by i × 45° around the centre through the painter's transform. The teeth are then merged with a
// 0.75-radius disc, and a 0.3-radius hole is subtracted before filling.
void Gear(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(i * 45);
        QPainterPath tooth;
        tooth.addRect(QRectF(-radius * 0.2, -radius, radius * 0.4, radius * 0.4));
        gear.addPath(p.transform().map(tooth));
        p.restore();
    }
    QPainterPath ring;
    ring.addEllipse(centre, radius * 0.75, radius * 0.75);
    gear = gear.united(ring);
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.3, radius * 0.3);
    gear = gear.subtracted(hole);
    p.setPen(Outline(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(gear);
}

// e is the height of the end ellipses, 22% of the rectangle. The body runs down the left side,
// along the lower half of the bottom ellipse (from 180° sweeping 180°, through the bottom) and up
// the right side. The lighter top ellipse is drawn over it last.
void Cylinder(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal e = r.height() * 0.22;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    body.closeSubpath();
    p.setPen(Outline(c.darker(140)));
    p.setBrush(c);
    p.drawPath(body);
    p.setBrush(c.lighter(140));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
}

// drawArc takes sixteenths of a degree. It starts at 90° (top) and sweeps 270° counter-clockwise,
// which leaves the top-right quarter open. The arrowhead sits on the top end and points right into
// that gap, with its tip 0.55 radius away.
void CircularArrow(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    const QRectF box(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
    p.setPen(QPen(c, radius * 0.32, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, 90 * 16, 270 * 16);
    const QPointF end = centre + QPointF(0, -radius);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{end + QPointF(radius * 0.55, 0), end + QPointF(-radius * 0.05, -radius * 0.55),
                            end + QPointF(-radius * 0.05, radius * 0.55)});
}

// The arc starts at 120° and sweeps 300°, ending at 60°. That leaves a 60° gap centred on the top
// for the vertical stroke, which runs from the centre to 1.15 radius above it.
void Power(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    const QRectF box(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
    p.setPen(QPen(c, radius * 0.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, 120 * 16, 300 * 16);
    p.drawLine(centre, centre + QPointF(0, -radius * 1.15));
}

// The apex sits at the origin after the translate, and the body extends back along -x. An angle of
// 0 therefore points right and 90 points down. The base is 1.5 × size tall. The painter is
// restored afterwards.
void Triangle(QPainter &p, QPointF apex, qreal size, qreal angleDegrees, const QColor &c)
{
    p.save();
    p.translate(apex);
    p.rotate(angleDegrees);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{0, 0}, {-size, -size * 0.75}, {-size, size * 0.75}});
    p.restore();
}

// When checked, the mark is inset 20% horizontally and 25% vertically, with a pen 18% of the box
// width.
void CheckBox(QPainter &p, const QRectF &r, bool checked)
{
    p.setPen(Outline(colour::Grey, 1.2));
    p.setBrush(colour::Paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    if (checked)
        CheckMark(p, r.adjusted(r.width() * 0.2, r.height() * 0.25, -r.width() * 0.2, -r.height() * 0.25),
                  colour::Green, r.width() * 0.18);
}

// Three faces meet at the centre. The top face is the lightest, the left face uses the base colour
// and the right face is darker. The side corners sit 0.9 h sideways and 0.5 h up, where h is half
// the size.
void Cube(QPainter &p, QPointF centre, qreal size, const QColor &c)
{
    const qreal h = size / 2;
    const QPointF top = centre + QPointF(0, -h);
    const QPointF left = centre + QPointF(-h * 0.9, -h * 0.5);
    const QPointF right = centre + QPointF(h * 0.9, -h * 0.5);
    const QPointF bottom = centre + QPointF(0, h);
    p.setPen(Outline(c.darker(150), 1));
    p.setBrush(c.lighter(130));
    p.drawPolygon(QPolygonF{top, right, centre, left});
    p.setBrush(c);
    p.drawPolygon(QPolygonF{left, centre, bottom, left + QPointF(0, h)});
    p.setBrush(c.darker(120));
    p.drawPolygon(QPolygonF{centre, right, right + QPointF(0, h), bottom});
}

// A right triangle with its right angle at the bottom-left, with a smaller inner triangle
// subtracted to leave the open middle.
void SetSquare(QPainter &p, const QRectF &r, const QColor &c)
{
    QPainterPath path;
    path.addPolygon(QPolygonF{r.bottomLeft(), r.topLeft(), r.bottomRight()});
    path.closeSubpath();
    QPainterPath inner;
    inner.addPolygon(QPolygonF{r.bottomLeft() + QPointF(r.width() * 0.2, -r.height() * 0.12),
                               r.topLeft() + QPointF(r.width() * 0.2, r.height() * 0.45),
                               r.bottomRight() + QPointF(-r.width() * 0.45, -r.height() * 0.12)});
    inner.closeSubpath();
    p.setPen(Outline(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(path.subtracted(inner));
}

// The paper disc is always drawn. Zero or negative quarters stop there, with the brush left as
// Paper. Four or more quarters refill the whole disc. Otherwise drawPie starts at 12 o'clock and a
// negative sweep runs clockwise, so 1 fills the top-right quarter.
void Pie(QPainter &p, QPointF centre, qreal radius, int quarters, const QColor &c)
{
    const QRectF box(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
    p.setPen(Outline(c.darker(130), 1.2));
    p.setBrush(colour::Paper);
    p.drawEllipse(box);
    if (quarters <= 0)
        return;
    p.setBrush(c);
    if (quarters >= 4)
        p.drawEllipse(box);
    else
        p.drawPie(box, 90 * 16, -quarters * 90 * 16);
}

// The tip is 1.6 radius above the centre. The arc's box spans from 0.8 radius above to 1.2 radius
// below the centre, so its 0° point (radius right, 0.2 down) is where the first cubic ends. The
// -180° sweep runs clockwise through the bottom to the left side, and the mirrored cubic closes
// back to the tip.
void Drop(QPainter &p, QPointF centre, qreal radius, const QColor &c)
{
    QPainterPath path;
    path.moveTo(centre + QPointF(0, -radius * 1.6));
    path.cubicTo(centre + QPointF(radius * 0.4, -radius * 0.8), centre + QPointF(radius, -radius * 0.3),
                 centre + QPointF(radius, radius * 0.2));
    path.arcTo(QRectF(centre - QPointF(radius, radius * 0.8), QSizeF(radius * 2, radius * 2)), 0, -180);
    path.cubicTo(centre + QPointF(-radius, -radius * 0.3), centre + QPointF(-radius * 0.4, -radius * 0.8),
                 centre + QPointF(0, -radius * 1.6));
    p.setPen(Outline(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(path);
}

// The path climbs the right edge to 60% of the height. It then follows an arc whose box spans from
// 25% of the width to the right edge, going over the top to the left end at 60%. The arrowhead
// sits under that end, pointing down because of the 90° angle.
void UTurn(QPainter &p, const QRectF &r, const QColor &c)
{
    QPainterPath path;
    const qreal w = r.height() * 0.18;
    path.moveTo(r.right(), r.bottom());
    path.lineTo(r.right(), r.top() + r.height() * 0.6);
    path.arcTo(
        QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.2, r.width() * 0.75, r.height() * 0.8),
        0, 180);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    Triangle(p, QPointF(r.left() + r.width() * 0.25 + w * 0.0, r.bottom() - r.height() * 0.05), w * 1.6, 90,
             c);
}

// A rounded square with corner radius 20% of the width holds a ring of radius 30% drawn with a pen
// 12% wide. The dot, 9% of the width in radius, sits 0.95 radius up and right, about 1.34 radius
// from the centre, so it lies outside the ring.
void Logo(QPainter &p, const QRectF &r, const QColor &back, const QColor &front)
{
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
    const QPointF centre = r.center();
    const qreal radius = r.width() * 0.3;
    p.setPen(QPen(front, r.width() * 0.12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(front);
    p.drawEllipse(centre + QPointF(radius * 0.95, -radius * 0.95), r.width() * 0.09, r.width() * 0.09);
}

} // namespace motif
