// What a report script reaches of a report query besides its fields: ExecSQL, Params(name) giving a
// parameter item of the report query, and Query with ParamByName giving the inner query's parameter.
#pragma once

#include "reports/engine/ReportDefinition.h"

#include <functional>
#include <QObject>
#include <QVariant>

class TovParam;
class TovQuery;

class TfrxOVQueryScript : public QObject
{
    Q_OBJECT
public:
    // execSQL runs the report query's statement; inner is its TovQuery, items its parameter items.
    TfrxOVQueryScript(TovQuery &inner, QList<ovrep::ReportParamItem> &items, std::function<void()> execSQL,
                      QObject *parent);
    Q_INVOKABLE void ExecSQL();
    Q_INVOKABLE QObject *ParamByName(const QString &name);
    Q_INVOKABLE QObject *Params(const QString &name);

private:
    TovQuery &FQuery;
    QList<ovrep::ReportParamItem> &FItems;
    std::function<void()> FExecSQL;
};

// A parameter of the inner query as a script sees it.
class TovParamScript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(double AsInteger READ AsInteger WRITE SetAsInteger)
    Q_PROPERTY(bool IsNull READ IsNull)
public:
    TovParamScript(TovParam &param, QObject *parent);
    QString Name() const;
    QVariant Value() const;
    void SetValue(const QVariant &v);
    QString AsString() const;
    void SetAsString(const QString &v);
    double AsInteger() const;
    void SetAsInteger(double v);
    bool IsNull() const;

private:
    TovParam &FParam;
};
