// Painting of prepared pages.
#include "PageRenderer.h"

#include "net/OvDecimal.h"
#include "ReportBarcode.h"
#include "ReportChart.h"
#include "ReportFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace ovrep
{

namespace
{
// The tick comes from the value when it is a boolean, a decimal or a plain number (any non-zero
// counts), and otherwise from the text, trimmed and lowered, matched against the list below; the
// text " Yes " becomes "yes" and ticks, while a decimal 0.00 does not.
bool checked(const PreparedObject &p)
{
    if (p.value.typeId() == QMetaType::Bool)
        return p.value.toBool();
    if (p.value.userType() == qMetaTypeId<ovnet::OvDecimal>())
        return p.value.value<ovnet::OvDecimal>().toDouble() != 0;
    if (p.value.typeId() == QMetaType::Int || p.value.typeId() == QMetaType::LongLong ||
        p.value.typeId() == QMetaType::Double)
        return p.value.toDouble() != 0;
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("t"),
                                    QStringLiteral("y"), QStringLiteral("yes"),  QStringLiteral("да"),
                                    QStringLiteral("д")};
    return yes.contains(p.text.trimmed().toLower());
}

// A square box at the object's left, a tick inside when the value is true.
void checkBox(QPainter &painter, const QRectF &r, const ReportObject &o, const PreparedObject &p,
              double dotsPerMm)
{
    // The box is the object's shorter side squared, kept at the left edge and centred vertically:
    // a 30 x 6 mm rect gives a 6 mm box.
    const double side = qMin(r.width(), r.height());
    const QRectF box(r.left(), r.top() + (r.height() - side) / 2, side, side);
    painter.setPen(QPen(o.color, qMax(1.0, 0.25 * dotsPerMm)));
    painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
    painter.drawRect(box);
    if (!checked(p))
        return;
    // The tick's stroke is 12% of the box's side but at least one device unit, and its three
    // points are fractions of the side, so it scales with the box.
    painter.setPen(QPen(o.color, qMax(1.0, side * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(side * 0.2, side * 0.52),
                                   box.topLeft() + QPointF(side * 0.42, side * 0.75),
                                   box.topLeft() + QPointF(side * 0.8, side * 0.25)});
}

void richText(QPainter &painter, const QRectF &r, const ReportObject &o, const QString &html)
{
    QTextDocument doc;
    // Binding the layout to the painter's device measures text at that device's resolution; with
    // no margin and the rect's width as text width, wrapping matches the object's frame.
    doc.documentLayout()->setPaintDevice(painter.device());
    doc.setDefaultFont(ReportFonts::font(o));
    doc.setHtml(html);
    doc.setDocumentMargin(0);
    doc.setTextWidth(r.width());
    painter.save();
    // drawContents paints from the origin, so the painter moves to the rect's corner and the clip
    // is the rect's own size; restore undoes the move.
    painter.translate(r.topLeft());
    doc.drawContents(&painter, QRectF(0, 0, r.width(), r.height()));
    painter.restore();
}
} // namespace

void PageRenderer::render(QPainter &painter, const PreparedPage &page, double dotsPerMm)
{
    // Prepared rects are in millimetres: at 96 dpi (about 3.78 dots per mm) a 10 mm wide object
    // becomes about 37.8 units wide.
    const auto px = [dotsPerMm](const QRectF &mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm,
                      mm.height() * dotsPerMm);
    };
    painter.save();
    for (const PreparedObject &p : page.objects) {
        const ReportObject &o = *p.source;
        const QRectF r = px(p.rect);
        QPen pen(o.color, qMax(1.0, o.penWidth * dotsPerMm));
        switch (o.kind) {
        case ObjectKind::Line:
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            painter.setPen(pen);
            painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : Qt::NoBrush);
            painter.drawRect(r);
            break;
        case ObjectKind::Picture: {
            // A picture read from the data wins over the design's; it is scaled to fit keeping its
            // proportions, anchored top-left rather than centred.
            const QImage &picture = p.image.isNull() ? o.picture : p.image;
            if (!picture.isNull()) {
                const QSizeF size = QSizeF(picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(r.topLeft(), size), picture);
            }
            break;
        }
        case ObjectKind::Barcode:
            ReportBarcode::render(painter, r, o, p.text);
            break;
        case ObjectKind::CheckBox:
            checkBox(painter, r, o, p, dotsPerMm);
            break;
        case ObjectKind::RichText:
            richText(painter, r, o, p.text);
            break;
        case ObjectKind::Chart:
            ReportChart::render(painter, r, o, p.value.toList(), dotsPerMm);
            break;
        case ObjectKind::CrossTab: // laid out as text cells of their own
            break;
        case ObjectKind::Text: {
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            if (o.frame) {
                painter.setPen(QPen(Qt::black, qMax(1.0, 0.2 * dotsPerMm)));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            painter.setFont(ReportFonts::font(o));
            painter.setPen(o.color);
            const double inset = 0.5 * dotsPerMm;
            painter.drawText(r.adjusted(inset, inset, -inset, -inset),
                             int(o.align) | (o.wordWrap ? int(Qt::TextWordWrap) : 0), p.text);
            break;
        }
        }
    }
    painter.restore();
}

QImage PageRenderer::image(const PreparedPage &page, double zoom)
{
    // Zoom 1 is 96 dpi, so a 210 mm wide page becomes int(210 x 3.7795) = 793 pixels; qMax keeps a
    // zero-size page from giving an empty image.
    const double dpi = 96 * zoom;
    const double dotsPerMm = dpi / 25.4;
    QImage img(qMax(1, int(page.size.width() * dotsPerMm)), qMax(1, int(page.size.height() * dotsPerMm)),
               QImage::Format_RGB32);
    // The image's own resolution is set to the same dpi (96 / 0.0254, about 3779 dots per metre)
    // so fonts, which follow the device's dpi, match dotsPerMm.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    render(painter, page, dotsPerMm);
    return img;
}

const PreparedObject *PageRenderer::objectAt(const PreparedPage &page, const QPointF &mm)
{
    // Searching from last to first returns, where rects overlap, the object drawn last and so on
    // top.
    for (auto it = page.objects.crbegin(); it != page.objects.crend(); ++it)
        if (it->rect.contains(mm))
            return &*it;
    return nullptr;
}

} // namespace ovrep
