/*
 * Accepts an IANA name only after checking its form and that Qt knows it, then wraps libical's
 * built-in zone of that name. From that zone it clones the VTIMEZONE under the given name, and it
 * converts times between the zone and UTC.
 */
#include "IcsZone.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<IcsZone> IcsZone::find(const QString &name)
{
    // The name becomes a path under the zoneinfo directory: only a plain zone name may.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+){0,2}$"));
    if (!plain.match(name).hasMatch() || !QTimeZone::isTimeZoneIdAvailable(name.toLatin1()))
        return std::nullopt;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(name.toLatin1().constData());
    if (!zone)
        return std::nullopt;
    return IcsZone(zone, name);
}

icalcomponent *IcsZone::vtimezone(icaltimetype fromUtc) const
{
    icalcomponent *out = icalcomponent_new_clone(icaltimezone_get_component(m_zone));
    // The clone's TZID is set to the plain name, so it matches the TZID parameters that
    // IcsEventWriter writes.
    icalproperty *tzid = icalcomponent_get_first_property(out, ICAL_TZID_PROPERTY);
    if (tzid)
        icalproperty_set_tzid(tzid, m_name.toUtf8().constData());
    else
        icalcomponent_add_property(out, icalproperty_new_tzid(m_name.toUtf8().constData()));
    // A century of past transitions only makes the document longer.
    icaltimezone_truncate_vtimezone(out, fromUtc, icaltime_null_time(), 0);
    return out;
}

icaltimetype IcsZone::toUtc(icaltimetype wallClock) const
{
    icaltimetype t = wallClock;
    // With zone cleared, the conversion takes the value as given in m_zone.
    t.zone = nullptr;
    icaltimezone_convert_time(&t, m_zone, icaltimezone_get_utc_timezone());
    t.zone = icaltimezone_get_utc_timezone();
    return t;
}

icaltimetype IcsZone::fromUtc(icaltimetype utc) const
{
    icaltimetype t = utc;
    t.zone = nullptr;
    icaltimezone_convert_time(&t, icaltimezone_get_utc_timezone(), m_zone);
    // The result is left floating, as IcsRule expects for expansion.
    t.zone = nullptr;
    return t;
}
