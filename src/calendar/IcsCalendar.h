#pragma once
// Bookings written as an iCalendar document (RFC 5545): a series as one event with its rule, the
// dates it skips as EXDATE and the occurrences changed on their own as overrides (RECURRENCE-ID).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct IcsSeries {
    qint64 id = 0;
    QString resourceName;
    QDateTime start, end; // the first occurrence; only date() and time() are read (hotel wall clock)
    QString rrule;        // "FREQ=WEEKLY;BYDAY=MO;COUNT=52"
    QString name, phone;
};

struct IcsBooking {
    qint64 id = 0;
    qint64 seriesId = 0;   // 0: a booking of its own
    QDateTime seriesStart; // the start the series' rule gave it
    QString resourceName;
    QDateTime start, end; // only date() and time() are read
    QString name, phone;
};

struct IcsOptions {
    QString timeZone;      // IANA name of the hotel's zone, written as VTIMEZONE and TZID
    bool withNames = true; // guest names and phones; without them the resource name only
    QString calendarName;  // X-WR-CALNAME
    QDateTime stamp;       // DTSTAMP of every event; invalid: now. A fixed one keeps equal data equal.
};

class IcsCalendar
{
public:
    // Empty with *error set when the zone is unknown or a rule cannot be read.
    static QByteArray write(const QList<IcsSeries> &series, const QList<IcsBooking> &bookings,
                            const IcsOptions &options, QString *error);
    // The same, but a series whose rule cannot be read does not take the whole calendar with it: its
    // bookings stand on their own and its id goes to *unreadable. Empty only when the zone is unknown.
    static QByteArray writeKeepingBookings(QList<IcsSeries> series, QList<IcsBooking> bookings,
                                           const IcsOptions &options, QList<qint64> *unreadable,
                                           QString *error);
};
