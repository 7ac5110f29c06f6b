// Reading and writing report files ("fr3"): XML, or the same XML as a zlib stream. FORMAT.md
// beside this file describes every element and attribute.
#pragma once

#include "ReportDefinition.h"

#include <QByteArray>

namespace ovrep
{

class ReportFile
{
public:
    // Throws ReportError naming the line when the bytes are not a report.
    static ReportDefinition read(const QByteArray &bytes);
    static QByteArray write(const ReportDefinition &report, bool compressed = false);
    static bool isCompressed(const QByteArray &bytes);
};

} // namespace ovrep
