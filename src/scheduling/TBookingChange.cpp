/*
 * Turns a change of bookings and series, given as the rows before and after it, into the wire
 * deltas that write it, and turns select results back into rows. difference() matches rows by id
 * and sorts them into inserted, updated and deleted. deltaOf() makes every column a key, so an
 * update or delete only finds a row still as it was read. ItemColumns/SeriesColumns,
 * ItemFrom/SeriesFrom, values() and the delta column lists all share one column order, so a change
 * to one must go to all of them.
 */
#include "TBookingChange.h"

#include <QHash>
#include <QSet>

namespace
{
using ovnet::FieldType;

ovnet::WireColumn column(const char *name, FieldType type)
{
    ovnet::WireColumn c;
    c.name = QLatin1String(name);
    c.type = type;
    return c;
}

// Id 0 means "none" (series 0 is a booking of its own) and is sent as NULL; toId reads NULL back
// as 0, so a row that is written and read again compares equal.
QVariant idOrNull(qint64 id)
{
    return id ? QVariant(id) : QVariant();
}

// An invalid time goes out as NULL, and a NULL read back through toDateTime() is invalid again.
QVariant timeOrNull(const QDateTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

// A null string is NULL, an empty one '': rows are named exactly as they were read.
QVariant textOrNull(const QString &s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

// Counterpart of textOrNull for reading: NULL becomes a null QString.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// The order must match ItemColumns() and the columns of itemDelta().
QVariantList values(const TBookingRow &r)
{
    return {r.id,     textOrNull(r.name),  r.resource,         r.start,
            r.finish, textOrNull(r.phone), idOrNull(r.series), timeOrNull(r.seriesStart)};
}

// The order must match SeriesColumns() and the columns of seriesDelta().
QVariantList values(const TSeriesRow &r)
{
    return {r.id, r.resource, r.start, r.finish, r.rrule, textOrNull(r.name), textOrNull(r.phone)};
}

// Rows by id: the ones gone are deleted, the new ones inserted, the changed ones updated.
template <typename Row>
ovnet::ResolveDelta difference(const QList<Row> &before, const QList<Row> &after, ovnet::ResolveDelta delta)
{
    // Example: before holds ids 1 and 2, after holds 2 (changed) and 3. Then 3 is inserted, 2 goes
    // to oldRows/newRows, and 1 is deleted. A row that is equal in both produces nothing. If
    // `before` repeats an id, the hash keeps the later row.
    QHash<qint64, Row> old;
    for (const Row &r : before)
        old.insert(r.id, r);
    QSet<qint64> kept;
    for (const Row &r : after) {
        kept.insert(r.id);
        const auto it = old.constFind(r.id);
        if (it == old.cend()) {
            delta.inserted << values(r);
        } else if (!(*it == r)) {
            delta.oldRows << values(*it);
            delta.newRows << values(r);
        }
    }
    // Second pass over `before`: any id missing from `after` is deleted, with all its old values
    // as keys.
    for (const Row &r : before)
        if (!kept.contains(r.id))
            delta.deleted << values(r);
    return delta;
}

// Every column is a key: an update or deletion finds the row only as it was read.
ovnet::ResolveDelta deltaOf(const char *table, const QList<ovnet::WireColumn> &columns)
{
    ovnet::ResolveDelta d;
    d.table = QLatin1String(table);
    d.columns = columns;
    for (const ovnet::WireColumn &c : columns)
        d.keyFields << c.name;
    return d;
}

ovnet::ResolveDelta itemDelta()
{
    return deltaOf("HOTEL_RESOURCEITEMS",
                   {column("ID", FieldType::Integer), column("NAME", FieldType::Text),
                    column("IDRESOURCE", FieldType::Integer), column("DATESTART", FieldType::Timestamp),
                    column("DATEEND", FieldType::Timestamp), column("PHONE", FieldType::Text),
                    column("IDSERIES", FieldType::Integer), column("SERIESSTART", FieldType::Timestamp)});
}

ovnet::ResolveDelta seriesDelta()
{
    return deltaOf("HOTEL_RESOURCESERIES",
                   {column("ID", FieldType::Integer), column("IDRESOURCE", FieldType::Integer),
                    column("DATESTART", FieldType::Timestamp), column("DATEEND", FieldType::Timestamp),
                    column("RRULE", FieldType::Text), column("NAME", FieldType::Text),
                    column("PHONE", FieldType::Text)});
}

// NULL and 0 both mean "none", as idOrNull writes them.
qint64 toId(const QVariant &v)
{
    return v.isNull() ? 0 : v.toLongLong();
}
} // namespace

QList<ovnet::ResolveDelta> TBookingChange::Deltas() const
{
    // Tables with no difference are left out, so IsEmpty() is true when neither table has a row to
    // write.
    QList<ovnet::ResolveDelta> out;
    // The series first: a new one exists before its rows, a gone one after them is harmless.
    for (const ovnet::ResolveDelta &d : {difference(seriesBefore, seriesAfter, seriesDelta()),
                                         difference(itemsBefore, itemsAfter, itemDelta())})
        if (!d.isEmpty())
            out << d;
    return out;
}

// Swapping the lists gives the undo. Its keys are the after-rows, so the undo only matches rows
// that are still as this change left them.
TBookingChange TBookingChange::Reversed() const
{
    return {itemsAfter, itemsBefore, seriesAfter, seriesBefore};
}

QList<QDate> TBookingChange::Days() const
{
    // Only start dates are collected, from the rows before and after. A booking running past
    // midnight adds only the day it starts, in first-seen order.
    QList<QDate> days;
    for (const QList<TBookingRow> *rows : {&itemsBefore, &itemsAfter})
        for (const TBookingRow &r : *rows)
            if (!days.contains(r.start.date()))
                days << r.start.date();
    return days;
}

QString TBookingChange::ItemColumns()
{
    return QStringLiteral(
        "I.ID, I.NAME, I.IDRESOURCE, I.DATESTART, I.DATEEND, I.PHONE, I.IDSERIES, I.SERIESSTART");
}

QString TBookingChange::SeriesColumns()
{
    return QStringLiteral("S.ID, S.IDRESOURCE, S.DATESTART, S.DATEEND, S.RRULE, S.NAME, S.PHONE");
}

// QList::value gives an empty QVariant for a missing index, so a short row reads as id 0 and
// invalid times.
TBookingRow TBookingChange::ItemFrom(const QVariantList &row)
{
    TBookingRow r;
    r.id = toId(row.value(0));
    r.name = text(row.value(1));
    r.resource = toId(row.value(2));
    r.start = row.value(3).toDateTime();
    r.finish = row.value(4).toDateTime();
    r.phone = text(row.value(5));
    r.series = toId(row.value(6));
    r.seriesStart = row.value(7).toDateTime();
    return r;
}

TSeriesRow TBookingChange::SeriesFrom(const QVariantList &row)
{
    TSeriesRow r;
    r.id = toId(row.value(0));
    r.resource = toId(row.value(1));
    r.start = row.value(2).toDateTime();
    r.finish = row.value(3).toDateTime();
    r.rrule = row.value(4).toString();
    r.name = text(row.value(5));
    r.phone = text(row.value(6));
    return r;
}
