// XML of report files; see FORMAT.md.
#include "ReportFile.h"

#include "ReportBarcode.h"
#include "ReportChart.h"
#include "ReportError.h"
#include "ReportFileNames.h"

#include <QBuffer>
#include <QDate>
#include <QDomDocument>
#include <zlib.h>

namespace ovrep
{
namespace
{

// Decompresses a whole zlib stream through a 64 KiB stack buffer until inflate reports
// Z_STREAM_END. Any other end throws reperrfile with the zlib code, after inflateEnd has released
// the stream: corrupt data, input cut short (Z_BUF_ERROR), or output past 64 MiB.
QByteArray inflate(const QByteArray &bytes)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw ReportError::at(QStringLiteral("reperrfile"), {}, 0, QStringLiteral("zlib"));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        // Only the filled part of the chunk is appended: sizeof chunk minus what is left in
        // avail_out.
        out.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        // Setting rc to Z_MEM_ERROR ends the loop and makes the check below throw.
        if (out.size() > 64 * 1024 * 1024)
            rc = Z_MEM_ERROR; // a report is never that large
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw ReportError::at(QStringLiteral("reperrfile"), {}, 0, QStringLiteral("zlib %1").arg(rc));
    return out;
}

// compressBound gives the worst-case output size, so one compress2 call at level 9 always fits,
// and the buffer is then cut to the size compress2 reports. compress2 writes the zlib wrapper,
// whose first byte 0x78 is what isCompressed looks for.
QByteArray deflate(const QByteArray &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// Returns def when the attribute is missing, empty or not a number. "0" parses and is kept.
double num(const QDomElement &e, const char *name, double def)
{
    bool ok = false;
    const double v = e.attribute(QLatin1String(name)).toDouble(&ok);
    return ok ? v : def;
}

// Only the exact text "1" counts as set; "true" or "yes" read as false.
bool flag(const QDomElement &e, const char *name)
{
    return e.attribute(QLatin1String(name)) == QLatin1String("1");
}

// Turns stored text into a QVariant by the Type attribute. Integer becomes qlonglong (0 when
// unparsable) and Float becomes double. Boolean is true for "1" or "true" in any case. Date is
// read as ISO yyyy-MM-dd, giving an invalid QDate otherwise. Any other or missing type keeps the
// text.
QVariant typedValue(const QString &type, const QString &text)
{
    if (type == QLatin1String("Integer"))
        return text.toLongLong();
    if (type == QLatin1String("Float"))
        return text.toDouble();
    if (type == QLatin1String("Boolean"))
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (type == QLatin1String("Date"))
        return QDate::fromString(text, Qt::ISODate);
    return text;
}

// Mirrors typedValue for writing. Int and LongLong both map to Integer, so an Int comes back as a
// qlonglong, and any type not listed is written as String.
QString typeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("Integer");
    case QMetaType::Double:
        return QStringLiteral("Float");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::QDate:
        return QStringLiteral("Date");
    default:
        return QStringLiteral("String");
    }
}

// Bools are written as 1/0 and dates in ISO form so that typedValue reads them back. Other values
// use QVariant::toString.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// What an object needs besides its geometry: a symbology, a chart type, a dataset and its fields.
void checkObject(const ReportObject &o)
{
    // Only barcode and chart kinds have their Type checked against their renderers. Only charts
    // and cross-tabs need data fields, and cross-tabs alone need the column field. The error
    // carries the object's name and line, plus the Type text only when the type is at fault.
    const bool badType = (o.kind == ObjectKind::Barcode && !ReportBarcode::knows(o.type)) ||
                         (o.kind == ObjectKind::Chart && !ReportChart::knows(o.type));
    const bool needsData = o.kind == ObjectKind::Chart || o.kind == ObjectKind::CrossTab;
    const bool missing =
        needsData && (o.dataset.isEmpty() || o.categoryField.isEmpty() || o.valueField.isEmpty() ||
                      (o.kind == ObjectKind::CrossTab && o.columnField.isEmpty()));
    if (badType || missing)
        throw ReportError::at(QStringLiteral("reperrfile"), o.name, o.line,
                              badType ? QStringLiteral("Type=\"%1\"").arg(o.type) : QString());
}

// Builds one object from its element: the tag gives the kind, and missing attributes keep
// ReportObject's defaults. The kind is checked first, so an unknown tag is reported by tag name
// and line. checkObject runs before any picture is decoded.
ReportObject readObject(const QDomElement &e)
{
    ReportObject o;
    bool known = false;
    o.kind = objectKindOf(e.tagName(), &known);
    o.name = e.attribute(QStringLiteral("Name"));
    o.line = e.lineNumber();
    if (!known)
        throw ReportError::at(QStringLiteral("reperrfile"), e.tagName(), o.line, {});
    // A missing size falls back to 10 by 5.
    o.rect = QRectF(num(e, "Left", 0), num(e, "Top", 0), num(e, "Width", 10), num(e, "Height", 5));
    o.fontFamily = e.attribute(QStringLiteral("Font"), o.fontFamily);
    o.fontSize = num(e, "FontSize", o.fontSize);
    o.bold = flag(e, "Bold");
    o.italic = flag(e, "Italic");
    o.align = alignmentOf(e.attribute(QStringLiteral("HAlign")), e.attribute(QStringLiteral("VAlign")));
    // WordWrap is on unless the attribute is present and not "1", the reverse of flag().
    o.wordWrap = e.attribute(QStringLiteral("WordWrap"), QStringLiteral("1")) == QLatin1String("1");
    o.stretch = flag(e, "Stretch");
    o.frame = flag(e, "Frame");
    // Colours are replaced only when given, so a missing Color or Fill keeps the default.
    if (e.hasAttribute(QStringLiteral("Color")))
        o.color = QColor(e.attribute(QStringLiteral("Color")));
    if (e.hasAttribute(QStringLiteral("Fill")))
        o.fill = QColor(e.attribute(QStringLiteral("Fill")));
    o.penWidth = num(e, "PenWidth", o.penWidth);
    o.format = e.attribute(QStringLiteral("Format"));
    o.tag = e.attribute(QStringLiteral("Tag"));
    o.type = e.attribute(QStringLiteral("Type"));
    o.dataField = e.attribute(QStringLiteral("DataField"));
    o.dataset = e.attribute(QStringLiteral("Dataset"));
    o.categoryField = e.attribute(QStringLiteral("Category"));
    o.columnField = e.attribute(QStringLiteral("Column"));
    o.valueField = e.attribute(QStringLiteral("Value"));
    checkObject(o);
    if (o.kind == ObjectKind::Picture) {
        // The picture bytes are the element's text as base64. Empty text leaves the picture null
        // with no error, while bytes that no image loader accepts throw reperrpicture.
        const QByteArray data = QByteArray::fromBase64(e.text().trimmed().toLatin1());
        if (!data.isEmpty() && !o.picture.loadFromData(data))
            throw ReportError::at(QStringLiteral("reperrpicture"), o.name, o.line, {});
    } else {
        // e.text() joins all text inside the element, keeping whitespace as written.
        o.text = e.text();
    }
    return o;
}

ReportBand readBand(const QDomElement &e)
{
    ReportBand b;
    bool known = false;
    // The band kind comes from the Type attribute, and an unknown kind is reported with its Type
    // value.
    b.kind = bandKindOf(e.attribute(QStringLiteral("Type")), &known);
    b.name = e.attribute(QStringLiteral("Name"));
    b.line = e.lineNumber();
    if (!known)
        throw ReportError::at(QStringLiteral("reperrfile"), b.name, b.line,
                              e.attribute(QStringLiteral("Type")));
    b.height = num(e, "Height", b.height);
    b.dataset = e.attribute(QStringLiteral("Dataset"));
    b.condition = e.attribute(QStringLiteral("Condition"));
    b.child = e.attribute(QStringLiteral("Child"));
    b.onBeforePrint = e.attribute(QStringLiteral("OnBeforePrint"));
    b.keepTogether = flag(e, "KeepTogether");
    b.startNewPage = flag(e, "StartNewPage");
    // Every child element is read as an object, so a child whose tag is no object kind makes
    // readObject throw.
    for (QDomElement o = e.firstChildElement(); !o.isNull(); o = o.nextSiblingElement())
        b.objects.append(readObject(o));
    return b;
}

ReportPage readPage(const QDomElement &e)
{
    ReportPage p;
    p.name = e.attribute(QStringLiteral("Name"));
    p.line = e.lineNumber();
    p.paperWidth = num(e, "PaperWidth", p.paperWidth);
    p.paperHeight = num(e, "PaperHeight", p.paperHeight);
    // Any Orientation other than exactly "Landscape" means portrait.
    p.landscape = e.attribute(QStringLiteral("Orientation")) == QLatin1String("Landscape");
    p.leftMargin = num(e, "LeftMargin", p.leftMargin);
    p.topMargin = num(e, "TopMargin", p.topMargin);
    p.rightMargin = num(e, "RightMargin", p.rightMargin);
    p.bottomMargin = num(e, "BottomMargin", p.bottomMargin);
    // Only Band children are read; other elements inside Page are skipped.
    for (QDomElement b = e.firstChildElement(QStringLiteral("Band")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("Band")))
        p.bands.append(readBand(b));
    return p;
}

// Walks Variables recursively. A Category element passes its Name to the variables below it, and
// any other element is a variable whatever its tag. A nested Category passes only its own name,
// not a joined path. Without a Variables element the element is null and the loop never runs.
void readVariables(const QDomElement &e, const QString &category, ReportDefinition &r)
{
    for (QDomElement v = e.firstChildElement(); !v.isNull(); v = v.nextSiblingElement()) {
        // Variables take name, category, typed value, caption, editor and default days in that
        // order. A missing DefaultDays reads as 0 through toInt.
        if (v.tagName() == QLatin1String("Category"))
            readVariables(v, v.attribute(QStringLiteral("Name")), r);
        else
            r.variables.append(
                {v.attribute(QStringLiteral("Name")), category,
                 typedValue(v.attribute(QStringLiteral("Type")), v.attribute(QStringLiteral("Value"))),
                 v.attribute(QStringLiteral("Caption")), v.attribute(QStringLiteral("Editor")),
                 v.attribute(QStringLiteral("DefaultDays")).toInt()});
    }
}

ReportQueryDef readQuery(const QDomElement &e)
{
    ReportQueryDef q;
    q.name = e.attribute(QStringLiteral("Name"));
    q.className = e.attribute(QStringLiteral("Class"));
    q.database = e.attribute(QStringLiteral("Database"));
    q.line = e.lineNumber();
    // SQL is kept as a list of lines, split on '\n' here and joined on '\n' by writeQueries. A
    // query without an SQL element gets one empty line.
    q.sql = e.firstChildElement(QStringLiteral("SQL")).text().split(QLatin1Char('\n'));
    for (QDomElement p = e.firstChildElement(QStringLiteral("Param")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Param"))) {
        ReportParamItem item;
        item.name = p.attribute(QStringLiteral("Name"));
        // DataType keeps ReportParamItem's default when the attribute is missing.
        item.dataType = p.attribute(QStringLiteral("DataType"), item.dataType);
        item.expression = p.attribute(QStringLiteral("Expression"));
        // Value is set only when the attribute exists, so a missing one leaves an invalid
        // QVariant, which writeQueries then leaves out.
        if (p.hasAttribute(QStringLiteral("Value")))
            item.value = p.attribute(QStringLiteral("Value"));
        q.params.append(item);
    }
    return q;
}

// Empty values are left out of the XML. Reading a missing attribute gives an empty string again,
// so the round trip holds.
void setIf(QDomElement &e, const char *name, const QString &value)
{
    if (!value.isEmpty())
        e.setAttribute(QLatin1String(name), value);
}

void writeObject(QDomDocument &doc, QDomElement &band, const ReportObject &o)
{
    // The tag is the kind's name, which objectKindOf maps back on read.
    QDomElement e = doc.createElement(objectKindName(o.kind));
    e.setAttribute(QStringLiteral("Name"), o.name);
    e.setAttribute(QStringLiteral("Left"), o.rect.left());
    e.setAttribute(QStringLiteral("Top"), o.rect.top());
    e.setAttribute(QStringLiteral("Width"), o.rect.width());
    e.setAttribute(QStringLiteral("Height"), o.rect.height());
    setIf(e, "Type", o.type);
    setIf(e, "DataField", o.dataField);
    setIf(e, "Dataset", o.dataset);
    setIf(e, "Category", o.categoryField);
    setIf(e, "Column", o.columnField);
    setIf(e, "Value", o.valueField);
    // Font, alignment, wrap, stretch and format are written for text kinds, charts and cross-tabs.
    // The text node is written only for kinds with text.
    if (hasText(o.kind) || o.kind == ObjectKind::Chart || o.kind == ObjectKind::CrossTab) {
        e.setAttribute(QStringLiteral("Font"), o.fontFamily);
        e.setAttribute(QStringLiteral("FontSize"), o.fontSize);
        if (o.bold)
            e.setAttribute(QStringLiteral("Bold"), 1);
        if (o.italic)
            e.setAttribute(QStringLiteral("Italic"), 1);
        e.setAttribute(QStringLiteral("HAlign"), hAlignName(o.align));
        e.setAttribute(QStringLiteral("VAlign"), vAlignName(o.align));
        // Only non-defaults are written: WordWrap appears only when off, matching the reader's
        // default of on.
        if (!o.wordWrap)
            e.setAttribute(QStringLiteral("WordWrap"), 0);
        if (o.stretch)
            e.setAttribute(QStringLiteral("Stretch"), 1);
        if (!o.format.isEmpty())
            e.setAttribute(QStringLiteral("Format"), o.format);
        if (hasText(o.kind))
            e.appendChild(doc.createTextNode(o.text));
    }
    if (o.frame)
        e.setAttribute(QStringLiteral("Frame"), 1);
    // Black is left out, so reading keeps the object's default colour. Other colours are written
    // with QColor::name() as #rrggbb.
    if (o.color != QColor(Qt::black))
        e.setAttribute(QStringLiteral("Color"), o.color.name());
    if (o.fill.isValid())
        e.setAttribute(QStringLiteral("Fill"), o.fill.name());
    // Pen width is stored only for lines and rectangles.
    if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect)
        e.setAttribute(QStringLiteral("PenWidth"), o.penWidth);
    if (!o.tag.isEmpty())
        e.setAttribute(QStringLiteral("Tag"), o.tag);
    // Pictures are always stored as base64 PNG, whatever format they were loaded from, and
    // readObject decodes them with loadFromData.
    if (o.kind == ObjectKind::Picture && !o.picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        o.picture.save(&buffer, "PNG");
        e.appendChild(doc.createTextNode(QString::fromLatin1(png.toBase64())));
    }
    band.appendChild(e);
}

// Writes page size, orientation and all margins, then each band inline with its optional
// attributes left out through setIf. Objects follow in band order, the order readBand reads them
// back.
void writePage(QDomDocument &doc, QDomElement &root, const ReportPage &p)
{
    QDomElement pe = doc.createElement(QStringLiteral("Page"));
    pe.setAttribute(QStringLiteral("Name"), p.name);
    pe.setAttribute(QStringLiteral("PaperWidth"), p.paperWidth);
    pe.setAttribute(QStringLiteral("PaperHeight"), p.paperHeight);
    pe.setAttribute(QStringLiteral("Orientation"),
                    p.landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
    pe.setAttribute(QStringLiteral("LeftMargin"), p.leftMargin);
    pe.setAttribute(QStringLiteral("TopMargin"), p.topMargin);
    pe.setAttribute(QStringLiteral("RightMargin"), p.rightMargin);
    pe.setAttribute(QStringLiteral("BottomMargin"), p.bottomMargin);
    for (const ReportBand &b : p.bands) {
        QDomElement be = doc.createElement(QStringLiteral("Band"));
        be.setAttribute(QStringLiteral("Name"), b.name);
        be.setAttribute(QStringLiteral("Type"), bandKindName(b.kind));
        be.setAttribute(QStringLiteral("Height"), b.height);
        setIf(be, "Dataset", b.dataset);
        setIf(be, "Condition", b.condition);
        setIf(be, "Child", b.child);
        setIf(be, "OnBeforePrint", b.onBeforePrint);
        if (b.keepTogether)
            be.setAttribute(QStringLiteral("KeepTogether"), 1);
        if (b.startNewPage)
            be.setAttribute(QStringLiteral("StartNewPage"), 1);
        for (const ReportObject &o : b.objects)
            writeObject(doc, be, o);
        pe.appendChild(be);
    }
    root.appendChild(pe);
}

void writeQueries(QDomDocument &doc, QDomElement &root, const ReportDefinition &r)
{
    // Datasets is written even when there are no queries.
    QDomElement ds = doc.createElement(QStringLiteral("Datasets"));
    for (const ReportQueryDef &q : r.queries) {
        QDomElement qe = doc.createElement(QStringLiteral("Query"));
        qe.setAttribute(QStringLiteral("Name"), q.name);
        qe.setAttribute(QStringLiteral("Class"), q.className);
        setIf(qe, "Database", q.database);
        QDomElement sql = doc.createElement(QStringLiteral("SQL"));
        sql.appendChild(doc.createTextNode(q.sql.join(QLatin1Char('\n'))));
        qe.appendChild(sql);
        for (const ReportParamItem &p : q.params) {
            QDomElement pe = doc.createElement(QStringLiteral("Param"));
            pe.setAttribute(QStringLiteral("Name"), p.name);
            pe.setAttribute(QStringLiteral("DataType"), p.dataType);
            setIf(pe, "Expression", p.expression);
            if (p.value.isValid())
                pe.setAttribute(QStringLiteral("Value"), p.value.toString());
            qe.appendChild(pe);
        }
        ds.appendChild(qe);
    }
    root.appendChild(ds);
}

// Writes one level of categories only. Each category gets one Category element when first seen, in
// order of first appearance, and later variables of that category join it even if others came
// between. QDomElement is a handle, so appending through the hash reaches the node already in the
// tree.
void writeVariables(QDomDocument &doc, QDomElement &root, const ReportDefinition &r)
{
    QDomElement vars = doc.createElement(QStringLiteral("Variables"));
    QHash<QString, QDomElement> categories;
    for (const ReportVariable &v : r.variables) {
        QDomElement ve = doc.createElement(QStringLiteral("Variable"));
        ve.setAttribute(QStringLiteral("Name"), v.name);
        ve.setAttribute(QStringLiteral("Type"), typeOf(v.value));
        ve.setAttribute(QStringLiteral("Value"), valueText(v.value));
        if (!v.caption.isEmpty())
            ve.setAttribute(QStringLiteral("Caption"), v.caption);
        if (!v.editor.isEmpty())
            ve.setAttribute(QStringLiteral("Editor"), v.editor);
        // DefaultDays 0 is omitted, and toInt on the missing attribute reads it back as 0.
        if (v.defaultDays != 0)
            ve.setAttribute(QStringLiteral("DefaultDays"), v.defaultDays);
        // Variables with an empty category sit directly under Variables.
        if (v.category.isEmpty()) {
            vars.appendChild(ve);
            continue;
        }
        if (!categories.contains(v.category)) {
            QDomElement ce = doc.createElement(QStringLiteral("Category"));
            ce.setAttribute(QStringLiteral("Name"), v.category);
            vars.appendChild(ce);
            categories.insert(v.category, ce);
        }
        categories[v.category].appendChild(ve);
    }
    root.appendChild(vars);
}

} // namespace

bool ReportFile::isCompressed(const QByteArray &bytes)
{
    // A zlib stream opens with 0x78; XML with "<" or a byte-order mark.
    return !bytes.isEmpty() && quint8(bytes.at(0)) == 0x78;
}

// Accepts raw or zlib-compressed XML and reads each section by element name, not position. Parse
// errors throw reperrfile with the parser's line and message, and a root other than Report throws
// with its tag name. Missing optional sections leave the defaults.
ReportDefinition ReportFile::read(const QByteArray &bytes)
{
    const QByteArray xml = isCompressed(bytes) ? inflate(bytes) : bytes;
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(xml, &message, &line, &column))
        throw ReportError::at(QStringLiteral("reperrfile"), {}, line, message);
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Report"))
        throw ReportError::at(QStringLiteral("reperrfile"), root.tagName(), root.lineNumber(), {});
    ReportDefinition r;
    r.name = root.attribute(QStringLiteral("Name"));
    const QDomElement preview = root.firstChildElement(QStringLiteral("Preview"));
    if (!preview.isNull()) {
        r.preview.maximized = preview.attribute(QStringLiteral("Maximized")) == QLatin1String("1");
        // Zoom is clamped to 0..400, and a missing or non-numeric value reads as 0.
        r.preview.zoomPercent = qBound(0, preview.attribute(QStringLiteral("Zoom")).toInt(), 400);
        // "Print, Save" becomes "Print" and "Save"; empty parts between commas are dropped.
        r.preview.buttons = preview.attribute(QStringLiteral("Buttons")).split(u',', Qt::SkipEmptyParts);
        for (QString &b : r.preview.buttons)
            b = b.trimmed();
    }
    readVariables(root.firstChildElement(QStringLiteral("Variables")), {}, r);
    // A missing Datasets gives a null element with no Query children, so there are no queries.
    const QDomElement ds = root.firstChildElement(QStringLiteral("Datasets"));
    for (QDomElement q = ds.firstChildElement(QStringLiteral("Query")); !q.isNull();
         q = q.nextSiblingElement(QStringLiteral("Query")))
        r.queries.append(readQuery(q));
    const QDomElement script = root.firstChildElement(QStringLiteral("Script"));
    // The text is the CDATA body that write() stores, so < and & come back as written.
    r.script = script.text();
    r.scriptLine = script.lineNumber();
    for (QDomElement p = root.firstChildElement(QStringLiteral("Page")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Page")))
        r.pages.append(readPage(p));
    return r;
}

// Builds the XML in a fixed order: declaration, Report root with Version 1, optional Preview,
// Variables, Datasets, Script, then pages. The output is compressed with deflate only when asked.
QByteArray ReportFile::write(const ReportDefinition &report, bool compressed)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("Report"));
    root.setAttribute(QStringLiteral("Version"), 1);
    root.setAttribute(QStringLiteral("Name"), report.name);
    doc.appendChild(root);
    const ReportPreviewOptions &o = report.preview;
    // Preview is written only when some option differs from off, zero or empty, so read() keeps
    // its defaults for files without it.
    if (o.maximized || o.zoomPercent > 0 || !o.buttons.isEmpty()) {
        QDomElement preview = doc.createElement(QStringLiteral("Preview"));
        if (o.maximized)
            preview.setAttribute(QStringLiteral("Maximized"), 1);
        if (o.zoomPercent > 0)
            preview.setAttribute(QStringLiteral("Zoom"), o.zoomPercent);
        if (!o.buttons.isEmpty())
            preview.setAttribute(QStringLiteral("Buttons"), o.buttons.join(u','));
        root.appendChild(preview);
    }
    writeVariables(doc, root, report);
    writeQueries(doc, root, report);
    QDomElement script = doc.createElement(QStringLiteral("Script"));
    // CDATA keeps the script's <, & and quotes literal instead of escaping them.
    script.appendChild(doc.createCDATASection(report.script));
    root.appendChild(script);
    for (const ReportPage &p : report.pages)
        writePage(doc, root, p);
    // toByteArray(1) indents nested elements by one space and encodes UTF-8, matching the
    // declaration.
    const QByteArray xml = doc.toByteArray(1);
    return compressed ? deflate(xml) : xml;
}

} // namespace ovrep
