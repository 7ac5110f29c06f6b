#pragma once

#include <libical/ical.h>
#include <QDateTime>
#include <QString>

// The VEVENTs of one document: times as the hotel's wall clock with its zone's TZID, texts with or
// without guests' names.
class IcsEventWriter
{
public:
    // stamp: DTSTAMP of every event; invalid: now.
    IcsEventWriter(const QString &tzid, bool withNames, const QDateTime &stamp);

    // A new VEVENT (the caller owns it); no DTEND when end is not after start.
    icalcomponent *event(const QString &uid, const QDateTime &start, const QDateTime &end,
                         const QString &resource, const QString &name, const QString &phone) const;
    // A date-time property of the hotel's wall clock added to the component, e.g. EXDATE.
    void addZoned(icalcomponent *event, icalproperty *property) const;
    QString summary(const QString &resource, const QString &name) const;
    QString description(const QString &phone) const;

    static icaltimetype wallClock(const QDateTime &t); // date() and time() only
    static qint64 secondsOf(icaltimetype wallClock);   // a key for comparing wall-clock times

private:
    QByteArray m_tzid;
    bool m_withNames;
    icaltimetype m_stamp; // UTC
};
