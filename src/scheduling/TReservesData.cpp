/*
 * Loads the resources and the rows of HOTEL_RESOURCEITEMS into memory lists, answers busy and free
 * questions, and writes bookings, moves and cancellations. Each query is built once in the
 * constructor through makeQuery. Each call then closes it, sets its parameters and opens it again.
 * TakenOf, AllTaken and BusyDays work only on the rows LoadReservations last loaded, while
 * DayTaken and FindFree read from the server afresh. Every write goes through qResolver:
 * openResolver opens it on one ID, the row is appended, edited or deleted, and Resolve sends the
 * change.
 */
#include "TReservesData.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "SchedulingRun.h"

#include <algorithm>

using TReservePeriods::Span;

namespace
{
const QString GeneratorName = QStringLiteral("HOTEL_RESOURCEITEMS");
}

TovDialogs &TReservesData::Dialogs() const
{
    return FSession.Dialogs();
}

TReservesData::TReservesData(TovSession &session, QObject *parent)
    : QObject(parent), FSession(session), FSettings(&session.Settings())
{
    qResources = makeQuery({QStringLiteral("select * FROM HOTEL_RESOURCES")});
    // This query has no SQL yet; its text depends on the date, so LoadReservations sets it on
    // every load.
    qReservations = makeQuery({});
    qResolver = makeQuery({QStringLiteral("select ID, IDRESOURCE, DATEstart, DATEEND, name"),
                           QStringLiteral("from hotel_resourceitems"), QStringLiteral("where ID = :ID")});
    qResolver->SetTableName(QStringLiteral("hotel_resourceitems"));
    qResolver->SetKeyFields(QStringLiteral("ID"));
    // A row is taken when it overlaps the half-open range [DAYSTART, DAYEND). A row ending exactly
    // at DAYSTART, or starting exactly at DAYEND, does not count.
    qDay = makeQuery({QStringLiteral("select i.DATESTART, i.DATEEND"),
                      QStringLiteral("from hotel_resourceitems i"),
                      QStringLiteral("where i.IDRESOURCE = :RESOURCE"),
                      QStringLiteral("AND i.DATEEND > :DAYSTART AND i.DATESTART < :DAYEND")});
    // The same overlap test covers the whole period and returns the rows of every resource at
    // once. FindFree filters them by resource later.
    qPeriod = makeQuery({QStringLiteral("select i.IDRESOURCE, i.DATESTART, i.DATEEND"),
                         QStringLiteral("from hotel_resourceitems i"),
                         QStringLiteral("where i.DATEEND > :PERIODSTART AND i.DATESTART < :PERIODEND")});
}

TovQuery *TReservesData::makeQuery(const QStringList &sql)
{
    return SchedulingRun::BoundQuery(this, *FSettings, sql);
}

void TReservesData::LoadResources()
{
    qResources->Close();
    qResources->Open();
    // The list is rebuilt from scratch on each call, so resources deleted on the server disappear
    // from it.
    FResources.clear();
    for (qResources->First(); !qResources->Eof(); qResources->Next())
        FResources.append({qResources->FieldByName(QStringLiteral("ID")).AsInteger(),
                           qResources->FieldByName(QStringLiteral("NAME")).AsString()});
}

void TReservesData::LoadReservations(const QDate &date)
{
    QStringList sql{QStringLiteral("select i.ID, i.IDRESOURCE, i.datestart, i.DATEEND, i.name, 0 as Options, "
                                   "0 as EVENTTYPE"),
                    QStringLiteral("from hotel_resourceitems i")};
    // The where clause and its parameter are added under the same date check, and the parameter is
    // set only after SetSQL has put the clause in place.
    if (date.isValid())
        sql << QStringLiteral("where") << QStringLiteral("i.DATEEND > :datestart");
    qReservations->Close();
    qReservations->SetSQL(sql);
    if (date.isValid())
        qReservations->ParamByName(QStringLiteral("datestart")).SetAsDateTime(QDateTime(date, QTime(0, 0)));
    qReservations->Open();
    // FFrom keeps the date the rows were loaded from. It is invalid when every row was loaded.
    FFrom = date;
    FReservations.clear();
    TovQuery &q = *qReservations;
    // The columns are looked up once per open and reused for each row. The caption of each event
    // is then set from NAME.
    const SchedulingRun::EventColumns columns(q);
    const TovField &name = q.FieldByName(QStringLiteral("NAME"));
    for (q.First(); !q.Eof(); q.Next()) {
        TSchedulerEvent e = SchedulingRun::EventOfRow(columns);
        e.caption = name.AsString();
        FReservations << e;
    }
}

QString TReservesData::ResourceName(qint64 id) const
{
    for (const TSchedulerResource &r : FResources)
        if (r.id == id)
            return r.name;
    return {};
}

QList<Span> TReservesData::TakenOf(qint64 resourceId) const
{
    QList<Span> taken;
    // Rows with an invalid start or finish are skipped, because they cannot form a span.
    for (const TSchedulerEvent &e : FReservations)
        if (e.resourceId == resourceId && e.start.isValid() && e.finish.isValid())
            taken.append({e.start, e.finish});
    return taken;
}

QList<TReservePeriods::Taken> TReservesData::AllTaken() const
{
    QList<TReservePeriods::Taken> taken;
    taken.reserve(FReservations.size());
    for (const TSchedulerEvent &e : FReservations)
        if (e.start.isValid() && e.finish.isValid())
            taken.append({e.resourceId, e.start, e.finish});
    return taken;
}

QList<QDate> TReservesData::BusyDays(qint64 resourceId, const QDate &from, const QDate &to) const
{
    QList<QDate> days;
    // Overlapping rows are merged first, so each stretch of busy time is walked once. Two separate
    // spans on the same day each add that day, so a day can appear more than once.
    for (const Span &s : TReservePeriods::Merge(TakenOf(resourceId))) {
        // A row ending exactly at midnight does not touch the next day.
        const QDate last = s.finish.addMSecs(-1).date();
        // The days are clipped to [from, to]; a span that lies wholly outside gives no days.
        for (QDate d = std::max(s.start.date(), from); d <= std::min(last, to); d = d.addDays(1))
            days << d;
    }
    return days;
}

QList<Span> TReservesData::DayTaken(qint64 resourceId, const QDate &day)
{
    qDay->Close();
    qDay->ParamByName(QStringLiteral("RESOURCE")).SetAsInteger(resourceId);
    qDay->ParamByName(QStringLiteral("DAYSTART")).SetAsDateTime(QDateTime(day, QTime(0, 0)));
    // DAYEND is midnight of the next date, so the query covers all 24 hours of the day.
    qDay->ParamByName(QStringLiteral("DAYEND")).SetAsDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    qDay->Open();
    QList<Span> taken;
    for (qDay->First(); !qDay->Eof(); qDay->Next())
        taken.append({qDay->FieldByName(QStringLiteral("DATESTART")).AsDateTime(),
                      qDay->FieldByName(QStringLiteral("DATEEND")).AsDateTime()});
    return taken;
}

QList<TReservePeriods::FreeStretch> TReservesData::FindFree(const QDate &from, const QDate &to,
                                                            QList<qint64> resources, int minMinutes)
{
    // resources is taken by value, so filling it with every loaded resource leaves the caller's
    // list unchanged.
    if (resources.isEmpty())
        for (const TSchedulerResource &r : FResources)
            resources << r.id;
    qPeriod->Close();
    qPeriod->ParamByName(QStringLiteral("PERIODSTART")).SetAsDateTime(QDateTime(from, QTime(0, 0)));
    // PERIODEND is midnight after `to`, so rows on the last day are fetched too.
    qPeriod->ParamByName(QStringLiteral("PERIODEND")).SetAsDateTime(QDateTime(to.addDays(1), QTime(0, 0)));
    qPeriod->Open();
    QList<TReservePeriods::Taken> taken;
    taken.reserve(qPeriod->RecordCount());
    const TovField &resource = qPeriod->FieldByName(QStringLiteral("IDRESOURCE"));
    const TovField &start = qPeriod->FieldByName(QStringLiteral("DATESTART"));
    const TovField &finish = qPeriod->FieldByName(QStringLiteral("DATEEND"));
    for (qPeriod->First(); !qPeriod->Eof(); qPeriod->Next())
        taken.append({resource.AsInteger(), start.AsDateTime(), finish.AsDateTime()});
    // The current time is passed as the lower limit, so no stretch that has already begun is
    // offered from its past part.
    return TReservePeriods::FindFree(taken, resources, from, to, minMinutes, QDateTime::currentDateTime());
}

// Returns true when a row with this ID exists. WritePieces opens it with 0 and ignores the result;
// it only needs the query open before appending.
bool TReservesData::openResolver(qint64 id)
{
    qResolver->Close();
    qResolver->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    qResolver->Open();
    return !qResolver->IsEmpty();
}

TReservesData::Outcome TReservesData::Reserve(qint64 resourceId, const Span &selection,
                                              const QString &customer)
{
    Outcome outcome;
    // 0 is the resource that a column of the single, ungrouped group reports, so a selection made
    // there has nothing to book on.
    if (resourceId == 0) {
        outcome.kind = Outcome::NoResource;
        return outcome;
    }
    // The rows are read afresh from the server for the selection's start day, so pieces are cut
    // around bookings that other desks have made since the last load.
    const QList<Span> pieces =
        TReservePeriods::Split(DayTaken(resourceId, selection.start.date()), selection);
    // When no piece is free, the outcome keeps its default kind, NothingFree.
    if (pieces.isEmpty())
        return outcome;
    outcome.ids = WritePieces(resourceId, pieces, customer);
    outcome.kind = Outcome::Reserved;
    return outcome;
}

QList<qint64> TReservesData::WritePieces(qint64 resourceId, const QList<Span> &pieces,
                                         const QString &customer)
{
    openResolver(0);
    // One call reserves the identifiers for all the pieces. Piece i gets firstId + i, so the ids
    // follow the start order of the pieces from Split.
    const qint64 firstId = FSettings->GenId().GetFewNewGeneratorValues(GeneratorName, int(pieces.size()));
    QList<qint64> ids;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        qResolver->Append();
        qResolver->FieldByName(QStringLiteral("ID")).SetAsInteger(firstId + i);
        qResolver->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(pieces[i].start);
        qResolver->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(pieces[i].finish);
        qResolver->FieldByName(QStringLiteral("NAME")).SetAsString(customer);
        qResolver->FieldByName(QStringLiteral("IDRESOURCE")).SetAsInteger(resourceId);
        qResolver->Post();
        ids << firstId + i;
    }
    qResolver->Resolve(); // every piece in one request: all of them or none
    return ids;
}

bool TReservesData::Move(qint64 id, qint64 resourceId, const QDateTime &start, const QDateTime &finish)
{
    // A row that has vanished since the load is reported as false, and nothing is written.
    if (!openResolver(id))
        return false;
    qResolver->Edit();
    qResolver->FieldByName(QStringLiteral("IDRESOURCE")).SetAsInteger(resourceId);
    qResolver->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(start);
    qResolver->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(finish);
    qResolver->Post();
    qResolver->Resolve();
    return true;
}

int TReservesData::Cancel(const QList<qint64> &ids)
{
    int deleted = 0;
    for (qint64 id : ids) {
        // An ID that no longer exists is not counted and causes no error.
        if (openResolver(id)) {
            qResolver->Delete();
            ++deleted;
        }
        // Each ID is resolved on its own, unlike WritePieces, so deletions already sent stay in
        // place if a later request fails.
        qResolver->Resolve();
    }
    return deleted;
}
