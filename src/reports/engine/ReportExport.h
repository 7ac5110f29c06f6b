// Exports of a prepared report: PDF through QPdfWriter, a spreadsheet through libxlsxwriter, the
// OpenDocument files, CSV, HTML, plain text and RTF as tables, and one picture a page.
#pragma once

#include "PreparedReport.h"

namespace ovrep
{

class ReportExport
{
public:
    struct Filter {
        QString suffix;  // "pdf", "csv"... the file name's extension, lower case
        QString textKey; // the file dialog's name for it, "Документ PDF (*.pdf)"
    };
    // Every format a report can be written to, PDF first.
    static const QList<Filter> &filters();
    static bool knows(const QString &suffix);
    // Writes by the file name's extension (or `suffix` when given). Throws ReportError: an unknown
    // format, or a file that cannot be written (no half file is left behind then).
    static void toFile(const PreparedReport &report, const QString &fileName, const QString &title,
                       const QString &suffix = QString());
    // The files a picture export writes: the name itself for one page, name_1.png... for more.
    static QStringList pageFileNames(const QString &fileName, int pageCount);

    static void toPdf(const PreparedReport &report, const QString &fileName,
                      const QString &title = QString());
    // One sheet; every text object becomes a cell, placed by its position on the page.
    static void toXlsx(const PreparedReport &report, const QString &fileName);
    // UTF-8 with a byte order mark, ";" between fields, the texts as the report shows them.
    static void toCsv(const PreparedReport &report, const QString &fileName);
    static void toHtml(const PreparedReport &report, const QString &fileName, const QString &title);
    // Columns padded with spaces; a form feed between pages.
    static void toText(const PreparedReport &report, const QString &fileName);
    static void toRtf(const PreparedReport &report, const QString &fileName);
    static void toOds(const PreparedReport &report, const QString &fileName);
    static void toOdt(const PreparedReport &report, const QString &fileName, const QString &title);
    // format: "png", "jpg" or "tiff"; 150 dpi.
    static void toImages(const PreparedReport &report, const QString &fileName, const QByteArray &format);
};

} // namespace ovrep
