// Charts of report objects: bars, a line or a pie of [category, number] points taken from a dataset.
#pragma once

#include "ReportDefinition.h"

class QPainter;

namespace ovrep
{

class ReportChart
{
public:
    static bool knows(const QString &type);
    // points: QVariantList of [category text, number]; dotsPerMm sets the label font's size.
    static void render(QPainter &painter, const QRectF &rect, const ReportObject &o,
                       const QVariantList &points, double dotsPerMm);
};

} // namespace ovrep
