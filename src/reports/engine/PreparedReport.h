// A laid-out report: pages of placed objects with their final texts, ready to draw or export.
#pragma once

#include "ReportDefinition.h"

#include <deque>
#include <memory>
#include <QSizeF>

namespace ovrep
{

struct PreparedObject {
    const ReportObject *source = nullptr; // style, kind and tag; lives in the report's definition
    QRectF rect;                          // mm on the page
    QString text;
    QVariant value; // a text made of one expression keeps its value (numbers for spreadsheets);
                    // a chart: its points, a list of [category, number] pairs
    QImage image;   // a picture read from the data
};

struct PreparedPage {
    QSizeF size; // mm
    QList<PreparedObject> objects;
};

struct PreparedReport {
    QList<PreparedPage> pages;
    // A report read back from a file owns the objects its pages point to; a fresh one points into its
    // definition instead.
    // The engine adds objects of its own here too (the cells of a cross-tab); a deque keeps their
    // addresses while it grows.
    std::shared_ptr<std::deque<ReportObject>> ownedSources;
};

} // namespace ovrep
