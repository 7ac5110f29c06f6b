// PDF and spreadsheet files of a prepared report.
#include "ReportExport.h"

#include "net/OvDecimal.h"
#include "PageRenderer.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <QDateTime>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <xlsxwriter.h>

namespace ovrep
{

void ReportExport::toPdf(const PreparedReport &report, const QString &fileName, const QString &title)
{
    // The renderer's scale dpi / 25.4, about 11.8, turns millimetres into dots.
    constexpr int dpi = 300;
    QPdfWriter writer(fileName);
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(title);
    // Zero margins make the printable area equal the report page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const auto pageSize = [](const PreparedPage &p) {
        return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // The first size must be set before painter.begin opens the first page; later pages set theirs
    // before newPage, so mixed page sizes are kept.
    if (!report.pages.isEmpty())
        writer.setPageSize(pageSize(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(pageSize(report.pages.at(i)));
            writer.newPage();
        }
        PageRenderer::render(painter, report.pages.at(i), dpi / 25.4);
    }
    // end finishes the file, so its failure is reported like a failed begin.
    if (!painter.end())
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
}

namespace
{
// Cell formats by (bold, number format), made once per workbook.
class TCellFormats
{
public:
    explicit TCellFormats(lxw_workbook *book) : FBook(book) {}
    // Plain cells get nullptr, the default format; otherwise one format is made per distinct
    // (bold, number format) pair, keyed as "b|" or "|" plus the format.
    lxw_format *get(bool bold, const QString &numberFormat)
    {
        if (!bold && numberFormat.isEmpty())
            return nullptr;
        const QString key = (bold ? QStringLiteral("b|") : QStringLiteral("|")) + numberFormat;
        if (lxw_format *known = FCache.value(key))
            return known;
        lxw_format *f = workbook_add_format(FBook);
        if (bold)
            format_set_bold(f);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        FCache.insert(key, f);
        return f;
    }

private:
    lxw_workbook *FBook;
    QHash<QString, lxw_format *> FCache;
};

// The report's "number:N" as the spreadsheet's own: groups of thousands and N decimals.
QString numberFormat(const QString &reportFormat)
{
    if (!reportFormat.startsWith(QLatin1String("number:")))
        return {};
    // "number:2" gives "#,##0.00", "number:0" or a non-number "#,##0"; decimals are held between 0
    // and 10.
    const int decimals = qBound(0, reportFormat.mid(7).toInt(), 10);
    return QStringLiteral("#,##0") + (decimals > 0 ? u'.' + QString(decimals, u'0') : QString());
}

// "date:dd.MM.yyyy hh:mm" in the spreadsheet's spelling (months and minutes are both "mm" there);
// without one, a date or a date and time as the desk writes them.
QString dateFormat(const QString &reportFormat, bool withTime)
{
    // "date:dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:mm".
    if (reportFormat.startsWith(QLatin1String("date:")))
        return reportFormat.mid(5).replace(QLatin1String("MM"), QLatin1String("mm")).replace(u'H', u'h');
    return withTime ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy");
}

// Numbers as numbers and dates as dates, each with the report's format; everything else as text.
bool writeCell(lxw_worksheet *sheet, int row, int col, const PreparedObject &o, TCellFormats &formats)
{
    // o.source must point to the report object; its bold flag and format choose the cell format.
    const bool bold = o.source->bold;
    const QVariant &v = o.value;
    const auto r = lxw_row_t(row);
    const auto c = lxw_col_t(col);
    const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                        v.typeId() == QMetaType::Int || v.userType() == qMetaTypeId<ovnet::OvDecimal>();
    if (number) {
        const double d = v.userType() == qMetaTypeId<ovnet::OvDecimal>()
                             ? v.value<ovnet::OvDecimal>().toDouble()
                             : v.toDouble();
        // The value rather than the shown text is written, so the sheet can compute with it.
        return worksheet_write_number(sheet, r, c, d, formats.get(bold, numberFormat(o.source->format))) ==
               LXW_NO_ERROR;
    }
    if ((v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) && v.toDateTime().isValid()) {
        const QDateTime at = v.toDateTime();
        // A QDate, or a QDateTime at exactly midnight, gets a date-only format.
        const bool withTime = v.typeId() == QMetaType::QDateTime && at.time() != QTime(0, 0);
        lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                        at.time().hour(), at.time().minute(), double(at.time().second())};
        return worksheet_write_datetime(sheet, r, c, &dt,
                                        formats.get(bold, dateFormat(o.source->format, withTime))) ==
               LXW_NO_ERROR;
    }
    // Anything else is written as the text the report displays.
    return worksheet_write_string(sheet, r, c, o.text.toUtf8().constData(), formats.get(bold, {})) ==
           LXW_NO_ERROR;
}
} // namespace

void ReportExport::toXlsx(const PreparedReport &report, const QString &fileName)
{
    // ReportTable gives each object a row and column; every page goes into one sheet.
    const ReportTable table(report);
    lxw_workbook *book = workbook_new(fileName.toLocal8Bit().constData());
    if (!book)
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    TCellFormats formats(book);
    bool ok = true;
    // writeCell runs before `&& ok`, so every cell is still attempted after one fails.
    for (const ReportTable::Page &page : table.pages())
        for (const ReportTable::Cell &cell : page.cells)
            ok = writeCell(sheet, cell.row, cell.column, *cell.object, formats) && ok;
    // Column widths follow the distance to the next column (about 2 mm a character).
    for (int c = 0; c < table.columnCount(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMax(4.0, table.columnWidth(c) / 2.0),
                             nullptr);
    // workbook_close writes the file and frees the workbook, so it runs before a failed cell is
    // reported.
    if (workbook_close(book) != LXW_NO_ERROR || !ok)
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
}

} // namespace ovrep
