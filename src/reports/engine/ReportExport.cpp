// PDF and spreadsheet files of a prepared report.
#include "ReportExport.h"

#include "net/OvDecimal.h"
#include "PageRenderer.h"
#include "ReportError.h"

#include <map>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <set>
#include <xlsxwriter.h>

namespace ovrep
{

void ReportExport::toPdf(const PreparedReport &report, const QString &fileName, const QString &title)
{
    constexpr int dpi = 300;
    QPdfWriter writer(fileName);
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Orvanta"));
    writer.setTitle(title);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const auto pageSize = [](const PreparedPage &p) {
        return QPageSize(p.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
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
    if (!painter.end())
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
}

namespace
{
int mmKey(double mm)
{
    return qRound(mm * 2); // half-millimetre grid
}

bool writeCell(lxw_worksheet *sheet, int row, int col, const PreparedObject &o, lxw_format *bold)
{
    lxw_format *format = o.source->bold ? bold : nullptr;
    const QVariant &v = o.value;
    const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                        v.typeId() == QMetaType::Int || v.userType() == qMetaTypeId<ovnet::OvDecimal>();
    if (number) {
        const double d = v.userType() == qMetaTypeId<ovnet::OvDecimal>()
                             ? v.value<ovnet::OvDecimal>().toDouble()
                             : v.toDouble();
        return worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(col), d, format) == LXW_NO_ERROR;
    }
    return worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), o.text.toUtf8().constData(),
                                  format) == LXW_NO_ERROR;
}
} // namespace

void ReportExport::toXlsx(const PreparedReport &report, const QString &fileName)
{
    std::set<int> lefts;
    for (const PreparedPage &p : report.pages)
        for (const PreparedObject &o : p.objects)
            if (o.source->kind == ObjectKind::Text)
                lefts.insert(mmKey(o.rect.left()));
    std::map<int, int> column;
    for (int left : lefts)
        column.emplace(left, int(column.size()));

    lxw_workbook *book = workbook_new(fileName.toLocal8Bit().constData());
    if (!book)
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    bool ok = true;
    int rowBase = 0;
    for (const PreparedPage &p : report.pages) {
        std::map<int, int> rows; // top -> row on this page
        for (const PreparedObject &o : p.objects)
            if (o.source->kind == ObjectKind::Text)
                rows.emplace(mmKey(o.rect.top()), 0);
        int n = 0;
        for (auto &[top, row] : rows)
            row = rowBase + n++;
        for (const PreparedObject &o : p.objects)
            if (o.source->kind == ObjectKind::Text && !o.text.isEmpty())
                ok = writeCell(sheet, rows.at(mmKey(o.rect.top())), column.at(mmKey(o.rect.left())), o,
                               bold) &&
                     ok;
        rowBase += n;
    }
    // Column widths follow the distance to the next column (about 2 mm a character).
    auto it = lefts.begin();
    for (int c = 0; it != lefts.end(); ++c) {
        const int left = *it++;
        const double width = it != lefts.end() ? (*it - left) / 2.0 : 30.0;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMax(4.0, width / 2.0), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR || !ok)
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
}

} // namespace ovrep
