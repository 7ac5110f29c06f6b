// The OpenDocument exports: a spreadsheet of one sheet and a text of one table a page, in the zip
// container the format prescribes (an uncompressed "mimetype" first, then the manifest).
#include "ReportExport.h"

#include "net/OvDecimal.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <minizip/zip.h>
#include <QDateTime>
#include <QXmlStreamWriter>

namespace ovrep
{

namespace
{
// The office namespace, declared and also used for the root element and its version attribute.
constexpr auto kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// The constructor creates the archive or throws, add appends entries, close finishes it and
// reports errors, and the destructor closes quietly if an exception left it open.
class TOdfZip
{
public:
    explicit TOdfZip(const QString &fileName) : FName(fileName)
    {
        FZip = zipOpen(fileName.toLocal8Bit().constData(), APPEND_STATUS_CREATE);
        if (!FZip)
            throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, {});
    }
    // Closes only when close was not called, so a throw between entries still frees the handle;
    // the result is ignored here.
    ~TOdfZip()
    {
        if (FZip)
            zipClose(FZip, nullptr);
    }
    // The first failing step of open, write and close stops the rest and throws. compress false
    // stores the bytes as they are, method 0 at level 0, as the mimetype entry needs; otherwise
    // deflate at level 6.
    void add(const char *name, const QByteArray &bytes, bool compress = true)
    {
        zip_fileinfo info{};
        const bool ok = zipOpenNewFileInZip(FZip, name, &info, nullptr, 0, nullptr, 0, nullptr,
                                            compress ? Z_DEFLATED : 0, compress ? 6 : 0) == ZIP_OK &&
                        zipWriteInFileInZip(FZip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
                        zipCloseFileInZip(FZip) == ZIP_OK;
        if (!ok)
            throw ReportError::at(QStringLiteral("reperrwrite"), FName, 0, {});
    }
    void close()
    {
        // FZip is cleared first, so the destructor never closes the archive again after a throw.
        const int rc = zipClose(FZip, nullptr);
        FZip = nullptr;
        if (rc != ZIP_OK)
            throw ReportError::at(QStringLiteral("reperrwrite"), FName, 0, {});
    }

private:
    QString FName;
    zipFile FZip;
};

QByteArray manifest(const QString &mediaType)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
               "manifest:version=\"1.2\">\n"
               " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
               "manifest:media-type=\"%1\"/>\n"
               " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
               "</manifest:manifest>\n")
        .arg(mediaType)
        .toUtf8();
}

// mimetype must come first and uncompressed; close is explicit so a failure to finish the archive
// throws instead of vanishing in the destructor.
void writePackage(const QString &fileName, const QString &mediaType, const QByteArray &content)
{
    TOdfZip zip(fileName);
    zip.add("mimetype", mediaType.toLatin1(), false);
    zip.add("META-INF/manifest.xml", manifest(mediaType));
    zip.add("content.xml", content);
    zip.close();
}

// Leaves document-content and office:body open; the caller's writeEndDocument closes them.
void startContent(QXmlStreamWriter &x, const ReportTable &table)
{
    x.writeStartDocument();
    x.writeNamespace(QLatin1String(kOffice), QStringLiteral("office"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0"),
                     QStringLiteral("style"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"),
                     QStringLiteral("text"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0"),
                     QStringLiteral("table"));
    x.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"),
                     QStringLiteral("fo"));
    x.writeStartElement(QLatin1String(kOffice), QStringLiteral("document-content"));
    x.writeAttribute(QLatin1String(kOffice), QStringLiteral("version"), QStringLiteral("1.2"));
    x.writeStartElement(QStringLiteral("office:automatic-styles"));
    // Styles co1, co2... carry each column's width in millimetres, at least 8 mm; writeColumns
    // uses the same numbering.
    for (int c = 0; c < table.columnCount(); ++c) {
        x.writeStartElement(QStringLiteral("style:style"));
        x.writeAttribute(QStringLiteral("style:name"), QStringLiteral("co%1").arg(c + 1));
        x.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-column"));
        x.writeEmptyElement(QStringLiteral("style:table-column-properties"));
        x.writeAttribute(QStringLiteral("style:column-width"),
                         QStringLiteral("%1mm").arg(qMax(8.0, table.columnWidth(c))));
        x.writeEndElement();
    }
    // "bold" makes table cells bold; "PB" breaks the page before a paragraph. An empty `extra`
    // marks the cell style.
    for (const auto &[name, family, extra] :
         {std::tuple{"bold", "table-cell", ""}, std::tuple{"PB", "paragraph", "page"}}) {
        x.writeStartElement(QStringLiteral("style:style"));
        x.writeAttribute(QStringLiteral("style:name"), QLatin1String(name));
        x.writeAttribute(QStringLiteral("style:family"), QLatin1String(family));
        if (*extra) {
            x.writeEmptyElement(QStringLiteral("style:paragraph-properties"));
            x.writeAttribute(QStringLiteral("fo:break-before"), QLatin1String(extra));
        } else {
            x.writeEmptyElement(QStringLiteral("style:text-properties"));
            x.writeAttribute(QStringLiteral("fo:font-weight"), QStringLiteral("bold"));
        }
        x.writeEndElement();
    }
    x.writeEndElement(); // automatic-styles
    x.writeStartElement(QStringLiteral("office:body"));
}

void writeColumns(QXmlStreamWriter &x, const ReportTable &table)
{
    for (int c = 0; c < table.columnCount(); ++c) {
        x.writeEmptyElement(QStringLiteral("table:table-column"));
        x.writeAttribute(QStringLiteral("table:style-name"), QStringLiteral("co%1").arg(c + 1));
    }
}

// A cell keeps the value (numbers and dates typed) and shows the report's text.
void writeCell(QXmlStreamWriter &x, const PreparedObject &o)
{
    x.writeStartElement(QStringLiteral("table:table-cell"));
    if (o.source->bold)
        x.writeAttribute(QStringLiteral("table:style-name"), QStringLiteral("bold"));
    const QVariant &v = o.value;
    // Decimals keep their own string and every digit; other numbers use 17 significant digits,
    // enough to read a double back unchanged.
    if (v.userType() == qMetaTypeId<ovnet::OvDecimal>()) {
        x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("float"));
        x.writeAttribute(QStringLiteral("office:value"), v.value<ovnet::OvDecimal>().toString());
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
               v.typeId() == QMetaType::Int) {
        x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("float"));
        x.writeAttribute(QStringLiteral("office:value"), QString::number(v.toDouble(), 'g', 17));
    } else if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
        x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("date"));
        x.writeAttribute(QStringLiteral("office:date-value"), v.toDate().toString(Qt::ISODate));
    } else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid()) {
        x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("date"));
        // Without a time zone, as year-month-day, 'T', then hours, minutes and seconds.
        x.writeAttribute(QStringLiteral("office:date-value"),
                         v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    } else {
        x.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
    }
    // Each line of the shown text is its own paragraph, so "a\nb" gives two in one cell.
    for (const QString &line : o.text.split(u'\n'))
        x.writeTextElement(QStringLiteral("text:p"), line);
    x.writeEndElement();
}

// The page's rows; objects sharing a place: the first is written.
void writeRows(QXmlStreamWriter &x, const ReportTable &table, const ReportTable::Page &page)
{
    // One iterator walks the cells once, so they must be sorted by row, then column; every
    // position the iterator is not at gets an empty cell.
    auto cell = page.cells.cbegin();
    for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
        x.writeStartElement(QStringLiteral("table:table-row"));
        for (int c = 0; c < table.columnCount(); ++c) {
            if (cell == page.cells.cend() || cell->row != r || cell->column != c) {
                x.writeEmptyElement(QStringLiteral("table:table-cell"));
                continue;
            }
            writeCell(x, *cell->object);
            // Further objects at the same row and column are skipped.
            while (cell != page.cells.cend() && cell->row == r && cell->column == c)
                ++cell;
        }
        x.writeEndElement();
    }
}
} // namespace

// One sheet named Report holds every page's rows one after another.
void ReportExport::toOds(const PreparedReport &report, const QString &fileName)
{
    const ReportTable table(report);
    QByteArray content;
    QXmlStreamWriter x(&content);
    startContent(x, table);
    x.writeStartElement(QStringLiteral("office:spreadsheet"));
    x.writeStartElement(QStringLiteral("table:table"));
    x.writeAttribute(QStringLiteral("table:name"), QStringLiteral("Report"));
    writeColumns(x, table);
    for (const ReportTable::Page &page : table.pages())
        writeRows(x, table, page);
    x.writeEndDocument();
    writePackage(fileName, QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"), content);
}

void ReportExport::toOdt(const PreparedReport &report, const QString &fileName, const QString &title)
{
    const ReportTable table(report);
    QByteArray content;
    QXmlStreamWriter x(&content);
    startContent(x, table);
    x.writeStartElement(QStringLiteral("office:text"));
    // n becomes the table number through ++n below: Page1, Page2...
    int n = 0;
    for (const ReportTable::Page &page : table.pages()) {
        // On the first page this paragraph carries the title; on later ones it is empty but styled
        // PB, so its table starts a new page.
        x.writeStartElement(QStringLiteral("text:p"));
        if (n > 0) // each page of the report starts a page of the document
            x.writeAttribute(QStringLiteral("text:style-name"), QStringLiteral("PB"));
        if (n == 0)
            x.writeCharacters(title);
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("table:table"));
        x.writeAttribute(QStringLiteral("table:name"), QStringLiteral("Page%1").arg(++n));
        writeColumns(x, table);
        writeRows(x, table, page);
        x.writeEndElement();
    }
    x.writeEndDocument();
    writePackage(fileName, QStringLiteral("application/vnd.oasis.opendocument.text"), content);
}

} // namespace ovrep
