// Exports of a prepared report: PDF through QPdfWriter, a spreadsheet through libxlsxwriter.
#pragma once

#include "PreparedReport.h"

namespace ovrep
{

class ReportExport
{
public:
    // Both throw ReportError when the file cannot be written.
    static void toPdf(const PreparedReport &report, const QString &fileName,
                      const QString &title = QString());
    // One sheet; every text object becomes a cell, placed by its position on the page.
    static void toXlsx(const PreparedReport &report, const QString &fileName);
};

} // namespace ovrep
