// Barcodes of report objects through libzint: EAN-13, Code 128 and QR, drawn as vectors so a PDF
// keeps them sharp at any size.
#pragma once

#include "ReportDefinition.h"

class QPainter;

namespace ovrep
{

class ReportBarcode
{
public:
    static bool knows(const QString &type);
    // Empty when the value can be encoded; else why not (the library's own words).
    static QString problem(const QString &type, const QString &value);
    static void render(QPainter &painter, const QRectF &rect, const ReportObject &o, const QString &value);
};

} // namespace ovrep
