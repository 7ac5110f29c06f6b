#pragma once

// Slot arithmetic of the appointment book: working hours read from their texts, the next place of a
// queue day and the renumbering of a queue day into consecutive places.

#include <QDateTime>
#include <QList>

namespace TAppointmentSlots
{
constexpr int QueuePlaceMinutes = 30;

struct Item {
    qint64 id = 0;
    QDateTime start;
    QDateTime finish;
};

// "9:00", "09:00:30": hours, minutes and optional seconds; an invalid time when unreadable.
QTime ParseTimeOfDay(const QString &text);
// Slot length in minutes: the group's slot size, or a queue place when it is 0.
int SlotLength(int timeSize);
// A queue appointment lasts exactly one place; longer rows of the same table (reservations) are not
// part of the queue and are neither counted nor renumbered.
bool IsQueueItem(const Item &item, int slotMinutes);
// The queue appointments starting on the date, by start, then identifier.
QList<Item> QueueOfDay(const QList<Item> &items, const QDate &date, int slotMinutes);
// Start of work of the date + N places, N = the queue appointments already on that date.
QDateTime NextQueuePlace(const QList<Item> &items, const QDate &date, const QTime &workStart,
                         int slotMinutes);
// The rows to rewrite so that the day's queue takes consecutive places from the start of work, in an
// order that never puts two rows of the queue on one place in between: rows moving earlier first (by
// start), then rows moving later (latest first).
QList<Item> Renumber(const QList<Item> &items, const QDate &date, const QTime &workStart, int slotMinutes);
} // namespace TAppointmentSlots
