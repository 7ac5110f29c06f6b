// The report query component and its parameter transfer.
#include "TfrxOVQuery.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovSession.h"
#include "reports/engine/ReportError.h"
#include "TfrxOVQueryScript.h"

#include <QJSEngine>

#include <QDateTime>

TfrxOVQuery::TfrxOVQuery() : FQuery(std::make_unique<TovQuery>()) {}

TfrxOVQuery::~TfrxOVQuery() = default;

void TfrxOVQuery::SetSession(const TovSession *session)
{
    // A null session unlinks the query but leaves the inner query's client and service name as
    // they were; BeforeStartReport then refuses to run it.
    FSession = session;
    if (session) {
        FQuery->SetClient(session->Settings().Client());
        FQuery->SetServiceName(session->Settings().ServiceName());
    }
}

void TfrxOVQuery::BeforeStartReport()
{
    // Checked on every open and execSQL before the statement is set, so nothing is run without a
    // session.
    if (!FSession)
        throw ovrep::ReportError::at(QStringLiteral("reperrnosession"), def().name, def().line, QString());
}

void TfrxOVQuery::UpdateParams(bool designing)
{
    TovParams &params = FQuery->Params();
    // Parameters come from the inner query, so an item matching none of them is ignored, and a
    // parameter with no item keeps its value.
    for (int i = 0; i < params.Count(); ++i) {
        TovParam &p = params.Items(i);
        const ovrep::ReportParamItem *item = nullptr;
        // Case-insensitive and without breaking out: with two items of the same name the later one
        // wins.
        for (const ovrep::ReportParamItem &candidate : def().params)
            if (candidate.name.compare(p.Name(), Qt::CaseInsensitive) == 0)
                item = &candidate;
        if (!item)
            continue;
        p.Clear();
        // At design time no values are sent: parameters bound to an expression get 0, the others
        // stay as Clear left them.
        if (designing) {
            if (!item->expression.isEmpty())
                p.SetAsInteger(0);
            continue;
        }
        // An item without a value leaves the parameter as Clear left it.
        if (!item->value.isValid())
            continue;
        const QVariant &v = item->value;
        const QString &type = item->dataType;
        // Integer goes through a double and is cut toward zero, so "12.7" becomes 12; a Date given
        // as text must be ISO (yyyy-MM-dd) or it is invalid; an unknown type name is sent as a
        // string.
        if (type == QLatin1String("String"))
            p.SetAsString(v.toString());
        else if (type == QLatin1String("Smallint"))
            p.SetAsSmallInt(qint16(v.toInt()));
        else if (type == QLatin1String("Integer"))
            p.SetAsInteger(qint64(v.toDouble()));
        else if (type == QLatin1String("Boolean"))
            p.SetAsBoolean(v.toBool());
        else if (type == QLatin1String("Float"))
            p.SetAsFloat(v.toDouble());
        else if (type == QLatin1String("Currency"))
            p.SetAsCurrency(v.toDouble());
        else if (type == QLatin1String("Date"))
            p.SetAsDate(v.typeId() == QMetaType::QString ? QDate::fromString(v.toString(), Qt::ISODate)
                                                         : v.toDate());
        else if (type == QLatin1String("Time"))
            p.SetAsTime(v.toTime());
        else if (type == QLatin1String("DateTime"))
            p.SetAsDateTime(v.toDateTime());
        else
            p.SetAsString(v.toString());
    }
}

// Every run reads the statement and items from the definition afresh, so a script's changes to the
// items count from the next open or execSQL.
void TfrxOVQuery::prepareStatement()
{
    BeforeStartReport();
    FQuery->SetSQL(def().sql);
    UpdateParams();
}

void TfrxOVQuery::open()
{
    prepareStatement();
    FQuery->Open();
    // A new result starts at its first row.
    FRow = 0;
}

void TfrxOVQuery::close()
{
    FQuery->Close();
}

void TfrxOVQuery::execSQL()
{
    prepareStatement();
    FQuery->ExecSQL();
}

int TfrxOVQuery::rowCount() const
{
    // A closed query reports 0 rows.
    return FQuery->Active() ? FQuery->RecordCount() : 0;
}

void TfrxOVQuery::setRow(int row)
{
    FRow = row;
}

QStringList TfrxOVQuery::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < FQuery->FieldCount(); ++i)
        names << FQuery->Fields(i)->FieldName();
    return names;
}

QVariant TfrxOVQuery::value(int column) const
{
    // A script may have run the statement again (ExecSQL) while a band reads the rows.
    if (!FQuery->Active() || FRow >= FQuery->RecordCount() || column >= FQuery->FieldCount())
        return QVariant();
    return FQuery->valueAt(FRow, column);
}

// Gives the script three names: ExecSQL and Params as plain functions, and Query as the whole
// wrapper, which is the only way to reach ParamByName.
void TfrxOVQuery::addScriptMembers(QJSEngine &engine, QJSValue &target)
{
    // Owned by the script's engine, which lives no longer than the prepared run.
    const QJSValue members = engine.newQObject(new TfrxOVQueryScript(
        *FQuery, def().params, [this] { execSQL(); }, &engine));
    // Plain functions, so `Q.ExecSQL()` works whatever `this` the caller gives it.
    const QJSValue bind = engine.evaluate(QStringLiteral(
        "(function (m, name) { return function () { return m[name].apply(m, arguments); }; })"));
    // For each name, bind returns a closure that calls members[name] with members as this, passing
    // the caller's arguments on.
    for (const QString &name : {QStringLiteral("ExecSQL"), QStringLiteral("Params")})
        target.setProperty(name, bind.call({members, name}));
    target.setProperty(QStringLiteral("Query"), members);
}
