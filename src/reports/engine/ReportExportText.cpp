// The text-shaped exports: CSV, HTML, plain text and RTF, each laid out as the report's table.
#include "ReportExport.h"

#include "net/ovCodePages.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <QSaveFile>
#include <QStringList>

namespace ovrep
{

namespace
{
// QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed export
// leaves any earlier file as it was. A short write also counts as failure. Each failure throws
// reperrwrite with the file's own error text.
void save(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, file.errorString());
}

// Each page's rows as lists of texts, a column a field; empty fields where the row has nothing.
QList<QStringList> rowsOf(const ReportTable &table, const ReportTable::Page &page)
{
    // Every row starts with columnCount() empty fields, so rows come out rectangular even where
    // the page has no cell. Cells are indexed from page.firstRow, so each cell's row must lie in
    // [firstRow, firstRow + rowCount) and its column must be below columnCount().
    QList<QStringList> rows(page.rowCount, QStringList(table.columnCount()));
    for (const ReportTable::Cell &c : page.cells) {
        QString &field = rows[c.row - page.firstRow][c.column];
        // Several objects in one place are joined by a single space: "Total" then "12" give "Total
        // 12".
        field += field.isEmpty() ? c.object->text : u' ' + c.object->text;
    }
    return rows;
}

QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(";\"\r\n");
    // A field is quoted when it holds the ';' separator, a quote, CR or LF, or when it has leading
    // or trailing whitespace that a reader could trim. Inner quotes are doubled, so say "hi"
    // becomes "say ""hi""". Empty text passes through unquoted.
    if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); }) &&
        text.trimmed() == text)
        return text;
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Objects sharing a place show in one cell, styled as the first.
QString htmlCell(const std::vector<const PreparedObject *> &objects)
{
    if (objects.empty())
        return QStringLiteral("<td></td>");
    const ReportObject &s = *objects.front()->source;
    QStringList texts;
    for (const PreparedObject *o : objects)
        texts << o->text.toHtmlEscaped().replace(u'\n', QLatin1String("<br>"));
    QString text = texts.join(u' ');
    // Bold is applied first, so a bold italic cell nests as <i><b>…</b></i>.
    if (s.bold)
        text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
    if (s.italic)
        text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
    // Right alignment wins over centre. Left and justified cells get no style and show with the
    // browser's left default.
    const char *align = s.align & Qt::AlignRight ? "right" : s.align & Qt::AlignHCenter ? "center" : nullptr;
    return align ? QStringLiteral("<td style=\"text-align:%1\">%2</td>").arg(QLatin1String(align), text)
                 : QStringLiteral("<td>") + text + QStringLiteral("</td>");
}

// RTF is 8-bit: letters of the Cyrillic code page go as its bytes (\'xx), anything else past ASCII as
// \uN? (a signed 16-bit N) — the form every reader knows for each.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            const QByteArray ansi = ovutil::ToCp1251(QString(c));
            if (ansi.size() == 1 && ansi != "?")
                out += "\\'" + ansi.toHex();
            else
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}
} // namespace

void ReportExport::toCsv(const PreparedReport &report, const QString &fileName)
{
    const ReportTable table(report);
    // U+FEFF at the front becomes the UTF-8 byte-order mark EF BB BF, which lets spreadsheet
    // programs recognise the encoding.
    QString out(QChar(0xFEFF));
    for (const ReportTable::Page &page : table.pages())
        for (const QStringList &row : rowsOf(table, page)) {
            QStringList fields;
            for (const QString &f : row)
                fields << csvField(f);
            // Rows end with CRLF on every platform, and fields are separated by ';' to match
            // csvField's quoting.
            out += fields.join(u';') + QStringLiteral("\r\n");
        }
    save(fileName, out.toUtf8());
}

void ReportExport::toHtml(const PreparedReport &report, const QString &fileName, const QString &title)
{
    const ReportTable table(report);
    QString out = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                                 "<title>%1</title>\n<style>\n"
                                 "body{font-family:Arial,sans-serif;font-size:10pt}\n"
                                 "table.page{border-collapse:collapse;margin-bottom:2em}\n"
                                 "table.page td{padding:1px 6px;vertical-align:top}\n"
                                 "@media print{table.page{page-break-after:always}}\n"
                                 "</style>\n</head>\n<body>\n")
                      .arg(title.toHtmlEscaped());
    int n = 0;
    for (const ReportTable::Page &page : table.pages()) {
        // Table ids count pages from 1: page1, page2 and so on.
        out += QStringLiteral("<table class=\"page\" id=\"page%1\">\n").arg(++n);
        // One iterator walks page.cells for the whole page, so cells must be ordered by row, then
        // column. The inner loop takes cells only while they match the current (r, c), which
        // gathers every object sharing a place before moving on.
        auto cell = page.cells.cbegin();
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            out += QStringLiteral("<tr>");
            for (int c = 0; c < table.columnCount(); ++c) {
                std::vector<const PreparedObject *> here;
                for (; cell != page.cells.cend() && cell->row == r && cell->column == c; ++cell)
                    here.push_back(cell->object);
                out += htmlCell(here);
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    }
    out += QStringLiteral("</body>\n</html>\n");
    save(fileName, out.toUtf8());
}

void ReportExport::toText(const PreparedReport &report, const QString &fileName)
{
    const ReportTable table(report);
    QList<QList<QStringList>> pages;
    // Widths are taken over all pages, so columns line up across page breaks.
    std::vector<qsizetype> widths(size_t(table.columnCount()), 0);
    for (const ReportTable::Page &page : table.pages()) {
        pages << rowsOf(table, page);
        for (QStringList &row : pages.last())
            for (int c = 0; c < row.size(); ++c) {
                // Newlines become spaces before measuring, because each row has to stay on one
                // output line.
                row[c].replace(u'\n', u' ');
                widths[size_t(c)] = qMax(widths[size_t(c)], row.at(c).size());
            }
    }
    QString out;
    for (int p = 0; p < pages.size(); ++p) {
        // A form feed separates pages.
        if (p > 0)
            out += QStringLiteral("\f\n");
        for (const QStringList &row : pages.at(p)) {
            QString line;
            for (int c = 0; c < row.size(); ++c)
                line += row.at(c).leftJustified(widths[size_t(c)] + 2);
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            out += line;
            out += u'\n';
        }
    }
    save(fileName, out.toUtf8());
}

void ReportExport::toRtf(const PreparedReport &report, const QString &fileName)
{
    const ReportTable table(report);
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\fs20\n";
    // The row definition is built once and repeated before every row, because each RTF table row
    // carries its own cell boundaries. \trgaph60 sets half the gap between cells in twips.
    QByteArray columns = "\\trowd\\trgaph60";
    double right = 0;
    for (int c = 0; c < table.columnCount(); ++c) {
        right += table.columnWidth(c);
        // \cellx takes each column's right edge in twips, counted from the left. The 1440/25.4
        // factor treats widths as millimetres, so columns of 30 and 45 give 1701 and 4252.
        columns += "\\cellx" + QByteArray::number(qRound(right * 1440 / 25.4));
    }
    bool firstPage = true;
    for (const ReportTable::Page &page : table.pages()) {
        // Every page after the first starts with a page break, and \pard resets the table
        // paragraph first.
        if (!firstPage)
            out += "\\pard\\page\n";
        firstPage = false;
        auto cell = page.cells.cbegin();
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            out += columns + '\n';
            for (int c = 0; c < table.columnCount(); ++c) {
                out += "\\pard\\intbl\\f0 ";
                for (; cell != page.cells.cend() && cell->row == r && cell->column == c; ++cell) {
                    const ReportObject &s = *cell->object->source;
                    // Trailing spaces end each control word so the text after it is not read as
                    // part of the word. \b0 turns bold off right after the object's text.
                    out += s.align & Qt::AlignRight ? "\\qr " : s.align & Qt::AlignHCenter ? "\\qc " : "";
                    // No group braces: some readers start the cell only at its first plain word.
                    out += s.bold ? "\\b " + rtfText(cell->object->text) + "\\b0 "
                                  : rtfText(cell->object->text) + ' ';
                }
                // \cell closes the cell even where no object lies, so every row has columnCount()
                // cells, matching the \cellx list.
                out += "\\cell\n";
            }
            out += "\\row\n";
        }
    }
    out += "}\n";
    save(fileName, out);
}

} // namespace ovrep
