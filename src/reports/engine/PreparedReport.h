// A laid-out report: pages of placed objects with their final texts, ready to draw or export.
#pragma once

#include "ReportDefinition.h"

#include <QSizeF>

namespace ovrep
{

struct PreparedObject {
    const ReportObject *source = nullptr; // style, kind and tag; lives in the report's definition
    QRectF rect;                          // mm on the page
    QString text;
    QVariant value; // a text made of one expression keeps its value (numbers for spreadsheets)
};

struct PreparedPage {
    QSizeF size; // mm
    QList<PreparedObject> objects;
};

struct PreparedReport {
    QList<PreparedPage> pages;
};

} // namespace ovrep
