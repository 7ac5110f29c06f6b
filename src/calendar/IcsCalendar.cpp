/*
 * Builds one iCalendar text from series and bookings while holding a process-wide lock. Bookings
 * are grouped by series id. Each series becomes a recurring master with EXDATEs for the
 * occurrences no booking holds and overrides for those that differ. Every other booking becomes an
 * event of its own. Times are compared only as wall-clock keys in seconds, whatever zone a
 * QDateTime carries. writeKeepingBookings retries after dropping each series that cannot be
 * written even alone, so that series' bookings are written as events of their own.
 */
#include "IcsCalendar.h"

#include "IcsEventWriter.h"
#include "IcsRule.h"
#include "IcsZone.h"

#include <memory>
#include <QHash>
#include <QMutex>

namespace
{
using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// Only date and time count, so two QDateTimes in different zones showing the same clock time get
// the same key.
qint64 keyOf(const QDateTime &wallClock)
{
    return IcsEventWriter::secondsOf(IcsEventWriter::wallClock(wallClock));
}

QDateTime plainTime(const QDateTime &t)
{
    // Tagging the value as UTC makes secsTo and addSecs count plain wall-clock seconds, with no
    // daylight-saving jumps from the source zone.
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// What a calendar shows of a booking differs from the occurrence the series' rule gives it.
bool differs(const IcsBooking &row, const IcsSeries &series, const IcsEventWriter &events)
{
    // The series' length in wall-clock seconds. For example, 10:00 to 11:30 gives 5400, so a row
    // whose rule start is 14:00 must end at 15:30 to match.
    const qint64 length = plainTime(series.start).secsTo(plainTime(series.end));
    // Texts are compared as they would be written, so with withNames off a changed guest name or
    // phone alone is no difference.
    return keyOf(row.start) != keyOf(row.seriesStart) ||
           keyOf(row.end) != keyOf(plainTime(row.seriesStart).addSecs(length)) ||
           events.summary(row.resourceName, row.name) != events.summary(series.resourceName, series.name) ||
           events.description(row.phone) != events.description(series.phone);
}

icalcomponent *ownEvent(const IcsBooking &b, const IcsEventWriter &events)
{
    // The prefix keeps a standalone booking's UID apart from the UIDs of series, which share ids
    // from a different table.
    return events.event(QStringLiteral("orvanta-booking-%1").arg(b.id), b.start, b.end, b.resourceName,
                        b.name, b.phone);
}

// The series' event, its skipped dates and its overrides. Rows that are no occurrence of the rule (or
// claim one another row already has) go to *apart, to be written as bookings of their own.
bool writeSeries(icalcomponent *calendar, const IcsSeries &s, const QList<const IcsBooking *> &rows,
                 const IcsZone &zone, const IcsEventWriter &events, QList<const IcsBooking *> *apart,
                 QString *error)
{
    IcsRule rule;
    if (!rule.read(s.rrule, IcsEventWriter::wallClock(s.start), zone, error))
        return false;
    const QString uid = QStringLiteral("orvanta-series-%1").arg(s.id);
    // The master is handed to the calendar before its RRULE is added, so the Component frees it on
    // any later error.
    icalcomponent *master = events.event(uid, s.start, s.end, s.resourceName, s.name, s.phone);
    icalcomponent_add_component(calendar, master);
    icalcomponent_add_property(master, icalproperty_new_rrule(rule.written(zone)));
    QHash<qint64, const IcsBooking *> byStart;
    for (const IcsBooking *row : rows) {
        const qint64 key = keyOf(row->seriesStart);
        // When two rows claim the same rule start, the first keeps the slot and any later one is
        // written separately.
        if (byStart.contains(key))
            *apart << row;
        else
            byStart.insert(key, row);
    }
    for (const icaltimetype &occurrence : rule.occurrences()) {
        // take removes the match, so after the loop byStart holds only rows whose rule start is no
        // expanded occurrence.
        const IcsBooking *row = byStart.take(IcsEventWriter::secondsOf(occurrence));
        if (!row) {
            events.addZoned(master, icalproperty_new_exdate(occurrence));
        } else if (differs(*row, s, events)) {
            // An override shares the master's UID; its RECURRENCE-ID names the occurrence it
            // replaces.
            icalcomponent *changed =
                events.event(uid, row->start, row->end, row->resourceName, row->name, row->phone);
            events.addZoned(changed, icalproperty_new_recurrenceid(occurrence));
            icalcomponent_add_component(calendar, changed);
        }
    }
    // For example, rows whose rule start lies beyond the expansion bounds or off the rule's dates.
    for (const IcsBooking *row : std::as_const(byStart))
        *apart << row;
    return true;
}

// The zone's rules are written from a day before the earliest time of the document on.
icaltimetype zoneFrom(const QList<IcsSeries> &series, const QList<IcsBooking> &bookings, const IcsZone &zone)
{
    // Begins at the current UTC time, read as a wall-clock value like the data, so the zone rules
    // always cover now, even with no data.
    QDateTime first = QDateTime::currentDateTimeUtc();
    first = QDateTime(first.date(), first.time(), Qt::UTC);
    for (const IcsSeries &s : series)
        first = qMin(first, plainTime(s.start));
    for (const IcsBooking &b : bookings)
        first = qMin(first, plainTime(b.start));
    // The day back is more than any zone offset, so the earliest wall-clock time still lies after
    // the point where the rules begin.
    return zone.toUtc(IcsEventWriter::wallClock(first.addDays(-1)));
}

void addHeader(icalcomponent *calendar, const IcsOptions &options)
{
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Orvanta//Desk//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
    const auto extension = [calendar](const char *name, const QString &value) {
        icalproperty *p = icalproperty_new_x(value.toUtf8().constData());
        icalproperty_set_x_name(p, name);
        icalcomponent_add_property(calendar, p);
    };
    // X-WR-CALNAME is written only when a name is given; X-WR-TIMEZONE is always written, even
    // when empty.
    if (!options.calendarName.isEmpty())
        extension("X-WR-CALNAME", options.calendarName);
    extension("X-WR-TIMEZONE", options.timeZone);
}

QByteArray text(icalcomponent *calendar)
{
    // The _r variant returns a buffer the caller must free, so the text is copied into a
    // QByteArray first.
    char *s = icalcomponent_as_ical_string_r(calendar);
    const QByteArray out(s);
    icalmemory_free_buffer(s);
    return out;
}
} // namespace

QByteArray IcsCalendar::write(const QList<IcsSeries> &series, const QList<IcsBooking> &bookings,
                              const IcsOptions &options, QString *error)
{
    // libical keeps its zones and its error state for the whole process.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    icalerror_set_errors_are_fatal(0); // a rule it cannot read is an answer, never an abort
    const auto zone = IcsZone::find(options.timeZone);
    if (!zone) {
        *error = QStringLiteral("Unknown time zone \"%1\"").arg(options.timeZone);
        return {};
    }
    const IcsEventWriter events(zone->name(), options.withNames, options.stamp);
    // Freeing the calendar also frees every component already added to it, including on the early
    // error returns below.
    Component calendar(icalcomponent_new_vcalendar(), icalcomponent_free);
    addHeader(calendar.get(), options);
    // The VTIMEZONE goes in before any event that refers to its TZID.
    icalcomponent_add_component(calendar.get(), zone->vtimezone(zoneFrom(series, bookings, *zone)));

    QHash<qint64, QList<const IcsBooking *>> bySeries;
    for (const IcsSeries &s : series)
        bySeries.insert(s.id, {});
    QList<const IcsBooking *> own;
    for (const IcsBooking &b : bookings) {
        // A seriesId of 0, or one naming no series passed in, makes the booking stand alone.
        const auto it = b.seriesId != 0 ? bySeries.find(b.seriesId) : bySeries.end();
        if (it != bySeries.end())
            it->append(&b);
        else
            own << &b;
    }
    for (const IcsSeries &s : series)
        if (!writeSeries(calendar.get(), s, bySeries.value(s.id), *zone, events, &own, error))
            return {};
    for (const IcsBooking *b : std::as_const(own))
        icalcomponent_add_component(calendar.get(), ownEvent(*b, events));
    return text(calendar.get());
}

QByteArray IcsCalendar::writeKeepingBookings(QList<IcsSeries> series, QList<IcsBooking> bookings,
                                             const IcsOptions &options, QList<qint64> *unreadable,
                                             QString *error)
{
    unreadable->clear();
    // A full write that succeeds is returned unchanged, with *unreadable left empty.
    QByteArray body = write(series, bookings, options, error);
    if (!body.isEmpty())
        return body;
    series.removeIf([&](const IcsSeries &s) {
        QString why;
        // Each series is tested alone, without bookings; a failure here means its rule or the zone
        // cannot be written.
        if (!write({s}, {}, options, &why).isEmpty())
            return false;
        unreadable->append(s.id);
        return true;
    });
    for (IcsBooking &b : bookings)
        if (unreadable->contains(b.seriesId))
            b.seriesId = 0;
    // Any error from the first attempt is overwritten by this final write.
    return write(series, bookings, options, error);
}
