// What a report file holds, as plain data: pages of bands of objects, variables, queries and the
// script. The engine lays it out; the file reader and the designer fill and edit it.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ovrep
{

enum class ObjectKind { Text, Line, Rect, Picture, Barcode, CheckBox, RichText, Chart, CrossTab };
enum class BandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    MasterData,
    GroupHeader,
    GroupFooter,
    Child
};

// One printable object; geometry in millimetres relative to its band.
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;
    QString text; // Text: literal parts and [expressions]
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false; // Text: grows downwards to fit, and its band with it
    bool frame = false;
    QColor color = Qt::black; // text or line colour
    QColor fill;              // invalid: no fill
    double penWidth = 0.2;    // mm
    QString format;           // "number:2", "date:dd.MM.yyyy"; empty: the value's own form
    QString tag;              // shown when the object is clicked in a preview
    QImage picture;
    // Barcode: "EAN13", "Code128" or "QR", its text the value. Chart: "Bar", "Line" or "Pie".
    QString type;
    QString dataField; // Picture: an expression giving the image's bytes (a blob field)
    // Chart and CrossTab: the dataset walked whole; the chart's categories, or the cross-tab's rows;
    // the cross-tab's columns; the value summed in each.
    QString dataset, categoryField, columnField, valueField;
    int line = 0; // line in the file, for messages
};

// Kinds whose text holds [expressions] the engine expands: the text itself, a barcode's value, a check
// box's state, a rich text's HTML.
inline bool hasText(ObjectKind kind)
{
    return kind == ObjectKind::Text || kind == ObjectKind::Barcode || kind == ObjectKind::CheckBox ||
           kind == ObjectKind::RichText;
}

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 5;         // mm
    QString dataset;           // MasterData: the query it walks
    QString condition;         // GroupHeader: expression whose change starts a group
    QString child;             // name of a Child band printed right after this one
    QString onBeforePrint;     // script function called with the band; may hide it
    bool keepTogether = false; // GroupHeader: stays on the page of its first data row
    bool startNewPage = false; // GroupHeader: every group but the first starts a page
    QList<ReportObject> objects;
    int line = 0;
};

struct ReportPage {
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm, portrait
    bool landscape = false;
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10;
    QList<ReportBand> bands;
    int line = 0;

    double width() const { return landscape ? paperHeight : paperWidth; }
    double height() const { return landscape ? paperWidth : paperHeight; }
};

struct ReportVariable {
    QString name;
    QString category; // empty: no category
    QVariant value;
    // What the user is asked before preparing (variables outside a category only).
    QString caption;     // the question's label; empty: the name
    QString editor;      // "Date": a date box (kept as yyyy-MM-dd in a String variable); else a line
    int defaultDays = 0; // a date box with no value starts this many days after today
};

// A report query's parameter item: its value comes from the expression when there is one.
struct ReportParamItem {
    QString name;
    QString dataType = QStringLiteral("String"); // String, Smallint, Integer, Boolean, Float, Currency,
                                                 // Date, Time, DateTime
    QString expression;
    QVariant value;
};

struct ReportQueryDef {
    QString name;
    QString className; // the registered query component that runs it
    QString database;
    QStringList sql;
    QList<ReportParamItem> params;
    int line = 0;
};

// How the report wants its preview: all as the preview starts unless the file says otherwise.
struct ReportPreviewOptions {
    bool maximized = false;
    int zoomPercent = 0; // 0: the preview's own
    QStringList buttons; // the toolbar's commands by name; empty: all
};

struct ReportDefinition {
    QString name;
    ReportPreviewOptions preview;
    QList<ReportVariable> variables;
    QList<ReportQueryDef> queries;
    QString script;
    int scriptLine = 0; // line of the script's first line in the file
    QList<ReportPage> pages;

    const ReportVariable *findVariable(const QString &name) const;
    void setVariable(const QString &name, const QVariant &value, const QString &category = QString());
};

} // namespace ovrep
