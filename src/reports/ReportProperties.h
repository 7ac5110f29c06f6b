// Properties of report objects, bands and pages as the designer's inspector shows and edits them:
// name and text value pairs in a fixed order.
#pragma once

#include "reports/engine/ReportDefinition.h"

#include <QPair>

namespace ReportProperties
{
using List = QList<QPair<QString, QString>>;

List Of(const ovrep::ReportObject &o);
List Of(const ovrep::ReportBand &b);
List Of(const ovrep::ReportPage &p);
// False when the name is unknown or the value does not fit.
bool Set(ovrep::ReportObject &o, const QString &name, const QString &value);
bool Set(ovrep::ReportBand &b, const QString &name, const QString &value);
bool Set(ovrep::ReportPage &p, const QString &name, const QString &value);
} // namespace ReportProperties
