// A laid-out report: pages of placed objects with their final texts, ready to draw or export.
#pragma once

#include "ReportDefinition.h"

#include <memory>
#include <QSizeF>
#include <vector>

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
    // A report read back from a file owns the objects its pages point to; a fresh one points into its
    // definition instead.
    std::shared_ptr<const std::vector<ReportObject>> ownedSources;
};

} // namespace ovrep
