/*
 * Turns a client's change request into DELETE, UPDATE and INSERT statements on one connection,
 * inside one transaction that apply opens and then commits or rolls back. applyDelta first
 * resolves the table and each sent column against the catalogue, building a Plan whose quoted
 * names and key positions every later statement shares. Deleted rows are written first, then
 * modified ones, then inserted ones, and rows are matched by their key columns with IS NOT
 * DISTINCT FROM so that NULL keys match too. A delete or update that touches no row throws, which
 * undoes the whole request.
 */
#include "Resolver.h"

#include "FbConnection.h"
#include "FbError.h"
#include "net/WireDataset.h"
#include "net/WireProtocol.h"
#include "RequestDecoder.h"

#include <QCborArray>

using ovnet::WireColumn;
using ovnet::WireParam;
namespace key = ovnet::key;

namespace
{
// Doubles each embedded double quote and wraps the result, so a"b becomes "a""b"; as a delimited
// identifier it keeps the catalogue's exact case.
QString quoted(const QString &ident)
{
    return QLatin1Char('"') + QString(ident).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

WireParam paramOf(const WireColumn &c, const QCborValue &v)
{
    // Decodes the cell by the type and scale the client sent for the column, not by the
    // catalogue's type.
    return WireParam{c.name, c.type, RequestDecoder::value(v, c.type, c.scale, c.name), c.scale};
}

// columns, names and the cells of every row are parallel by index; keyIndexes point into both
// lists.
struct Plan {
    QString table;             // quoted
    QList<WireColumn> columns; // as sent
    QStringList names;         // quoted catalogue names, parallel to columns
    QList<int> keyIndexes;     // into columns
};

// For keys at columns 0 and 2 this gives "A" IS NOT DISTINCT FROM ? AND "C" IS NOT DISTINCT FROM
// ?; keyParams walks keyIndexes in the same order, so placeholders and parameters line up.
QString keyCondition(const Plan &plan)
{
    QStringList parts;
    for (int k : plan.keyIndexes)
        parts << plan.names[k] + QLatin1String(" IS NOT DISTINCT FROM ?");
    return parts.join(QLatin1String(" AND "));
}

QList<WireParam> keyParams(const Plan &plan, const QCborArray &row)
{
    QList<WireParam> out;
    for (int k : plan.keyIndexes)
        out << paramOf(plan.columns[k], row.at(k));
    return out;
}
} // namespace

// Tries the upper-cased name first, then the name as given, and returns the catalogue's own
// spelling with trailing blanks trimmed; for guests it looks up GUESTS, then guests, and the first
// found wins.
QString Resolver::catalogueTable(const QString &name)
{
    // Views count too: HOTEL_USERS is one, written through its triggers.
    static const QString sql = QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                              "RDB$RELATION_NAME = ?");
    // Catalogue names have at most 31 bytes; a longer one cannot name anything.
    if (name.toUtf8().size() > 31)
        throw FbError(QStringLiteral("Table unknown: %1").arg(name));
    for (const QString &candidate : {name.toUpper(), name}) {
        const QVariant v =
            m_conn.scalar(sql, {WireParam{QStringLiteral("T"), ovnet::FieldType::Text, candidate, 0}});
        if (v.isValid())
            return v.toString();
    }
    throw FbError(QStringLiteral("Table unknown: %1").arg(name));
}

// Keys are upper-cased so applyDelta can match client names in any case; if two stored names
// differ only by case, the later row overwrites the earlier.
QHash<QString, QString> Resolver::catalogueColumns(const QString &table)
{
    QHash<QString, QString> out;
    const auto rows = m_conn.rows(
        QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"),
        {WireParam{QStringLiteral("T"), ovnet::FieldType::Text, table, 0}});
    for (const QVariantList &r : rows)
        out.insert(r.value(0).toString().toUpper(), r.value(0).toString());
    return out;
}

// Several deltas (key "deltas") are written in their order in the same transaction: a parent's
// row before its children's, and nothing stays when any of them fails.
void Resolver::apply(const QCborMap &request)
{
    // begin is outside the try, so a failed begin is not followed by a rollback.
    m_conn.begin();
    try {
        if (request.contains(key::deltas)) {
            for (const QCborValue &d : request.value(key::deltas).toArray())
                applyDelta(d.toMap());
        } else {
            applyDelta(request);
        }
        m_conn.commit();
    } catch (...) {
        m_conn.rollback();
        throw;
    }
}

void Resolver::applyDelta(const QCborMap &request)
{
    Plan plan;
    {
        const QString table = catalogueTable(request.value(key::table).toString());
        plan.table = quoted(table);
        const QHash<QString, QString> known = catalogueColumns(table);
        plan.columns = RequestDecoder::columns(request.value(key::columns).toArray());
        for (const WireColumn &c : plan.columns) {
            const auto it = known.constFind(c.name.toUpper());
            if (it == known.cend())
                throw FbError(QStringLiteral("Column unknown: %1.%2").arg(table, c.name));
            plan.names << quoted(*it);
        }
        // Each key name is matched case-insensitively against the sent columns and the first match
        // wins; an unmatched name aborts the whole request.
        for (const QCborValue &k : request.value(key::keys).toArray()) {
            int idx = -1;
            for (int i = 0; i < plan.columns.size() && idx < 0; ++i)
                if (plan.columns[i].name.compare(k.toString(), Qt::CaseInsensitive) == 0)
                    idx = i;
            if (idx < 0)
                throw FbError(
                    QStringLiteral("Key field %1 is not among the columns of %2").arg(k.toString(), table));
            plan.keyIndexes << idx;
        }
        const QCborArray del = request.value(key::deleted).toArray();
        const QCborArray upd = request.value(key::modified).toArray();
        // Without keys keyCondition is empty and the WHERE clause would be left bare; a delta of
        // inserts alone needs no keys.
        if (plan.keyIndexes.isEmpty() && (!del.isEmpty() || !upd.isEmpty()))
            throw FbError(QStringLiteral("No key fields given for %1").arg(table));

        for (const QCborValue &row : del) {
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(plan.table, keyCondition(plan));
            // Zero affected rows means no row holds those key values, and the request fails
            // instead of skipping the row.
            if (m_conn.execute(sql, keyParams(plan, row.toArray())) == 0)
                throw FbError(QStringLiteral("Record to delete not found in %1").arg(table));
        }
        for (const QCborValue &entry : upd) {
            const QCborArray oldRow = entry.toMap().value(key::keyValues).toArray();
            const QCborArray newRow = entry.toMap().value(key::value).toArray();
            QStringList sets;
            QList<WireParam> params;
            for (int i = 0; i < plan.columns.size(); ++i) {
                // Only differing cells are set: with old [1,"a",5] and new [1,"b",5] the statement
                // sets one column, with its parameter placed before the key parameters.
                if (oldRow.at(i) == newRow.at(i))
                    continue;
                sets << plan.names[i] + QLatin1String(" = ?");
                params << paramOf(plan.columns[i], newRow.at(i));
            }
            // A modification with no differing cell writes nothing and is not checked for
            // existence.
            if (sets.isEmpty())
                continue;
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(plan.table, sets.join(QLatin1String(", ")), keyCondition(plan));
            // The key comes from the old row, so key columns themselves may change; the SET
            // parameters come first, matching the placeholder order in the SQL.
            if (m_conn.execute(sql, params + keyParams(plan, oldRow)) == 0)
                throw FbError(QStringLiteral("Record to update not found in %1").arg(table));
        }
        for (const QCborValue &rowValue : request.value(key::inserted).toArray()) {
            const QCborArray row = rowValue.toArray();
            QStringList cols, marks;
            QList<WireParam> params;
            for (int i = 0; i < plan.columns.size(); ++i) {
                if (row.at(i).isNull() || row.at(i).isUndefined())
                    continue; // let column defaults and triggers fill what the client left empty
                cols << plan.names[i];
                marks << QStringLiteral("?");
                params << paramOf(plan.columns[i], row.at(i));
            }
            // A row whose cells are all null or undefined becomes DEFAULT VALUES, since an empty
            // column list would not be valid SQL.
            const QString sql =
                cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(plan.table)
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(plan.table, cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
            // The affected-row count of an insert is not checked.
            m_conn.execute(sql, params);
        }
    }
}
