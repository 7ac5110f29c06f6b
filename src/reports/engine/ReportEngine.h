// Lays a report definition out into pages. The first pass walks the data once and places every band;
// the second fills in the objects that need the total page count ("Page N of M").
#pragma once

#include "PreparedReport.h"

#include <functional>
#include <QHash>
#include <vector>

namespace ovrep
{

class ReportQuery;
class ReportScript;

class ReportEngine
{
public:
    ReportEngine(const ReportDefinition &report, ReportScript &script,
                 const QHash<QString, ReportQuery *> &queries);

    // Throws ReportError naming the object and line of any failing expression or event.
    PreparedReport prepare();

    // Called with each page as soon as it is laid out (texts that need the page count still empty),
    // so a preview can show the first pages early; false stops the preparation with ReportCancelled.
    std::function<bool(const PreparedPage &page, int index)> onPage;

private:
    struct Part {
        QString literal;
        int handle = -1;    // compiled expression
        int aggregate = -1; // the whole expression is one aggregate
        QString format;
    };
    struct CompiledText {
        QList<Part> parts;
        QList<int> aggregates; // used inside expressions
        bool deferred = false; // uses TotalPages
    };
    struct Aggregate {
        enum Kind { Sum, Count, Avg, Min, Max } kind = Sum;
        int handle = -1;
        int group = -1; // reset when this group starts; -1: the whole report
        double sum = 0;
        qint64 count = 0;
        QVariant extreme;
        QVariant value() const;
        void add(const QVariant &v);
        void reset();
    };
    struct Deferred {
        int page;
        int object;
        const CompiledText *text;
    };
    struct PageBands {
        const ReportBand *title = nullptr, *summary = nullptr, *header = nullptr, *footer = nullptr,
                         *master = nullptr;
        QList<const ReportBand *> groupHeaders, groupFooters; // footers in file order: innermost first
        QHash<QString, const ReportBand *> byName;
    };

    void preparePage(const ReportPage &page);
    void runData(const PageBands &bands);
    void printGroupFooters(const PageBands &bands, int from);
    void startPage();
    void endPage();
    void printBand(const ReportBand *band);
    bool fits(double height) const;
    double measure(const ReportObject &o, const QString &text) const;
    void compile(const ReportObject &o, int group);
    QString compileExpression(QString expression, int group, CompiledText &text, const ReportObject &o);
    QString expand(const CompiledText &text, QVariant *single);
    void setPageVariables(int page, int total);
    // The objects that are not plain texts: a barcode's check, a picture from the data, a chart's points.
    void fill(const ReportObject &o, PreparedObject &p);
    // A cross-tab's cells as text objects of their own; returns the bottom of the table (mm).
    double crossTab(const ReportObject &o, QList<PreparedObject> &placed);
    // Walks a dataset whole (putting back the row a data band is on), calling `row` at each row.
    void walk(const ReportObject &o, const std::function<void(ReportQuery &)> &row);
    int fieldIndex(const ReportObject &o, const ReportQuery &q, const QString &field) const;

    const ReportDefinition &m_report;
    ReportScript &m_script;
    const QHash<QString, ReportQuery *> &m_queries;
    PreparedReport m_result;
    const ReportPage *m_page = nullptr;
    const PageBands *m_bands = nullptr;
    const ReportBand *m_pendingTitle = nullptr;
    double m_y = 0, m_bottom = 0;
    bool m_pageHasBands = false;
    QHash<const ReportObject *, CompiledText> m_compiled;
    std::vector<Aggregate> m_aggregates;
    QList<Deferred> m_deferred;
    QHash<ReportQuery *, int> m_rows;               // the row each data band stands on
    QHash<const ReportObject *, int> m_dataHandles; // compiled DataField expressions
};

// A value as a report shows it: "number:N" (N decimals, grouped), "date:PATTERN", or the value's own form.
QString formatReportValue(const QVariant &value, const QString &format);
// A number of the data (a decimal of the server included) as a double.
double reportNumber(const QVariant &value);

} // namespace ovrep
