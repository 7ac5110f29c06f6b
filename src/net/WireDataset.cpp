/*
 * Converts column descriptions, row values and statement parameters to and from CBOR, using the
 * short wire keys and WireValue for each typed value. Columns are either streamed into a writer or
 * built as an array, and the array is derived from the streamed bytes so both forms match. Rows
 * are encoded by position against the column list.
 */
#include "WireDataset.h"

#include "WireProtocol.h"

#include <QCborMap>
#include <QCborStreamWriter>

namespace ovnet
{

// Returns the first case-insensitive match, so a later column with a duplicate name is never
// found.
int WireDataset::indexOf(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One list of the column's keys: the array is what writeColumns writes, read back.
QCborArray WireDataset::columnsToCbor(const QList<WireColumn> &columns)
{
    // Writes through the streaming writer and parses the bytes back, so the array cannot differ
    // from what writeColumns puts in a reply.
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    writeColumns(columns, w);
    return QCborValue::fromCbor(bytes).toArray();
}

void WireDataset::writeColumns(const QList<WireColumn> &columns, QCborStreamWriter &w)
{
    w.startArray(quint64(columns.size()));
    for (const WireColumn &c : columns) {
        // The declared pair count must equal the pairs appended below: four fixed keys plus one
        // each for a non-empty relation and field, e.g. relation set and field empty gives 5.
        w.startMap(4 + (c.relation.isEmpty() ? 0 : 1) + (c.field.isEmpty() ? 0 : 1));
        w.append(key::name);
        w.append(c.name);
        w.append(key::type);
        w.append(int(c.type));
        w.append(key::size);
        w.append(c.size);
        w.append(key::scale);
        w.append(c.scale);
        if (!c.relation.isEmpty()) {
            w.append(key::relation);
            w.append(c.relation);
        }
        if (!c.field.isEmpty()) {
            w.append(key::field);
            w.append(c.field);
        }
        w.endMap();
    }
    w.endArray();
}

QList<WireColumn> WireDataset::columnsFromCbor(const QCborArray &array)
{
    QList<WireColumn> out;
    out.reserve(array.size());
    for (const QCborValue &v : array) {
        const QCborMap m = v.toMap();
        WireColumn c;
        c.name = m.value(key::name).toString();
        c.type = FieldType(WireValue::integerOf(m.value(key::type)));
        c.size = int(WireValue::integerOf(m.value(key::size)));
        c.scale = int(WireValue::integerOf(m.value(key::scale)));
        // A rel or fld key that writeColumns left out for an empty value reads back as an empty
        // string.
        c.relation = m.value(key::relation).toString();
        c.field = m.value(key::field).toString();
        out.append(c);
    }
    return out;
}

QCborArray WireDataset::rowToCbor(const QVariantList &row, const QList<WireColumn> &columns)
{
    QCborArray out;
    for (int i = 0; i < columns.size(); ++i)
        out.append(WireValue::encode(i < row.size() ? row[i] : QVariant(), columns[i].type));
    return out;
}

QCborArray WireDataset::paramsToCbor(const QList<WireParam> &params)
{
    QCborArray out;
    for (const WireParam &p : params) {
        // A parameter of Unknown type takes the type its variant holds, e.g. a QDate becomes Date.
        const FieldType t = p.type == FieldType::Unknown ? WireValue::typeOf(p.value) : p.type;
        QCborMap m;
        m.insert(key::name, p.name);
        m.insert(key::type, int(t));
        int scale = p.scale;
        // A decimal value's own scale overrides the parameter's: OvDecimal{12345, 2} goes out with
        // sc 2 whatever p.scale says.
        if (t == FieldType::Decimal && p.value.metaType() == QMetaType::fromType<OvDecimal>())
            scale = p.value.value<OvDecimal>().scale;
        m.insert(key::scale, scale);
        m.insert(key::value, WireValue::encode(p.value, t));
        out.append(m);
    }
    return out;
}

QList<WireParam> WireDataset::paramsFromCbor(const QCborArray &array)
{
    QList<WireParam> out;
    for (const QCborValue &v : array) {
        const QCborMap m = v.toMap();
        WireParam p;
        p.name = m.value(key::name).toString();
        p.type = FieldType(WireValue::integerOf(m.value(key::type)));
        p.scale = int(WireValue::integerOf(m.value(key::scale)));
        // Type and scale are read first because decode needs both, e.g. to rebuild a Decimal from
        // its units.
        p.value = WireValue::decode(m.value(key::value), p.type, p.scale);
        out.append(p);
    }
    return out;
}

} // namespace ovnet
