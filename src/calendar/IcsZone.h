#pragma once

#include <libical/ical.h>
#include <optional>
#include <QString>

// The hotel's zone as libical builds it from the system's zoneinfo: the VTIMEZONE a document carries,
// under the plain IANA name that calendar programs recognise, and wall-clock times turned into UTC.
class IcsZone
{
public:
    // Nothing when the name is no zone of the system's zoneinfo.
    static std::optional<IcsZone> find(const QString &name);

    const QString &name() const { return m_name; }
    // A new VTIMEZONE (the caller owns it) with the zone's rules from `fromUtc` on.
    icalcomponent *vtimezone(icaltimetype fromUtc) const;
    icaltimetype toUtc(icaltimetype wallClock) const;
    icaltimetype fromUtc(icaltimetype utc) const; // a wall-clock time without a zone

private:
    IcsZone(icaltimezone *zone, const QString &name) : m_zone(zone), m_name(name) {}

    icaltimezone *m_zone; // libical's, kept for the whole process
    QString m_name;
};
