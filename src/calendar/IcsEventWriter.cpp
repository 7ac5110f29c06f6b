/*
 * Builds VEVENTs whose times are copied field by field from a QDateTime's date and time and tagged
 * with the hotel zone's TZID. The names flag decides whether summary and description carry guest
 * data. secondsOf turns such wall-clock values into integers that can be compared.
 */
#include "IcsEventWriter.h"

IcsEventWriter::IcsEventWriter(const QString &tzid, bool withNames, const QDateTime &stamp)
    : m_tzid(tzid.toUtf8()), m_withNames(withNames)
{
    // The stamp is converted to UTC before its fields are read, so a stamp given in any zone
    // yields its UTC time for DTSTAMP.
    m_stamp = wallClock((stamp.isValid() ? stamp : QDateTime::currentDateTimeUtc()).toUTC());
    m_stamp.zone = icaltimezone_get_utc_timezone();
}

icaltimetype IcsEventWriter::wallClock(const QDateTime &t)
{
    // Starting from the null time leaves zone unset and is_date at 0, so the value stays floating
    // until addZoned attaches a TZID.
    icaltimetype out = icaltime_null_time();
    out.year = t.date().year();
    out.month = t.date().month();
    out.day = t.date().day();
    out.hour = t.time().hour();
    out.minute = t.time().minute();
    out.second = t.time().second();
    return out;
}

qint64 IcsEventWriter::secondsOf(icaltimetype t)
{
    // The Julian day times 86400 plus the second of the day. For example, 00:00:10 is 10 more than
    // that day's midnight, so keys grow with wall-clock time across days.
    return QDate(t.year, t.month, t.day).toJulianDay() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

QString IcsEventWriter::summary(const QString &resource, const QString &name) const
{
    // A blank or whitespace-only name gives the resource alone.
    if (!m_withNames || name.trimmed().isEmpty())
        return resource;
    return QStringLiteral("%1: %2").arg(resource, name.trimmed());
}

QString IcsEventWriter::description(const QString &phone) const
{
    return m_withNames ? phone.trimmed() : QString();
}

void IcsEventWriter::addZoned(icalcomponent *event, icalproperty *property) const
{
    icalproperty_add_parameter(property, icalparameter_new_tzid(m_tzid.constData()));
    icalcomponent_add_property(event, property);
}

icalcomponent *IcsEventWriter::event(const QString &uid, const QDateTime &start, const QDateTime &end,
                                     const QString &resource, const QString &name, const QString &phone) const
{
    icalcomponent *e = icalcomponent_new_vevent();
    icalcomponent_add_property(e, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(m_stamp));
    addZoned(e, icalproperty_new_dtstart(wallClock(start)));
    const icaltimetype to = wallClock(end);
    // An invalid end, or one not later than the start, leaves the event without DTEND.
    if (end.isValid() && secondsOf(to) > secondsOf(wallClock(start)))
        addZoned(e, icalproperty_new_dtend(to));
    icalcomponent_add_property(e, icalproperty_new_summary(summary(resource, name).toUtf8().constData()));
    const QString text = description(phone);
    if (!text.isEmpty())
        icalcomponent_add_property(e, icalproperty_new_description(text.toUtf8().constData()));
    return e;
}
