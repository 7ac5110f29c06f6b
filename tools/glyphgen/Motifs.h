/*
 * Declares a shared colour palette and a set of flat drawing helpers, which the glyph generator
 * combines to build every picture. Each helper takes the caller's QPainter plus a point or box in
 * 32-unit grid coordinates. Render scales the painter by side / 32, so one drawing can produce an
 * image of any size.
 */
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>

// Flat picture parts drawn on a 32 by 32 grid; callers scale the painter for other sizes.
namespace motif
{

namespace colour
{
// Each colour is an inline const object (C++17), so every file that includes this header shares
// one instance, built once from its hex string when the program starts.
inline const QColor Blue("#2f7bd9");
inline const QColor DarkBlue("#1d4f8f");
inline const QColor Green("#2ea043");
inline const QColor Red("#d64541");
inline const QColor Orange("#f0a030");
inline const QColor Yellow("#f5c542");
inline const QColor Grey("#5f6b7a");
inline const QColor Light("#e8eef5");
inline const QColor Paper("#ffffff");
inline const QColor Teal("#1fa3a3");
inline const QColor Purple("#8e5bd0");
inline const QColor Brown("#9a6b3f");
} // namespace colour

// Document takes an accent colour: main.cpp passes Light for a plain page and Red or Blue for a
// coloured one.
void Document(QPainter &p, const QRectF &r, const QColor &accent);
void Sheet(QPainter &p, const QRectF &r, const QColor &accent); // table with grid lines
void Folder(QPainter &p, const QRectF &r, const QColor &c);
// The arrow runs from the first point to the second, so swapping them reverses it, as GreenUp and
// GreenDown show; width is the stroke width in grid units.
void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, qreal width);
// Badges are placed by centre and radius: main.cpp uses radius 7 for a corner badge over a larger
// picture and 13 for a badge that fills the picture alone.
void BadgePlus(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void BadgeMinus(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void BadgeCross(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void BadgeCheck(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void BadgeInfo(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void CheckMark(QPainter &p, const QRectF &r, const QColor &c, qreal width);
void Pencil(QPainter &p, QPointF tip, qreal length, const QColor &c);
void Eye(QPainter &p, QPointF centre, qreal width, const QColor &c);
void Magnifier(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void Trash(QPainter &p, const QRectF &r, const QColor &c);
void Printer(QPainter &p, const QRectF &r, const QColor &c);
void Floppy(QPainter &p, const QRectF &r, const QColor &c);
void Envelope(QPainter &p, const QRectF &r, const QColor &c);
void Funnel(QPainter &p, const QRectF &r, const QColor &c);
void Person(QPainter &p, QPointF head, qreal scale, const QColor &c);
void Key(QPainter &p, QPointF ring, qreal scale, const QColor &c);
void Door(QPainter &p, const QRectF &r, const QColor &c);
void House(QPainter &p, const QRectF &r, const QColor &c);
void Star(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void Tab(QPainter &p, const QRectF &r, const QColor &c);
void Bolt(QPainter &p, const QRectF &r, const QColor &c);
void Calendar(QPainter &p, const QRectF &r, const QColor &c);
void Clock(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void Gear(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void Cylinder(QPainter &p, const QRectF &r, const QColor &c);
void CircularArrow(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void Power(QPainter &p, QPointF centre, qreal radius, const QColor &c);
// Nav passes angle 0 for a forward triangle and 180 for a backward one; the expand button passes
// 90.
void Triangle(QPainter &p, QPointF apex, qreal size, qreal angleDegrees, const QColor &c);
// CheckBox takes no colour parameter; checked chooses between the ticked and the empty drawing.
void CheckBox(QPainter &p, const QRectF &r, bool checked);
void Cube(QPainter &p, QPointF centre, qreal size, const QColor &c);
void SetSquare(QPainter &p, const QRectF &r, const QColor &c);
// quarters is an integer count; the small glyphs pass 0, 1, 2 and 4 for their four cleaning kinds.
void Pie(QPainter &p, QPointF centre, qreal radius, int quarters, const QColor &c);
void Drop(QPainter &p, QPointF centre, qreal radius, const QColor &c);
void UTurn(QPainter &p, const QRectF &r, const QColor &c);
// Logo takes separate back and front colours; the two main menu pictures differ only in back, Blue
// or Orange, with Paper in front.
void Logo(QPainter &p, const QRectF &r, const QColor &back, const QColor &front);

} // namespace motif
