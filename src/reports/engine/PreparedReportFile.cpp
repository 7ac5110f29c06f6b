// Writing and reading ".orp" files: a fixed header, then a zlib-compressed body whose CRC-32 the header
// holds. Values are written with a type tag of our own, never as arbitrary streamed types.
#include "PreparedReportFile.h"

#include "net/OvDecimal.h"
#include "ReportError.h"

#include <map>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>
#include <zlib.h>

namespace ovrep
{

namespace
{
constexpr char kMagic[4] = {'O', 'R', 'V', 'P'};
constexpr int kHeaderSize = 16;                  // magic, version, flags, body size, CRC-32
// kMaxBody is checked against the length qCompress puts before the data, before anything is
// inflated; kMaxCount bounds every count readCount returns.
constexpr quint32 kMaxBody = 512u * 1024 * 1024; // what an uncompressed body may claim
constexpr quint32 kMaxCount = 1000000;           // pages, objects of a page, sources
// Each value is written after a one-byte tag, so the numeric order of these tags is part of the
// file layout and existing ones cannot be reordered without misreading saved files.
enum ValueTag : quint8 { Null, Integer, Real, Decimal, Date, DateTime, Text, Boolean, Time, List };
// readValue starts at depth 0 and refuses a list at depth 4, so at most four levels of lists are
// accepted; a chart's list of pairs uses two.
constexpr int kMaxDepth = 4; // a chart's points are a list of lists

[[noreturn]] void damaged(const QString &detail = QString())
{
    throw ReportError::at(QStringLiteral("repprepareddamaged"), QString(), 0, detail);
}

// Lists are tested first and written item by item; Int and LongLong both go out as a 64-bit
// Integer, so an Int comes back as a qint64, and any type not listed is stored as its toString
// text.
void writeValue(QDataStream &out, const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        out << quint8(List) << quint32(list.size());
        for (const QVariant &item : list)
            writeValue(out, item);
    } else if (v.isNull() || !v.isValid())
        out << quint8(Null);
    else if (v.userType() == qMetaTypeId<ovnet::OvDecimal>())
        out << quint8(Decimal) << v.value<ovnet::OvDecimal>().toString();
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        out << quint8(Integer) << v.toLongLong();
    else if (v.typeId() == QMetaType::Double)
        out << quint8(Real) << v.toDouble();
    else if (v.typeId() == QMetaType::QDate)
        out << quint8(Date) << v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        out << quint8(DateTime) << v.toDateTime();
    else if (v.typeId() == QMetaType::QTime)
        out << quint8(Time) << v.toTime();
    else if (v.typeId() == QMetaType::Bool)
        out << quint8(Boolean) << v.toBool();
    else
        out << quint8(Text) << v.toString();
}

template <typename T> QVariant readAs(QDataStream &in)
{
    T value{};
    in >> value;
    return QVariant::fromValue(value);
}

quint32 readCount(QDataStream &in);

// A list stops early when the stream fails, and the caller's status checks turn that into damage;
// unknown tags throw, which is why the switch needs no return after it.
QVariant readValue(QDataStream &in, int depth = 0)
{
    quint8 tag = Null;
    in >> tag;
    switch (tag) {
    case List: {
        if (depth >= kMaxDepth)
            damaged();
        QVariantList list;
        for (quint32 i = 0, n = readCount(in); i < n && in.status() == QDataStream::Ok; ++i)
            list << readValue(in, depth + 1);
        return list;
    }
    case Null:
        return {};
    case Integer:
        return readAs<qint64>(in);
    case Real:
        return readAs<double>(in);
    case Decimal: {
        QString text;
        in >> text;
        const auto number = ovnet::OvDecimal::fromString(text);
        if (!number)
            damaged();
        return QVariant::fromValue(*number);
    }
    case Date:
        return readAs<QDate>(in);
    case DateTime:
        return readAs<QDateTime>(in);
    case Time:
        return readAs<QTime>(in);
    case Text:
        return readAs<QString>(in);
    case Boolean:
        return readAs<bool>(in);
    default:
        damaged();
    }
}

void writeSource(QDataStream &out, const ReportObject &o)
{
    out << qint32(o.kind) << o.name << o.fontFamily << o.fontSize << o.bold << o.italic << qint32(o.align)
        << o.wordWrap << o.frame << o.color << o.fill << o.penWidth << o.format << o.tag << o.picture
        << o.type << o.dataField << o.dataset << o.categoryField << o.columnField << o.valueField;
}

// Fields must be read in exactly the order writeSource writes them; the kind is range-checked
// because it becomes an enum, while the alignment is taken as it is.
ReportObject readSource(QDataStream &in)
{
    ReportObject o;
    qint32 kind = 0, align = 0;
    in >> kind >> o.name >> o.fontFamily >> o.fontSize >> o.bold >> o.italic >> align >> o.wordWrap >>
        o.frame >> o.color >> o.fill >> o.penWidth >> o.format >> o.tag >> o.picture >> o.type >>
        o.dataField >> o.dataset >> o.categoryField >> o.columnField >> o.valueField;
    if (kind < 0 || kind > int(ObjectKind::CrossTab))
        damaged();
    o.kind = ObjectKind(kind);
    o.align = Qt::Alignment(align);
    return o;
}

// Checking the status here makes a truncated stream a damage error instead of a zero count, and
// the bound keeps a wrong count from driving a huge loop.
quint32 readCount(QDataStream &in)
{
    quint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > kMaxCount)
        damaged();
    return n;
}

// Styles are stored once: each distinct source pointer gets an index in order of first appearance
// and every object writes only that index, so two pages reusing one text style write one source
// and index 0 twice.
QByteArray body(const PreparedReport &report, const QString &title)
{
    std::map<const ReportObject *, quint32> index;
    std::vector<const ReportObject *> sources;
    for (const PreparedPage &p : report.pages)
        for (const PreparedObject &o : p.objects)
            if (index.emplace(o.source, quint32(sources.size())).second)
                sources.push_back(o.source);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writer and reader fix the same stream version so the Qt types in the body (rects, colours,
    // images) keep one encoding.
    out.setVersion(QDataStream::Qt_6_4);
    out << title << quint32(sources.size());
    for (const ReportObject *s : sources)
        writeSource(out, *s);
    out << quint32(report.pages.size());
    for (const PreparedPage &p : report.pages) {
        out << p.size << quint32(p.objects.size());
        for (const PreparedObject &o : p.objects) {
            out << index.at(o.source) << o.rect << o.text;
            writeValue(out, o.value);
            out << o.image;
        }
    }
    return bytes;
}
} // namespace

QByteArray PreparedReportFile::save(const PreparedReport &report, const QString &title)
{
    // The CRC covers the compressed bytes, which is exactly what load checks before inflating; the
    // flags word is always written as 0.
    const QByteArray packed = qCompress(body(report, title), 6);
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.writeRawData(kMagic, 4);
    out << Version << quint16(0) << quint32(packed.size())
        << quint32(crc32(0, reinterpret_cast<const Bytef *>(packed.constData()), uInt(packed.size())));
    return file + packed;
}

PreparedReport PreparedReportFile::load(const QByteArray &bytes, QString *title)
{
    // Checks go from cheapest to costliest: size and magic, header fields, the body's size and
    // CRC, and only then decompression.
    if (bytes.size() < kHeaderSize || !bytes.startsWith(QByteArray(kMagic, 4)))
        damaged();
    QDataStream head(bytes.mid(4, kHeaderSize - 4));
    quint16 version = 0, flags = 0;
    quint32 size = 0, crc = 0;
    head >> version >> flags >> size >> crc;
    // A newer file gets its own error carrying its version number so it is told apart from damage;
    // version 0 is refused as damage.
    if (version > Version)
        throw ReportError::at(QStringLiteral("reppreparednewer"), QString::number(version), 0, {});
    const QByteArray packed = bytes.mid(kHeaderSize);
    if (version == 0 || packed.size() != qsizetype(size) || packed.size() < 4 ||
        crc != crc32(0, reinterpret_cast<const Bytef *>(packed.constData()), uInt(packed.size())))
        damaged();
    // qUncompress trusts the size the data claims: a bound first.
    if (qFromBigEndian<quint32>(packed.constData()) > kMaxBody)
        damaged();
    // qUncompress returns an empty array when it fails, which counts as damage.
    const QByteArray plain = qUncompress(packed);
    if (plain.isEmpty())
        damaged();
    QDataStream in(plain);
    in.setVersion(QDataStream::Qt_6_4);
    QString name;
    in >> name;
    // Objects keep the addresses of their sources in this deque; moving the shared pointer into
    // ownedSources keeps those addresses valid as long as the report lives.
    auto sources = std::make_shared<std::deque<ReportObject>>();
    for (quint32 i = 0, n = readCount(in); i < n && in.status() == QDataStream::Ok; ++i)
        sources->push_back(readSource(in));
    PreparedReport report;
    for (quint32 p = 0, pages = readCount(in); p < pages; ++p) {
        PreparedPage page;
        in >> page.size;
        for (quint32 i = 0, n = readCount(in); i < n; ++i) {
            PreparedObject o;
            quint32 source = 0;
            in >> source >> o.rect >> o.text;
            o.value = readValue(in);
            in >> o.image;
            // The index is checked against the sources actually read, so a bad one throws instead
            // of pointing outside the deque.
            if (in.status() != QDataStream::Ok || source >= sources->size())
                damaged();
            o.source = &sources->at(source);
            page.objects.append(o);
        }
        report.pages.append(page);
    }
    // Bytes left after the last page mean the body does not follow the layout, so they count as
    // damage too.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        damaged();
    report.ownedSources = std::move(sources);
    if (title)
        *title = name;
    return report;
}

void PreparedReportFile::saveToFile(const PreparedReport &report, const QString &title,
                                    const QString &fileName)
{
    const QByteArray bytes = save(report, title);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError::at(QStringLiteral("reperrwrite"), fileName, 0, file.errorString());
}

PreparedReport PreparedReportFile::loadFromFile(const QString &fileName, QString *title)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError::at(QStringLiteral("repcantopen"), fileName, 0, file.errorString());
    try {
        return load(file.readAll(), title);
    } catch (const ReportError &e) {
        // The error is thrown again with the file name appended, so the user sees which file was
        // refused.
        throw ReportError(e.message() + QStringLiteral(": ") + fileName);
    }
}

} // namespace ovrep
