#pragma once

// A resource's or a group's bookings of a period as a calendar file: every booking touching the
// period, and every series with an occurrence in it whole (its rule, dates skipped, occurrences
// changed on their own), in the hotel's time zone.

#include <QByteArray>
#include <QDate>
#include <QString>

namespace ovnet
{
class WireClient;
}

class TCalendarExport
{
public:
    struct Target {
        qint64 resource = 0; // one resource, or
        qint64 group = 0;    // every resource of the group (-1: of every group)
        QString name;        // the calendar's name
    };

    explicit TCalendarExport(ovnet::WireClient &client) : FClient(client) {}

    // Empty with *error set when the document cannot be made; *count: how many bookings it holds.
    QByteArray Document(const Target &target, const QDate &from, const QDate &to, bool withNames, int *count,
                        QString *error);
    // Written whole or not at all (a temporary file renamed at the end).
    static bool Save(const QByteArray &document, const QString &path, QString *error);
    QString HotelZone();

private:
    ovnet::WireClient &FClient;
};
