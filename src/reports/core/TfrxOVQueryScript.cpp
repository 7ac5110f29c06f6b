// Script members of report queries.
#include "TfrxOVQueryScript.h"

#include "dataaccess/ovQuery.h"
#include "TfrxParamItemScript.h"

#include <QJSEngine>

// Holds the inner query and the item list by reference, so it must not outlive the report query
// that made it.
TfrxOVQueryScript::TfrxOVQueryScript(TovQuery &inner, QList<ovrep::ReportParamItem> &items,
                                     std::function<void()> execSQL, QObject *parent)
    : QObject(parent), FQuery(inner), FItems(items), FExecSQL(std::move(execSQL))
{
}

void TfrxOVQueryScript::ExecSQL()
{
    // A failure of the run becomes a script error instead of an exception crossing the engine;
    // with no engine attached it is swallowed.
    try {
        FExecSQL();
    } catch (const std::exception &e) {
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QString::fromUtf8(e.what()));
    }
}

// Each call returns a new wrapper parented to this object; an unknown name throws a script error
// and returns null.
QObject *TfrxOVQueryScript::ParamByName(const QString &name)
{
    TovParam *param = FQuery.Params().FindParam(name);
    if (!param) {
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QStringLiteral("ParamByName: ") + name);
        return nullptr;
    }
    return new TovParamScript(*param, this);
}

// Takes the first item whose name matches case-insensitively; writes through the wrapper change
// the item itself, which UpdateParams copies on the next run.
QObject *TfrxOVQueryScript::Params(const QString &name)
{
    for (ovrep::ReportParamItem &item : FItems)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return new TfrxParamItemScript(item, this);
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QStringLiteral("Params: ") + name);
    return nullptr;
}

TovParamScript::TovParamScript(TovParam &param, QObject *parent) : QObject(parent), FParam(param) {}

QString TovParamScript::Name() const
{
    return FParam.Name();
}

QVariant TovParamScript::Value() const
{
    return FParam.Value();
}

void TovParamScript::SetValue(const QVariant &v)
{
    FParam.SetValue(v);
}

QString TovParamScript::AsString() const
{
    return FParam.AsString();
}

void TovParamScript::SetAsString(const QString &v)
{
    FParam.SetAsString(v);
}

// Script numbers are doubles: values beyond 2^53 lose precision, and SetAsInteger cuts toward
// zero, so 3.9 is stored as 3.
double TovParamScript::AsInteger() const
{
    return double(FParam.AsInteger());
}

void TovParamScript::SetAsInteger(double v)
{
    FParam.SetAsInteger(qint64(v));
}

bool TovParamScript::IsNull() const
{
    return FParam.IsNull();
}
