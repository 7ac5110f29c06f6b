// The engine's objects beyond text: barcodes checked while preparing, pictures from blob fields,
// charts and cross-tabs summed from a whole dataset.
#include "ReportEngine.h"

#include "net/OvDecimal.h"
#include "ReportBarcode.h"
#include "ReportChart.h"
#include "ReportError.h"
#include "ReportQuery.h"
#include "ReportScript.h"
#include "ReportTexts.h"

#include <map>

namespace ovrep
{

namespace
{
// Keys in their own order: numbers by value, dates by date, texts alphabetically.
struct KeyLess {
    bool operator()(const QVariant &a, const QVariant &b) const
    {
        // Comparable values go by QVariant::compare; when it reports Unordered (such as a number
        // against text), their texts decide.
        return QVariant::compare(a, b) == QPartialOrdering::Less ||
               (QVariant::compare(a, b) == QPartialOrdering::Unordered && a.toString() < b.toString());
    }
};
} // namespace

int ReportEngine::fieldIndex(const ReportObject &o, const ReportQuery &q, const QString &field) const
{
    // Matched without regard to case, first match winning; a missing field stops the preparation
    // naming dataset.field.
    const QStringList names = q.fieldNames();
    const auto it = std::find_if(names.cbegin(), names.cend(), [&field](const QString &n) {
        return n.compare(field, Qt::CaseInsensitive) == 0;
    });
    const int i = it == names.cend() ? -1 : int(it - names.cbegin());
    if (i < 0)
        throw ReportError::at(QStringLiteral("reperrfield"), o.name, o.line, o.dataset + u'.' + field);
    return i;
}

void ReportEngine::walk(const ReportObject &o, const std::function<void(ReportQuery &)> &row)
{
    ReportQuery *q = m_queries.value(o.dataset);
    if (!q)
        throw ReportError::at(QStringLiteral("reperrdataset"), o.name, o.line, o.dataset);
    // The cursor moves without rowMoved; the callback reads fields through q.value.
    for (int r = 0, n = q->rowCount(); r < n; ++r) {
        q->setRow(r);
        row(*q);
    }
    // If a data band stands on this query, its row is restored and the script is told, so the
    // band's remaining objects see the current row again.
    if (m_rows.contains(q)) {
        q->setRow(m_rows.value(q));
        m_script.rowMoved(q);
    }
}

void ReportEngine::fill(const ReportObject &o, PreparedObject &p)
{
    switch (o.kind) {
    case ObjectKind::Barcode:
        // Checked after expansion; a barcode text the type cannot encode stops the preparation
        // with the type, the text and the reason.
        if (const QString why = ReportBarcode::problem(o.type, p.text); !why.isEmpty())
            throw ReportError::at(QStringLiteral("reperrbarcode"), o.name, o.line,
                                  QStringLiteral("%1 «%2»: %3").arg(o.type, p.text, why));
        break;
    case ObjectKind::Picture:
        if (!o.dataField.isEmpty()) {
            auto handle = m_dataHandles.find(&o);
            if (handle == m_dataHandles.end())
                handle = m_dataHandles.insert(&o, m_script.compile(o.dataField, o.name, o.line));
            const QVariant bytes = m_script.evaluate(*handle);
            // A null value leaves no image.
            if (!bytes.isNull() && !p.image.loadFromData(bytes.toByteArray()))
                p.image = {}; // a blob that is no picture shows nothing rather than stopping the report
        }
        break;
    case ObjectKind::Chart: {
        QStringList order;
        QHash<QString, double> sums;
        int category = -1, value = -1;
        walk(o, [&](ReportQuery &q) {
            // Field indexes are resolved on the first row, so an empty dataset raises no field
            // error and gives no points.
            if (category < 0) {
                category = fieldIndex(o, q, o.categoryField);
                value = fieldIndex(o, q, o.valueField);
            }
            const QString key = q.value(category).toString();
            // Categories keep the order of their first appearance. Rows A 2, B 1, A 3 give the
            // points [A, 5] and [B, 1].
            if (!sums.contains(key))
                order << key;
            sums[key] += reportNumber(q.value(value));
        });
        QVariantList points;
        for (const QString &key : order)
            points << QVariant(QVariantList{key, sums.value(key)});
        // The points are kept in the value, in the form ReportChart::render reads.
        p.value = points;
        break;
    }
    default:
        break;
    }
}

double ReportEngine::crossTab(const ReportObject &o, QList<PreparedObject> &placed)
{
    // Rows and columns sorted by KeyLess; `columns` also sums each column's total.
    std::map<QVariant, std::map<QVariant, double, KeyLess>, KeyLess> cells;
    std::map<QVariant, double, KeyLess> columns;
    int row = -1, column = -1, value = -1;
    walk(o, [&](ReportQuery &q) {
        if (row < 0) {
            row = fieldIndex(o, q, o.categoryField);
            column = fieldIndex(o, q, o.columnField);
            value = fieldIndex(o, q, o.valueField);
        }
        const double v = reportNumber(q.value(value));
        cells[q.value(row)][q.value(column)] += v;
        columns[q.value(column)] += v;
    });
    // Styles of the generated cells: headers bold and centred, numbers to the right, all framed.
    auto &owned = *m_result.ownedSources;
    ReportObject cell = o;
    cell.kind = ObjectKind::Text;
    cell.frame = true;
    cell.wordWrap = true;
    cell.align = Qt::AlignRight | Qt::AlignVCenter;
    owned.push_back(cell);
    const ReportObject *number = &owned.back();
    cell.align = Qt::AlignHCenter | Qt::AlignVCenter;
    cell.bold = true;
    // The number style keeps the object's format; header styles clear it to show keys in their own
    // form.
    cell.format.clear();
    owned.push_back(cell);
    const ReportObject *header = &owned.back();
    cell.align = Qt::AlignLeft | Qt::AlignVCenter;
    owned.push_back(cell);
    const ReportObject *rowHeader = &owned.back();

    // Three distinct columns give 5 cells across, each a fifth of the object's width; every row
    // has the object's height.
    const int count = int(columns.size()) + 2; // the row's name, the columns, the total
    const double w = o.rect.width() / count, h = o.rect.height();
    const auto put = [&](const ReportObject *style, int r, int c, const QString &text, const QVariant &v) {
        // Cells sit relative to the band, like any other object, and printBand shifts them onto
        // the page.
        placed.append({style, QRectF(o.rect.left() + c * w, o.rect.top() + r * h, w, h), text, v, {}});
    };
    const QString total = ReportTexts::text(QStringLiteral("repcrosstotal"));
    put(header, 0, 0, QString(), {});
    int c = 1;
    for (const auto &[key, sum] : columns)
        put(header, 0, c++, formatReportValue(key, QString()), key);
    put(header, 0, c, total, {});
    int r = 1;
    double all = 0;
    for (const auto &[key, line] : cells) {
        put(rowHeader, r, 0, formatReportValue(key, QString()), key);
        double sum = 0;
        c = 1;
        for (const auto &[columnKey, columnSum] : columns) {
            const auto it = line.find(columnKey);
            // A missing row and column pair stays blank and counts as 0 in the row's total.
            if (it != line.end())
                put(number, r, c, formatReportValue(it->second, o.format), it->second);
            sum += it != line.end() ? it->second : 0;
            ++c;
        }
        put(number, r, c, formatReportValue(sum, o.format), sum);
        all += sum;
        ++r;
    }
    put(header, r, 0, total, {});
    c = 1;
    for (const auto &[key, sum] : columns)
        put(number, r, c++, formatReportValue(sum, o.format), sum);
    put(number, r, c, formatReportValue(all, o.format), all);
    // Header, data rows and total row: with two data rows r is 3, so the bottom is top + 4 × h.
    return o.rect.top() + (r + 1) * h;
}

} // namespace ovrep
