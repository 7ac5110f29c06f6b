// Chart painting with QPainter: the same on screen, in print and in PDF.
#include "ReportChart.h"

#include "ReportFonts.h"

#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace ovrep
{

namespace
{
// Colours repeat every eight items: the ninth gets the first colour again.
QColor colourOf(int i)
{
    static const QColor palette[] = {QColor(0x2f6fb0), QColor(0xe0803a), QColor(0x4a9a4a), QColor(0xc04040),
                                     QColor(0x8a63b8), QColor(0x8c6d3f), QColor(0xd070b0), QColor(0x707070)};
    return palette[i % 8];
}

struct Point {
    QString category;
    double value;
};

// Entries that are not two-element lists are skipped; a value that does not convert to a number
// counts as 0.
QList<Point> pointsOf(const QVariantList &list)
{
    QList<Point> points;
    for (const QVariant &v : list) {
        const QVariantList pair = v.toList();
        if (pair.size() == 2)
            points.append({pair.at(0).toString(), pair.at(1).toDouble()});
    }
    return points;
}

void bars(QPainter &painter, const QRectF &plot, const QList<Point> &points, bool line)
{
    double top = 0, bottom = 0;
    for (const Point &p : points) {
        top = qMax(top, p.value);
        bottom = qMin(bottom, p.value);
    }
    if (top == bottom)
        top = bottom + 1;
    const auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };
    painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // Each point gets an equal slot of the width; qMax keeps an empty list from dividing by zero.
    const double step = plot.width() / qMax<qsizetype>(1, points.size());
    const QFontMetricsF fm(painter.font(), painter.device());
    QPolygonF polyline;
    for (int i = 0; i < points.size(); ++i) {
        const Point &p = points.at(i);
        const double x = plot.left() + step * i;
        // The category label goes in a slot just below the plot, in the margin render leaves for
        // it, cut with an ellipsis to the slot's width.
        const QRectF slot(x, plot.bottom(), step, fm.height() * 1.2);
        painter.drawText(slot, Qt::AlignHCenter | Qt::AlignTop,
                         fm.elidedText(p.category, Qt::ElideRight, step));
        const QPointF at(x + step / 2, yOf(p.value));
        painter.drawText(QRectF(x, at.y() - fm.height() * 1.1, step, fm.height()), Qt::AlignCenter,
                         QString::number(p.value, 'g', 10));
        if (line) {
            polyline << at;
            continue;
        }
        // A bar runs from the zero line to its value on whichever side it falls, covering the
        // middle 70% of its slot.
        painter.fillRect(QRectF(QPointF(x + step * 0.15, qMin(at.y(), yOf(0))),
                                QPointF(x + step * 0.85, qMax(at.y(), yOf(0)))),
                         colourOf(i));
    }
    // A line chart draws one polyline in the first colour, with a dot at each point.
    if (line) {
        painter.save();
        painter.setPen(QPen(colourOf(0), fm.height() / 6));
        painter.drawPolyline(polyline);
        painter.setBrush(colourOf(0));
        for (const QPointF &at : polyline)
            painter.drawEllipse(at, fm.height() / 5, fm.height() / 5);
        painter.restore();
    }
}

void pie(QPainter &painter, const QRectF &area, const QList<Point> &points)
{
    // Negative values count as zero and get no slice; when nothing is positive the loop does not
    // run and nothing is drawn.
    double total = 0;
    for (const Point &p : points)
        total += qMax(0.0, p.value);
    const QFontMetricsF fm(painter.font(), painter.device());
    // The circle takes at most 36% of the width, leaving the rest at its right for the legend.
    const double side = qMin(area.height(), area.width() * 0.36);
    const QRectF circle(area.left(), area.top() + (area.height() - side) / 2, side, side);
    // QPainter angles are in sixteenths of a degree: slices start at twelve o'clock and negative
    // spans run clockwise, so values 3 and 1 give -270 and -90 degrees; angle keeps the unrounded
    // sum so rounding does not add up along the slices.
    double angle = 90 * 16;
    for (int i = 0; i < points.size() && total > 0; ++i) {
        const double span = -qMax(0.0, points.at(i).value) / total * 360 * 16;
        painter.setBrush(colourOf(i));
        painter.drawPie(circle, int(angle), int(std::round(span)));
        angle += span;
        // The legend: colour, category and share.
        const QRectF row(circle.right() + fm.height(), area.top() + i * fm.height() * 1.3,
                         area.right() - circle.right() - fm.height(), fm.height());
        painter.fillRect(QRectF(row.topLeft(), QSizeF(fm.height() * 0.8, fm.height() * 0.8)), colourOf(i));
        const QRectF label = row.adjusted(fm.height() * 1.2, 0, 0, 0);
        const QString text = QStringLiteral("%1 — %2 %")
                                 .arg(points.at(i).category)
                                 .arg(qRound(points.at(i).value / total * 100));
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(text, Qt::ElideMiddle, area.right() - label.left()));
    }
}
} // namespace

bool ReportChart::knows(const QString &type)
{
    return type.compare(QLatin1String("Bar"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("Pie"), Qt::CaseInsensitive) == 0;
}

void ReportChart::render(QPainter &painter, const QRectF &rect, const ReportObject &o,
                         const QVariantList &list, double dotsPerMm)
{
    Q_UNUSED(dotsPerMm);
    const QList<Point> points = pointsOf(list);
    painter.save();
    // The clip keeps labels and bars inside the object's rect.
    painter.setClipRect(rect);
    painter.setFont(ReportFonts::font(o));
    // Width 0 gives a cosmetic pen, one device pixel whatever the scale.
    painter.setPen(QPen(o.color, 0));
    // Margins are counted in font line heights: the bar plot keeps one at the left and one and a
    // half at top and bottom for the value and category labels.
    const double pad = QFontMetricsF(painter.font(), painter.device()).height();
    // Any type other than Pie is drawn as bars, and as a line only when it is Line.
    if (o.type.compare(QLatin1String("Pie"), Qt::CaseInsensitive) == 0)
        pie(painter, rect.adjusted(pad / 2, pad / 2, -pad / 2, -pad / 2), points);
    else
        bars(painter, rect.adjusted(pad, pad * 1.5, -pad / 2, -pad * 1.5), points,
             o.type.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0);
    painter.restore();
}

} // namespace ovrep
