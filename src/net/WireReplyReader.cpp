/*
 * Parses a reply map with a streaming CBOR reader, filling a Reply in place; columns and rows are
 * decoded as they are read, each cell typed by its column through fromInteger or
 * WireValue::decode. Every loop checks more(), so a fault stops parsing and the enclosing call
 * returns false. A reply in several parts is read by calling read repeatedly on the same Reply,
 * whose rows accumulate.
 */
#include "WireReplyReader.h"

#include "WireProtocol.h"

#include <QCborStreamReader>
#include <QDateTime>

namespace ovnet
{

namespace
{
// A damaged stream stops every loop: after an error the reader stands still, and hasNext() may
// go on saying yes.
bool more(QCborStreamReader &r)
{
    return r.lastError() == QCborError::NoError && r.hasNext();
}

QString readText(QCborStreamReader &r)
{
    QString out;
    // Strings may arrive in several chunks; the loop ends at the string's end or on an error,
    // leaving the reader after it, so callers don't call next().
    auto chunk = r.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = r.readString();
    }
    return out;
}

QByteArray readBytes(QCborStreamReader &r)
{
    QByteArray out;
    auto chunk = r.readByteArray();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = r.readByteArray();
    }
    return out;
}

QVariant fromInteger(qint64 v, const WireColumn &c)
{
    // Integers are the compact form of typed columns: a Decimal keeps them as units at the
    // column's scale, a Date as a Julian day, a Timestamp as day times kTimeUnitsPerDay plus time
    // units, split back by division and remainder.
    switch (c.type) {
    case FieldType::Decimal:
        return QVariant::fromValue(OvDecimal{v, c.scale});
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(v));
    case FieldType::Time:
        return QVariant(WireValue::unitsToTime(v));
    case FieldType::Timestamp:
        return QVariant(QDateTime(QDate::fromJulianDay(v / WireValue::kTimeUnitsPerDay),
                                  WireValue::unitsToTime(v % WireValue::kTimeUnitsPerDay)));
    case FieldType::Double:
        return QVariant(double(v));
    default:
        return QVariant(qlonglong(v));
    }
}

QVariant readCell(QCborStreamReader &r, const WireColumn &c)
{
    QVariant v;
    // Each branch leaves the reader past the cell: scalars need next(), while text, bytes and
    // fromCbor advance by themselves.
    if (r.isInteger()) {
        v = fromInteger(r.toInteger(), c);
        r.next();
    } else if (r.isString()) {
        v = readText(r);
    } else if (r.isByteArray()) {
        v = readBytes(r);
    } else if (r.isDouble() || r.isFloat()) {
        v = r.isDouble() ? r.toDouble() : double(r.toFloat());
        r.next();
    } else if (r.isBool()) {
        v = r.toBool();
        r.next();
    } else if (r.isNull() || r.isUndefined()) {
        // Null and undefined give an invalid QVariant, i.e. SQL NULL.
        r.next();
    } else {
        const QCborValue tree = QCborValue::fromCbor(r);
        if (r.lastError() == QCborError::NoError) // a value cut off by a fault is no value
            v = WireValue::decode(tree, c.type, c.scale);
    }
    return v;
}

// The column descriptions read in place, as WireDataset::columnsFromCbor reads them from a tree.
bool readColumns(QCborStreamReader &r, QList<WireColumn> *columns)
{
    if (!r.isArray() || !r.enterContainer())
        return false;
    while (more(r)) {
        if (!r.isMap() || !r.enterContainer())
            return false;
        WireColumn c;
        while (more(r)) {
            // A non-string key cannot be one of ours; the first next() skips it, the second its
            // value.
            if (!r.isString()) { // a key of another kind and its value
                r.next();
                r.next();
                continue;
            }
            const QString k = readText(r);
            // A known key is taken only with a value of the expected kind; otherwise the value is
            // skipped and the field keeps its default.
            if (r.isString() && (k == key::name || k == key::relation || k == key::field)) {
                (k == key::name ? c.name : k == key::relation ? c.relation : c.field) = readText(r);
            } else if (r.isInteger() && (k == key::type || k == key::size || k == key::scale)) {
                const qint64 v = r.toInteger();
                if (k == key::type)
                    c.type = FieldType(v);
                else
                    (k == key::size ? c.size : c.scale) = int(v);
                r.next();
            } else {
                r.next();
            }
        }
        if (!r.leaveContainer())
            return false;
        columns->append(c);
    }
    return r.leaveContainer();
}

bool readRows(QCborStreamReader &r, WireDataset *ds)
{
    if (!r.isArray() || !r.enterContainer())
        return false;
    // Cells are typed by position against columns already read, so cols must precede data: rows
    // read before any columns come out empty.
    const int n = int(ds->columns.size());
    while (more(r)) {
        if (!r.isArray() || !r.enterContainer())
            return false;
        QVariantList row;
        row.reserve(n);
        // A row with fewer cells than columns stays shorter than the column list.
        for (int i = 0; i < n && more(r); ++i)
            row.append(readCell(r, ds->columns[i]));
        while (more(r)) // tolerate extra cells from a newer server
            r.next();
        r.leaveContainer();
        ds->rows.append(std::move(row));
    }
    return r.leaveContainer();
}

bool readDataset(QCborStreamReader &r, WireDataset *ds)
{
    if (!r.isMap() || !r.enterContainer())
        return false;
    while (more(r)) {
        const QString k = r.isString() ? readText(r) : QString();
        if (k == key::columns) {
            if (!readColumns(r, &ds->columns))
                return false;
        } else if (k == key::data) {
            if (!readRows(r, ds))
                return false;
        } else
            r.next();
    }
    return r.leaveContainer();
}
} // namespace

bool WireReplyReader::read(const QByteArray &cbor, Reply *out)
{
    QCborStreamReader r(cbor);
    if (!r.isMap() || !r.enterContainer())
        return false;
    // Only more is reset per call; ok, error and the cursor fields keep what an earlier part set
    // unless this part sends them again.
    out->more = false;
    while (more(r)) {
        const QString k = r.isString() ? readText(r) : QString();
        if (k == key::ok && r.isBool()) {
            out->ok = r.toBool();
            r.next();
        } else if (k == key::error && r.isString()) {
            out->error = readText(r);
        } else if (k == key::code && r.isInteger()) {
            out->engineCode = int(r.toInteger());
            r.next();
        } else if (k == key::dataset) {
            if (!readDataset(r, &out->dataset))
                return false;
        } else if (k == key::data) { // a further part's rows
            if (!readRows(r, &out->dataset))
                return false;
        } else if ((k == key::cursor || k == key::count || k == key::first) && r.isInteger()) {
            (k == key::cursor ? out->cursor : k == key::count ? out->count : out->first) = r.toInteger();
            r.next();
        } else if (k == key::more && r.isBool()) {
            out->more = r.toBool();
            r.next();
        } else {
            r.next();
        }
    }
    return r.lastError() == QCborError::NoError && r.leaveContainer();
}

} // namespace ovnet
