#pragma once

#include "calendar/IcsCalendar.h"
#include "CalendarTokens.h"

#include <QByteArray>

struct ServerConfig;
class StatementWatchdog;

// The calendar an address shows: the bookings of the feed's resource or group from a month back to a
// year ahead, with every row of each series that has an occurrence there, read on an attachment of
// the feed's user with his role, so the engine's grants decide what he may read as for his sessions.
class CalendarFeedBody
{
public:
    static constexpr int kPastDays = 31;
    static constexpr int kFutureDays = 366;
    static constexpr int kMaxRows = 20000; // of bookings; a feed that holds more is refused
    static constexpr int kMaxSeries = 2000;

    // The iCalendar document; throws (FbError) when it cannot be read or written. Its statements are
    // watched as a session's are: cancelled past the statement time-out and when the server stops.
    static QByteArray make(const ServerConfig &config, StatementWatchdog &watchdog,
                           const CalendarTokens::Feed &feed);

private:
    static QByteArray write(const QList<IcsSeries> &series, const QList<IcsBooking> &bookings,
                            const IcsOptions &options, const CalendarTokens::Feed &feed);
};
