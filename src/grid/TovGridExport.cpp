// Grid exports: one pass over the grid model's rows, each cell as the grid shows it or, for the
// spreadsheet, as the typed value behind it.
#include "TovGridExport.h"

#include "net/OvDecimal.h"
#include "ovDbGrid.h"
#include "text/TextLoading.h"
#include "TovColumn.h"
#include "TovGridModel.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMimeData>
#include <QSaveFile>
#include <QTableView>
#include <xlsxwriter.h>

namespace
{
// Only int, long long, double and OvDecimal count as numbers; any other type, such as unsigned or
// string, is written to the spreadsheet as text.
bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double ||
           v.userType() == qMetaTypeId<ovnet::OvDecimal>();
}

double numberOf(const QVariant &v)
{
    return v.userType() == qMetaTypeId<ovnet::OvDecimal>() ? v.value<ovnet::OvDecimal>().toDouble()
                                                           : v.toDouble();
}

// A column's header: its caption, or its name in the grid settings when the caption is blank (an icon
// column).
QString captionOf(const TovColumn *c)
{
    // A caption that is blank after trimming falls back to SettingsTitle; otherwise the untrimmed
    // caption is used.
    return c->Caption().trimmed().isEmpty() ? c->SettingsTitle : c->Caption();
}

// Look-ups, pictures and texts a column makes itself are written as shown; the rest by value.
bool shownAsText(const TovColumn *c)
{
    // This applies to columns that have an OnGetDisplayText handler, or that are image combos.
    return c->OnGetDisplayText || c->EditorKind() == TovColumn::Kind::ImageCombo;
}

// The rows of the export in the grid's order: data rows the filter lets through, group rows and sums.
QList<int> exportRows(const TovGridModel &model, const TovGridExport::RowFilter &filter)
{
    // Group and footer rows are always kept. The filter is asked only about data rows, by their
    // source row, and a missing filter keeps everything.
    QList<int> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.rowKind(r) != TovGridModel::DataRow || !filter || filter(model.sourceRow(r)))
            rows << r;
    return rows;
}

QString csvText(const TovGridModel &model, const TovColumn *c, int row, int column, const QLocale &locale)
{
    const QModelIndex index = model.index(row, column);
    // Group rows, footers and shown-as-text columns use the display text; everything else is
    // formatted from the typed value.
    if (model.rowKind(row) != TovGridModel::DataRow || shownAsText(c))
        return model.data(index, Qt::DisplayRole).toString();
    const QVariant v = model.data(index, Qt::EditRole);
    if (v.isNull())
        return {};
    // A check box becomes TRUE or FALSE, and a null one becomes an empty field.
    if (c->isCheckBox())
        return v.toBool() || v.toInt() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.userType() == qMetaTypeId<ovnet::OvDecimal>())
        return v.value<ovnet::OvDecimal>().toString().replace(u'.', locale.decimalPoint());
    // Doubles are written with up to 15 significant digits and no group separators, so 1234567.5
    // becomes "1234567,5" in a comma locale.
    if (v.typeId() == QMetaType::Double)
        return locale.toString(v.toDouble(), 'g', 15).remove(locale.groupSeparator());
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return model.data(index, Qt::DisplayRole).toString();
}

QString csvField(const QString &text, QChar separator)
{
    // Quoting is needed only for the separator, a quote or a line break. Inner quotes are doubled,
    // so a"b;c becomes "a""b;c".
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

bool writeCsv(const TovDBGrid &grid, const QList<int> &columns, const QList<int> &rows, const QString &path,
              QString *error, const TovGridExport::Progress &progress)
{
    const TovGridModel &model = *grid.GridModel();
    const QLocale locale;
    // Where the decimal mark is a comma (Russian), fields are parted by ";" as spreadsheets expect.
    const QChar separator = locale.decimalPoint() == u',' ? u';' : u',';
    // QSaveFile writes to a temporary file and replaces the target only on commit. Any early
    // return drops the temporary file, leaving the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QStringList fields;
    for (int c : columns)
        fields << csvField(captionOf(grid.Columns(c)), separator);
    QByteArray out = "\xEF\xBB\xBF" + fields.join(separator).toUtf8() + "\r\n";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        fields.clear();
        for (int c : columns)
            fields << csvField(csvText(model, grid.Columns(c), rows.at(i), c, locale), separator);
        out += fields.join(separator).toUtf8() + "\r\n";
        // The buffer, header included, is written to the file once it passes 1 MiB (1 << 20 bytes)
        // or at the last row.
        if (out.size() > (1 << 20) || i + 1 == rows.size()) {
            if (file.write(out) != out.size()) {
                *error = file.errorString();
                return false; // the temporary file goes with `file`
            }
            out.clear();
        }
        // Progress is reported after rows 500, 1000 and so on. A false reply stops the export
        // before commit.
        if (i % 500 == 499 && progress && !progress(int(i + 1), int(rows.size())))
            return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Keeps one workbook format per number-format and bold pair, because every workbook_add_format
// call adds another format to the workbook.
class TXlsxFormats
{
public:
    explicit TXlsxFormats(lxw_workbook *book) : FBook(book) {}
    lxw_format *get(const QString &numberFormat, bool bold = false)
    {
        // The "|b" suffix separates bold from plain. For example, get("0", true) is keyed "0|b".
        const QString key = numberFormat + (bold ? QStringLiteral("|b") : QString());
        if (lxw_format *f = FCache.value(key))
            return f;
        lxw_format *f = workbook_add_format(FBook);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        FCache.insert(key, f);
        return f;
    }

private:
    lxw_workbook *FBook;
    QHash<QString, lxw_format *> FCache;
};

QString decimalFormat(int scale)
{
    // A scale of 2 gives "#,##0.00"; a scale of 0 or less gives "#,##0".
    return scale > 0 ? QStringLiteral("#,##0.") + QString(scale, u'0') : QStringLiteral("#,##0");
}

lxw_error writeXlsxCell(lxw_worksheet *sheet, lxw_row_t r, lxw_col_t c, const TovGridModel &model, int row,
                        int column, const TovColumn *col, TXlsxFormats &formats)
{
    const QModelIndex index = model.index(row, column);
    const TovGridModel::RowKind kind = model.rowKind(row);
    // Group rows are written as bold text. The first column is always written, even when empty;
    // other columns are written only when non-null.
    if (kind == TovGridModel::GroupRow)
        return column == 0 || !model.data(index).isNull()
                   ? worksheet_write_string(sheet, r, c, model.data(index).toString().toUtf8().constData(),
                                            formats.get({}, true))
                   : LXW_NO_ERROR;
    const QVariant v = kind == TovGridModel::FooterRow || shownAsText(col) ? model.data(index)
                                                                           : model.data(index, Qt::EditRole);
    // Null values and empty strings leave the cell blank.
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return LXW_NO_ERROR;
    // Only data rows of a check-box column become booleans; their footer falls through to the
    // number or text path.
    if (col->isCheckBox() && kind == TovGridModel::DataRow)
        return worksheet_write_boolean(sheet, r, c, v.toBool() || v.toInt() != 0, nullptr);
    if (isNumber(v)) {
        // OvDecimal uses a format for its scale, a double uses the default format, and integers
        // use "0". Footer numbers are bold.
        const QString format = v.userType() == qMetaTypeId<ovnet::OvDecimal>()
                                   ? decimalFormat(v.value<ovnet::OvDecimal>().scale)
                               : v.typeId() == QMetaType::Double ? QString()
                                                                 : QStringLiteral("0");
        return worksheet_write_number(sheet, r, c, numberOf(v),
                                      formats.get(format, kind == TovGridModel::FooterRow));
    }
    // A QDate converts to a midnight QDateTime, so both share this path. Seconds become a double,
    // and only QDateTime values show a time.
    if ((v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) && v.toDateTime().isValid()) {
        const QDateTime at = v.toDateTime();
        lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                        at.time().hour(), at.time().minute(), double(at.time().second())};
        const bool time = v.typeId() == QMetaType::QDateTime; // one format down a column of timestamps
        return worksheet_write_datetime(
            sheet, r, c, &dt,
            formats.get(time ? QStringLiteral("dd.mm.yyyy hh:mm") : QStringLiteral("dd.mm.yyyy")));
    }
    return worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(),
                                  kind == TovGridModel::FooterRow ? formats.get({}, true) : nullptr);
}

bool writeXlsx(const TovDBGrid &grid, const QList<int> &columns, const QList<int> &rows, const QString &path,
               QString *error, const TovGridExport::Progress &progress)
{
    const TovGridModel &model = *grid.GridModel();
    // Rows go to disk as they are written: a 100,000-row sheet is never held whole.
    lxw_workbook_options options{};
    // In constant-memory mode, rows must be written top to bottom, which is why the header goes to
    // row 0 and each export row i goes to row i + 1 in order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.toLocal8Bit().constData(), &options);
    if (!book) {
        *error = TextByKey(QStringLiteral("reperrwrite"));
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    TXlsxFormats formats(book);
    bool ok = true;
    // Column widths come from the grid's pixel width divided by 7, clamped to 6..60. For example,
    // 140 pixels gives 20.
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const TovColumn *col = grid.Columns(columns.at(c));
        ok = worksheet_write_string(sheet, 0, lxw_col_t(c), captionOf(col).toUtf8().constData(),
                                    formats.get({}, true)) == LXW_NO_ERROR &&
             ok;
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(6.0, col->Width() / 7.0, 60.0),
                             nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    bool stopped = false;
    // The loop stops after the row in which a write failed, or when progress asks to stop.
    for (qsizetype i = 0; i < rows.size() && ok && !stopped; ++i) {
        for (qsizetype c = 0; c < columns.size(); ++c)
            ok = writeXlsxCell(sheet, lxw_row_t(i + 1), lxw_col_t(c), model, rows.at(i), columns.at(c),
                               grid.Columns(columns.at(c)), formats) == LXW_NO_ERROR &&
                 ok;
        stopped = i % 500 == 499 && progress && !progress(int(i + 1), int(rows.size()));
    }
    // The workbook is closed in every case; closing writes the file and frees the workbook.
    const bool closed = workbook_close(book) == LXW_NO_ERROR;
    if (!ok || !closed)
        *error = TextByKey(QStringLiteral("reperrwrite"));
    // A cancel returns false with error left empty, which Export cleared beforehand.
    return ok && closed && !stopped;
}
} // namespace

// Collects columns from the fixed view and then the main view, in visual order, skipping views
// that are not visible and dropping duplicates.
QList<int> TovGridExport::VisibleColumns(const TovDBGrid &grid)
{
    QList<int> columns;
    for (const QTableView *view : {grid.FixedView(), grid.View()}) {
        if (!view || !view->isVisible())
            continue;
        const QHeaderView *header = view->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            const TovColumn *c = grid.Columns(logical);
            // The grid's own columns (the mark box, colour and font of a record) are not the data.
            const bool own = c && (c->System || logical == grid.INSIndex ||
                                   logical == grid.RECORDCOLORIndex || logical == grid.RECORDFONTIndex);
            if (!header->isSectionHidden(logical) && c && c->Visible() && !own && !columns.contains(logical))
                columns << logical;
        }
    }
    return columns;
}

bool TovGridExport::Export(const TovDBGrid &grid, const QString &fileName, QString *error,
                           const RowFilter &rows, const Progress &progress)
{
    error->clear();
    // Any suffix other than csv, in any case, is written as a workbook.
    const QString format = QFileInfo(fileName).suffix().toLower();
    const QList<int> columns = VisibleColumns(grid);
    const QList<int> chosen = exportRows(*grid.GridModel(), rows);
    if (format == QLatin1String("csv"))
        return writeCsv(grid, columns, chosen, fileName, error, progress);
    // The workbook writer names its own file: it gets a temporary one, renamed when complete.
    const QFileInfo target(fileName);
    // The temporary file is hidden beside the target. For example, "sales.xlsx" uses
    // ".sales.xlsx.1234.part" in the same folder.
    const QString part =
        target.absolutePath() +
        QStringLiteral("/.%1.%2.part").arg(target.fileName()).arg(QCoreApplication::applicationPid());
    // A leftover file from an earlier run with the same name is removed first.
    QFile::remove(part);
    const bool ok = writeXlsx(grid, columns, chosen, part, error, progress);
    // rename(2) replaces an older file in one step: it stays whole until the new one is.
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) == 0)
        return true;
    // A failed rename also reports an error. The workbook writer has already set one when ok is
    // false.
    if (ok)
        *error = TextByKey(QStringLiteral("reperrwrite"));
    QFile::remove(part);
    return false;
}

QMimeData *TovGridExport::SelectionMime(const TovDBGrid &grid)
{
    const TovGridModel &model = *grid.GridModel();
    // Only rows selected whole are used; if there are none, the current row is used. Rows are
    // sorted into view order.
    QList<int> rows;
    if (const QItemSelectionModel *selection = grid.View()->selectionModel())
        for (const QModelIndex &i : selection->selectedRows())
            rows << i.row();
    if (rows.isEmpty() && grid.View()->currentIndex().isValid())
        rows << grid.View()->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    const QList<int> columns = VisibleColumns(grid);
    QStringList lines;
    QString html = QStringLiteral("<table>");
    for (int r : rows) {
        QStringList cells;
        html += QStringLiteral("<tr>");
        for (int c : columns) {
            const QString text = model.data(model.index(r, c)).toString();
            // Tabs and line breaks inside a cell become spaces in the plain text, while the HTML
            // keeps the text escaped.
            cells << QString(text).replace(u'\t', u' ').replace(u'\n', u' ');
            html += QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
        }
        lines << cells.join(u'\t');
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    // The caller receives ownership of the new QMimeData.
    auto *mime = new QMimeData;
    // A trailing newline is added only when at least one row was copied.
    mime->setText(lines.join(u'\n') + (lines.isEmpty() ? QString() : QStringLiteral("\n")));
    mime->setHtml(html);
    return mime;
}
