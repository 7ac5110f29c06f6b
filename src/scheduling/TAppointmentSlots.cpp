/*
 * Appointment-book slot arithmetic on plain Item values, with no database access. ParseTimeOfDay
 * reads working-hour texts; SlotLength picks the slot length in minutes. IsQueueItem defines a
 * queue appointment as one lasting exactly one slot, and QueueOfDay filters a date's items by that
 * rule and orders them, so NextQueuePlace and Renumber both work on the same queue. Renumber lists
 * only the rows whose start must change, in an order the caller can write one by one without two
 * queue rows ever sharing a place.
 */
#include "TAppointmentSlots.h"

#include <QStringList>

#include <algorithm>

QTime TAppointmentSlots::ParseTimeOfDay(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        // Each part must be a whole integer; "9:3O" returns an invalid time.
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    // QTime gives an invalid time for out-of-range values, e.g. "25:00"; "9:00" becomes 09:00:00.
    return QTime(values[0], values[1], values[2]);
}

int TAppointmentSlots::SlotLength(int timeSize)
{
    // A group slot size of 0 means a 30-minute queue place.
    return timeSize != 0 ? timeSize : QueuePlaceMinutes;
}

bool TAppointmentSlots::IsQueueItem(const Item &item, int slotMinutes)
{
    // The duration must match exactly: with 30-minute slots, 9:00–9:30 counts but 9:00–10:00 does
    // not.
    return item.start.secsTo(item.finish) == qint64(slotMinutes) * 60;
}

QList<TAppointmentSlots::Item> TAppointmentSlots::QueueOfDay(const QList<Item> &items, const QDate &date,
                                                             int slotMinutes)
{
    QList<Item> day;
    for (const Item &item : items)
        if (item.start.date() == date && IsQueueItem(item, slotMinutes))
            day << item;
    std::sort(day.begin(), day.end(),
              [](const Item &a, const Item &b) { return std::tie(a.start, a.id) < std::tie(b.start, b.id); });
    return day;
}

QDateTime TAppointmentSlots::NextQueuePlace(const QList<Item> &items, const QDate &date,
                                            const QTime &workStart, int slotMinutes)
{
    const qint64 n = QueueOfDay(items, date, slotMinutes).size();
    // Counts items and ignores gaps: three queue items on the date, work from 9:00, 30-minute
    // places give 10:30, wherever those three stand.
    return QDateTime(date, workStart).addSecs(n * slotMinutes * 60);
}

QList<TAppointmentSlots::Item> TAppointmentSlots::Renumber(const QList<Item> &items, const QDate &date,
                                                           const QTime &workStart, int slotMinutes)
{
    const QList<Item> day = QueueOfDay(items, date, slotMinutes);
    QList<Item> earlier, later;
    const QDateTime first(date, workStart);
    for (qsizetype k = 0; k < day.size(); ++k) {
        const Item place{day[k].id, first.addSecs(k * slotMinutes * 60),
                         first.addSecs((k + 1) * slotMinutes * 60)};
        // Rows already on their place are left out. E.g. work from 9:00, 30-minute places: rows at
        // 9:30 and 10:00 both move earlier and come back in that order, so 9:30 is free before the
        // 10:00 row takes it.
        if (place.start < day[k].start)
            earlier << place;
        else if (place.start > day[k].start)
            later.prepend(place);
    }
    return earlier + later;
}
