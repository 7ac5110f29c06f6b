#pragma once

// The data of the reservations window: the resources, the rows of HOTEL_RESOURCEITEMS from a date on
// (reservations and appointments alike: both take a resource's time), and the writes, each through
// the one-row resolver query. A split reservation is written in one request, so one transaction: a
// piece that another desk took meanwhile makes the database refuse the whole of it.

#include "TReservePeriods.h"
#include "TSchedulerEvent.h"

#include <QDate>
#include <QList>
#include <QObject>

class TovDialogs;
class TovMainSettings;
class TovSession;
class TovQuery;

class TReservesData : public QObject
{
    Q_OBJECT

public:
    struct Outcome {
        enum Kind { Reserved, NoResource, NothingFree } kind = NothingFree;
        QList<qint64> ids; // the new rows, by start
    };

    // The queries bind to the session's connection.
    explicit TReservesData(TovSession &session, QObject *parent = nullptr);
    TovSession &Session() const { return FSession; }
    TovDialogs &Dialogs() const;

    void LoadResources();
    // Rows that end after the date's midnight, so one still running then counts; an invalid date loads
    // every row.
    void LoadReservations(const QDate &date);
    QDate LoadedFrom() const { return FFrom; }
    const QList<TSchedulerResource> &Resources() const { return FResources; }
    const QList<TSchedulerEvent> &Reservations() const { return FReservations; }
    QString ResourceName(qint64 id) const;

    // The time the loaded rows of a resource take.
    QList<TReservePeriods::Span> TakenOf(qint64 resourceId) const;
    QList<TReservePeriods::Taken> AllTaken() const;
    // The resource's rows touching the day, read afresh from the server.
    QList<TReservePeriods::Span> DayTaken(qint64 resourceId, const QDate &day);
    // Days of [from, to] on which the resource has a loaded row.
    QList<QDate> BusyDays(qint64 resourceId, const QDate &from, const QDate &to) const;

    // Free stretches of at least `minMinutes` on the days [from, to] of the resources (every loaded one
    // when the list is empty), from one fetch of the rows that touch the period.
    QList<TReservePeriods::FreeStretch> FindFree(const QDate &from, const QDate &to, QList<qint64> resources,
                                                 int minMinutes);

    // Books the free parts of the selection on the selection's day; the resource's rows are read
    // afresh first. Throws when the server refuses (nothing is written then).
    Outcome Reserve(qint64 resourceId, const TReservePeriods::Span &selection, const QString &customer);
    // The pieces as new rows of the resource, in one request; returns their identifiers.
    QList<qint64> WritePieces(qint64 resourceId, const QList<TReservePeriods::Span> &pieces,
                              const QString &customer);
    // False when the row is gone: nothing to move.
    bool Move(qint64 id, qint64 resourceId, const QDateTime &start, const QDateTime &finish);
    // Deletes the rows that still exist; returns how many did.
    int Cancel(const QList<qint64> &ids);

private:
    TovQuery *makeQuery(const QStringList &sql);
    bool openResolver(qint64 id);

    TovSession &FSession;
    TovMainSettings *FSettings;
    TovQuery *qResources;
    TovQuery *qReservations;
    TovQuery *qResolver;
    TovQuery *qDay;
    TovQuery *qPeriod;
    QDate FFrom;
    QList<TSchedulerResource> FResources;
    QList<TSchedulerEvent> FReservations;
};
