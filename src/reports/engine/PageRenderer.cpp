// Painting of prepared pages.
#include "PageRenderer.h"

#include "ReportFonts.h"

#include <QPainter>

namespace ovrep
{

void PageRenderer::render(QPainter &painter, const PreparedPage &page, double dotsPerMm)
{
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
        case ObjectKind::Picture:
            if (!o.picture.isNull()) {
                const QSizeF size = QSizeF(o.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(r.topLeft(), size), o.picture);
            }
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
    const double dpi = 96 * zoom;
    const double dotsPerMm = dpi / 25.4;
    QImage img(qMax(1, int(page.size.width() * dotsPerMm)), qMax(1, int(page.size.height() * dotsPerMm)),
               QImage::Format_RGB32);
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
    for (auto it = page.objects.crbegin(); it != page.objects.crend(); ++it)
        if (it->rect.contains(mm))
            return &*it;
    return nullptr;
}

} // namespace ovrep
