// Encoding with libzint and painting its vector output.
#include "ReportBarcode.h"

#include <memory>
#include <QPainter>
#include <zint.h>

namespace ovrep
{

namespace
{
// Three type names are known, compared without case; 0 means unknown, which is what knows tests
// for.
int symbologyOf(const QString &type)
{
    if (type.compare(QLatin1String("EAN13"), Qt::CaseInsensitive) == 0)
        return BARCODE_EANX;
    if (type.compare(QLatin1String("Code128"), Qt::CaseInsensitive) == 0)
        return BARCODE_CODE128;
    if (type.compare(QLatin1String("QR"), Qt::CaseInsensitive) == 0)
        return BARCODE_QRCODE;
    return 0;
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The encoded symbol as vectors, or null with the reason.
Symbol encode(const QString &type, const QString &value, QString *why)
{
    // The unique pointer owns the symbol, so ZBarcode_Delete runs on every return, including the
    // early ones.
    Symbol symbol(ZBarcode_Create());
    symbol->symbology = symbologyOf(type);
    symbol->input_mode = UNICODE_MODE;
    // A value longer than 13 characters is refused for EAN-13 before the library is called.
    if (symbol->symbology == BARCODE_EANX && value.size() > 13) {
        *why = QStringLiteral("EAN-13: 12 or 13 digits");
        return nullptr;
    }
    const QByteArray utf8 = value.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()), 0);
    // Return codes below ZINT_ERROR still give a symbol; an empty value is refused even when the
    // library accepted it.
    if (rc >= ZINT_ERROR || value.isEmpty()) {
        *why = value.isEmpty() ? QStringLiteral("empty") : QString::fromLatin1(symbol->errtxt);
        return nullptr;
    }
    return symbol;
}
} // namespace

bool ReportBarcode::knows(const QString &type)
{
    return symbologyOf(type) != 0;
}

QString ReportBarcode::problem(const QString &type, const QString &value)
{
    QString why;
    // The full encoding runs and the symbol is dropped; only the reason is kept, empty when
    // encoding worked.
    encode(type, value, &why);
    return why;
}

void ReportBarcode::render(QPainter &painter, const QRectF &rect, const ReportObject &o, const QString &value)
{
    QString why;
    const Symbol symbol = encode(o.type, value, &why);
    if (!symbol || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
        return;
    const zint_vector &v = *symbol->vector;
    // The symbol is stretched to fill the rect on each axis, except QR, which takes the smaller
    // scale and is centred: a 40 x 20 rect and a 21 x 21 symbol give 20/21 on both axes and move
    // the origin right by 10.
    double sx = rect.width() / v.width, sy = rect.height() / v.height;
    QPointF origin = rect.topLeft();
    if (symbol->symbology == BARCODE_QRCODE) { // square modules, centred
        sx = sy = qMin(sx, sy);
        origin += QPointF((rect.width() - v.width * sx) / 2, (rect.height() - v.height * sy) / 2);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(o.color);
    // Only rectangles whose colour field is -1 or 7 are filled, in the object's colour.
    for (const zint_vector_rect *r = v.rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            painter.drawRect(
                QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    painter.setPen(o.color);
    for (const zint_vector_string *s = v.strings; s; s = s->next) {
        QFont font(o.fontFamily);
        font.setPixelSize(qMax(1, int(s->fsize * sy)));
        painter.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        // The font's pixel size follows the vertical scale; the box is at least fsize wide, halign
        // 1 puts its left edge at the point, 2 its right edge, anything else centres it, and the
        // text sits at the bottom of a box 1.2 font heights tall whose top is fsize above the
        // point.
        const double w = qMax<double>(s->width, s->fsize) * sx;
        const QPointF at(origin.x() + s->x * sx, origin.y() + s->y * sy);
        const QRectF box(s->halign == 1   ? at.x()
                         : s->halign == 2 ? at.x() - w
                                          : at.x() - w / 2,
                         at.y() - s->fsize * sy, w, s->fsize * sy * 1.2);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, text);
    }
    painter.restore();
}

} // namespace ovrep
