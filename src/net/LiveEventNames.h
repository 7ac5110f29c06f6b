#pragma once

// Names of the database events the server relays (see WireProtocol.h, op::subscribe). Triggers post
// them with the transaction that changed the data; both ends build and read them here only.

#include <QDate>
#include <QString>
#include <QStringList>

namespace ovnet::live
{

inline constexpr QLatin1StringView kBookings{"HOTEL_RESOURCEITEMS"};
inline constexpr int kMaxNameBytes = 127; // Firebird's limit for an event name

// Any change of the table.
inline QString tableEvent(const QString &table)
{
    return table.toUpper();
}

// A changed or deleted row of a book table.
inline QString rowEvent(const QString &table, qint64 id)
{
    return table.toUpper() + u':' + QString::number(id);
}

// A booking of the resource that touches the day.
inline QString bookingEvent(qint64 resourceId, QDate day)
{
    return kBookings + u':' + QString::number(resourceId) + u':' + day.toString(QStringLiteral("yyyyMMdd"));
}

// The table an event name speaks of.
inline QString tableOf(const QString &event)
{
    return event.section(u':', 0, 0);
}

// The row id of a row event (0 when the name is none).
inline qint64 rowOf(const QString &event)
{
    const QStringList parts = event.split(u':');
    return parts.size() == 2 ? parts.at(1).toLongLong() : 0;
}

// Resource and day of a booking event; false when the name is none.
inline bool parseBooking(const QString &event, qint64 *resourceId, QDate *day)
{
    const QStringList parts = event.split(u':');
    if (parts.size() != 3 || parts.at(0) != kBookings)
        return false;
    *resourceId = parts.at(1).toLongLong();
    *day = QDate::fromString(parts.at(2), QStringLiteral("yyyyMMdd"));
    return day->isValid();
}

} // namespace ovnet::live
