/*
 * Plans, checks and writes changes to booking series. PlanCreate, PlanEdit and PlanDelete read the
 * current rows and build a TBookingChange, taking new ids from FIds, but they write no bookings.
 * Collisions reads, for each resource, the bookings the planned rows would meet. Skipping drops
 * the rows that collide. WriteChecked alternates checking and writing until the write goes
 * through, the user cancels, or nothing is left. StillAsWritten reads the rows back, so a caller
 * can tell whether the change's Reversed() may still be written.
 */
#include "TBookingSeries.h"

#include "dataaccess/GenId.h"
#include "text/TextLoading.h"
#include "TSeriesRule.h"

#include <QHash>
#include <QSet>

namespace
{
using ovnet::FieldType;
using ovnet::WireParam;

// The default name matches the ":ID" placeholder the queries here use.
WireParam idParam(qint64 id, const QString &name = QStringLiteral("ID"))
{
    return {name, FieldType::Integer, id, 0};
}

WireParam timeParam(const QString &name, const QDateTime &t)
{
    return {name, FieldType::Timestamp, t, 0};
}

// The same shift and length for a row of the scope: its own times move with the occurrence's.
void reshape(TBookingRow &row, const TBookingRow &item, const TBookingRow &wanted)
{
    const qint64 shift = item.start.secsTo(wanted.start);
    const qint64 length = wanted.start.secsTo(wanted.finish);
    const bool lengthChanged = length != item.start.secsTo(item.finish);
    const QDateTime start = row.start.addSecs(shift);
    row.finish = lengthChanged ? start.addSecs(length) : row.finish.addSecs(shift);
    row.start = start;
    if (row.seriesStart.isValid())
        row.seriesStart = row.seriesStart.addSecs(shift);
    row.resource = wanted.resource;
    row.name = wanted.name;
    row.phone = wanted.phone;
}

// The total number of writes WriteChecked tries. A third busy refusal is rethrown.
constexpr int kWriteAttempts = 3;

// The database's no-overlap rule refused a row: a booking was made meanwhile at another desk.
bool refusedAsBusy(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.contains(QLatin1String("OV_RESOURCE_BUSY")) ||
           text.contains(QLatin1String("already booked"), Qt::CaseInsensitive);
}

// Half-open intervals: a booking ending at 11:00 does not meet one that starts at 11:00.
bool overlaps(const TBookingRow &a, const QDateTime &from, const QDateTime &to)
{
    return a.start < to && a.finish > from;
}
} // namespace

QList<TBookingRow> TBookingSeries::readItems(const QString &where, const QList<WireParam> &params)
{
    // `where` is pasted into the statement, with its values passed as params. Rows come back by
    // start, then id.
    const ovnet::WireDataset ds = FClient.open(QStringLiteral("SELECT ") + TBookingChange::ItemColumns() +
                                                   QStringLiteral(" FROM HOTEL_RESOURCEITEMS I WHERE ") +
                                                   where + QStringLiteral(" ORDER BY I.DATESTART, I.ID"),
                                               params);
    QList<TBookingRow> rows;
    for (const QVariantList &r : ds.rows)
        rows << TBookingChange::ItemFrom(r);
    return rows;
}

TBookingRow TBookingSeries::Item(qint64 id)
{
    // A missing row gives a default row with id 0, which callers test for.
    const QList<TBookingRow> rows = readItems(QStringLiteral("I.ID = :ID"), {idParam(id)});
    return rows.isEmpty() ? TBookingRow{} : rows.first();
}

TSeriesRow TBookingSeries::Series(qint64 id)
{
    const ovnet::WireDataset ds =
        FClient.open(QStringLiteral("SELECT ") + TBookingChange::SeriesColumns() +
                         QStringLiteral(" FROM HOTEL_RESOURCESERIES S WHERE S.ID = :ID"),
                     {idParam(id)});
    return ds.rows.isEmpty() ? TSeriesRow{} : TBookingChange::SeriesFrom(ds.rows.first());
}

QList<TBookingRow> TBookingSeries::SeriesItems(qint64 series)
{
    return readItems(QStringLiteral("I.IDSERIES = :ID"), {idParam(series)});
}

TBookingChange TBookingSeries::PlanCreate(const TBookingRow &first, const QString &rrule, QString *error)
{
    // An empty expansion returns an empty change, with *error as TSeriesRule::Expand left it. Item
    // ids are used consecutively from the one the generator returns, one per start. Every
    // occurrence keeps the first one's length: with a first booking 10:00–11:30, an occurrence at
    // 14:00 ends at 15:30.
    const QList<QDateTime> starts = TSeriesRule::Expand(rrule, first.start, error);
    if (starts.isEmpty())
        return {};
    const qint64 length = first.start.secsTo(first.finish);
    TBookingChange change;
    // The id is 0 until the generator supplies it on the next line.
    TSeriesRow series{0, first.resource, first.start, first.finish, rrule, first.name, first.phone};
    series.id = FIds.GetId(QStringLiteral("HOTEL_RESOURCESERIES"));
    change.seriesAfter << series;
    qint64 id = FIds.GetFewNewGeneratorValues(QStringLiteral("HOTEL_RESOURCEITEMS"), int(starts.size()));
    for (const QDateTime &start : starts) {
        TBookingRow row = first;
        row.id = id++;
        row.start = start;
        row.finish = start.addSecs(length);
        row.series = series.id;
        row.seriesStart = start;
        change.itemsAfter << row;
    }
    return change;
}

TBookingChange TBookingSeries::PlanEdit(const TBookingRow &item, const TBookingRow &wanted, Scope scope,
                                        QString *error)
{
    // *error is cleared first, so an empty change with empty *error is never an error here. One
    // occurrence, or a booking outside any series, is a plain one-row replacement.
    error->clear();
    TBookingChange change;
    if (scope == Scope::This || item.series == 0) {
        change.itemsBefore << item;
        change.itemsAfter << wanted;
        return change;
    }
    // Moving a wider scope to another day is refused before anything is read.
    if (wanted.start.date() != item.start.date()) {
        *error = TextByKey(QStringLiteral("seriesmovesameday"));
        return {};
    }
    const TSeriesRow series = Series(item.series);
    const QList<TBookingRow> rows = SeriesItems(item.series);
    // The series or all its rows are gone, so the item the caller holds is out of date.
    if (series.id == 0 || rows.isEmpty()) {
        *error = TextByKey(QStringLiteral("appointmentchanged"));
        return {};
    }
    // Following from the first occurrence (seriesStart not after the series start) falls through
    // to the whole-series edit.
    if (scope == Scope::Following && item.seriesStart > series.start)
        return planFollowing(item, wanted, series, rows);
    change.seriesBefore << series;
    // The series' own first occurrence is reshaped like the bookings, so its stored start, finish,
    // resource, name and phone follow the edit.
    TBookingRow first{0,           series.resource, series.start, series.finish,
                      series.name, series.phone,    series.id,    series.start};
    reshape(first, item, wanted);
    change.seriesAfter << TSeriesRow{series.id,    first.resource, first.start, first.finish,
                                     series.rrule, first.name,     first.phone};
    // Every row read goes in as a before-row. A row changed at another desk since that read makes
    // the keyed update fail.
    change.itemsBefore = rows;
    for (TBookingRow row : rows) {
        reshape(row, item, wanted);
        change.itemsAfter << row;
    }
    return change;
}

// The series is cut before the occurrence; it and the ones after it become a series of their own.
TBookingChange TBookingSeries::planFollowing(const TBookingRow &item, const TBookingRow &wanted,
                                             const TSeriesRow &series, const QList<TBookingRow> &rows)
{
    // The old series gets a rule ending before the occurrence. A new series with a new id starts
    // at the occurrence's rule start, with the series' length, reshaped by the edit.
    TBookingChange change;
    change.seriesBefore << series;
    TSeriesRow cut = series;
    cut.rrule = TSeriesRule::EndBefore(series.rrule, series.start, item.seriesStart);
    change.seriesAfter << cut;
    const qint64 length = series.start.secsTo(series.finish);
    TBookingRow first{
        0, series.resource, item.seriesStart, item.seriesStart.addSecs(length), series.name, series.phone,
        0, item.seriesStart};
    reshape(first, item, wanted);
    TSeriesRow rest{FIds.GetId(QStringLiteral("HOTEL_RESOURCESERIES")),
                    first.resource,
                    first.start,
                    first.finish,
                    TSeriesRule::From(series.rrule, series.start, item.seriesStart),
                    first.name,
                    first.phone};
    change.seriesAfter << rest;
    for (const TBookingRow &row : rows) {
        // Occurrences before the cut are left out of the change, so they are not written.
        if (row.seriesStart < item.seriesStart)
            continue;
        change.itemsBefore << row;
        TBookingRow moved = row;
        reshape(moved, item, wanted);
        // The moved rows now belong to the new series.
        moved.series = rest.id;
        change.itemsAfter << moved;
    }
    return change;
}

TBookingChange TBookingSeries::PlanDelete(const TBookingRow &item, Scope scope)
{
    TBookingChange change;
    // A booking outside any series is deleted alone.
    if (item.series == 0) {
        change.itemsBefore << item;
        return change;
    }
    const TSeriesRow series = Series(item.series);
    const QList<TBookingRow> rows = SeriesItems(item.series);
    // Following from the first occurrence or earlier covers the whole series.
    const bool whole =
        scope == Scope::Whole || (scope == Scope::Following && item.seriesStart <= series.start);
    for (const TBookingRow &row : rows)
        if (whole || row.id == item.id || (scope == Scope::Following && row.seriesStart >= item.seriesStart))
            change.itemsBefore << row;
    if (scope == Scope::This && !change.itemsBefore.contains(item))
        change.itemsBefore << item; // read before the series was: still goes
    // With the series row already gone, only the bookings are deleted.
    if (series.id == 0)
        return change;
    change.seriesBefore << series;
    // Example: This on a series whose only remaining occurrence is the item deletes every row, so
    // the series row is deleted too.
    if (whole || change.itemsBefore.size() == rows.size())
        return change; // no occurrence left: the series goes too
    TSeriesRow kept = series;
    // For This, `kept` equals the row read, so difference() writes nothing for the series. For
    // Following, its rule ends before the item.
    if (scope == Scope::Following)
        kept.rrule = TSeriesRule::EndBefore(series.rrule, series.start, item.seriesStart);
    change.seriesAfter << kept;
    return change;
}

QList<TBookingSeries::Collision> TBookingSeries::Collisions(const TBookingChange &change)
{
    // Ids of the change's own rows, before and after, are removed from the database read, because
    // the change replaces their stored state.
    QSet<qint64> ours;
    for (const TBookingRow &r : change.itemsBefore)
        ours.insert(r.id);
    QHash<qint64, QList<TBookingRow>> wantedByResource;
    // Only rows that are new or changed are checked. A row left exactly as it was is not.
    for (const TBookingRow &r : change.itemsAfter)
        if (!change.itemsBefore.contains(r))
            wantedByResource[r.resource] << r;
    for (const TBookingRow &r : change.itemsAfter)
        ours.insert(r.id);
    QList<Collision> out;
    for (auto it = wantedByResource.cbegin(); it != wantedByResource.cend(); ++it) {
        // One query per resource, covering the earliest start to the latest finish of its wanted
        // rows.
        QDateTime from = it->first().start, to = it->first().finish;
        for (const TBookingRow &r : *it) {
            from = qMin(from, r.start);
            to = qMax(to, r.finish);
        }
        QList<TBookingRow> others =
            readItems(QStringLiteral("I.IDRESOURCE = :ID AND I.DATESTART < :TTO AND I.DATEEND > :TFROM"),
                      {idParam(it.key()), timeParam(QStringLiteral("TTO"), to),
                       timeParam(QStringLiteral("TFROM"), from)});
        others.removeIf([&](const TBookingRow &r) { return ours.contains(r.id); });
        // The change's own rows meet one another too (a daily series longer than a day).
        for (const TBookingRow &r : change.itemsAfter)
            if (r.resource == it.key())
                others << r;
        // Each wanted row reports at most the first booking it meets. The id test keeps a row from
        // meeting itself among the change's own rows.
        for (const TBookingRow &wanted : *it)
            for (const TBookingRow &other : others)
                if (other.id != wanted.id && overlaps(other, wanted.start, wanted.finish)) {
                    out << Collision{wanted.start, wanted.finish, other.name, other.start, other.finish};
                    break;
                }
    }
    std::sort(out.begin(), out.end(),
              [](const Collision &a, const Collision &b) { return a.start < b.start; });
    return out;
}

TBookingChange TBookingSeries::Skipping(const TBookingChange &change, const QList<Collision> &collisions)
{
    TBookingChange kept = change;
    QHash<qint64, TBookingRow> before;
    for (const TBookingRow &r : change.itemsBefore)
        before.insert(r.id, r);
    kept.itemsAfter.clear();
    for (const TBookingRow &r : change.itemsAfter) {
        const bool collides = std::any_of(collisions.cbegin(), collisions.cend(), [&](const Collision &c) {
            return c.start == r.start && c.finish == r.finish;
        });
        if (!collides)
            kept.itemsAfter << r;
        else if (before.contains(r.id)) {
            // Stays where it was: within its series that is an occurrence changed on its own.
            TBookingRow stays = before.value(r.id);
            // The series and seriesStart stay as planned, so in a Following edit the kept row
            // belongs to the new series rather than the cut one.
            stays.series = r.series;
            stays.seriesStart = r.seriesStart;
            kept.itemsAfter << stays;
        }
    }
    return kept;
}

void TBookingSeries::Write(const TBookingChange &change)
{
    FClient.resolve(change.Deltas());
}

TBookingSeries::Outcome TBookingSeries::WriteChecked(TBookingChange &change, const Chooser &choose)
{
    // Counted before any skipping, so the chooser always sees the planned total.
    const int occurrences = int(change.itemsAfter.size());
    for (int attempt = 1;; ++attempt) {
        // Re-run on every attempt, so after a refused write the dates are checked against the
        // bookings as they are now.
        const QList<Collision> collisions = Collisions(change);
        if (!collisions.isEmpty()) {
            if (!choose(collisions, occurrences))
                return Outcome::Cancelled;
            change = Skipping(change, collisions);
            // When every row was skipped, nothing is written.
            if (change.IsEmpty())
                return Outcome::NothingLeft;
        }
        try {
            Write(change);
            return Outcome::Written;
        } catch (const std::exception &error) {
            // The reduced `change` stays in the caller's variable even when the error is rethrown.
            if (!refusedAsBusy(error) || attempt >= kWriteAttempts)
                throw;
        }
    }
}

bool TBookingSeries::StillAsWritten(const TBookingChange &change)
{
    for (const TBookingRow &r : change.itemsAfter)
        if (!(Item(r.id) == r))
            return false;
    for (const TSeriesRow &s : change.seriesAfter)
        if (!(Series(s.id) == s))
            return false;
    QSet<qint64> kept;
    for (const TBookingRow &r : change.itemsAfter)
        kept.insert(r.id);
    for (const TBookingRow &r : change.itemsBefore)
        if (!kept.contains(r.id) && Item(r.id).id != 0)
            return false;
    return true;
}
