// Script engine of a report: variables, dataset rows, compiled expressions.
#include "ReportScript.h"

#include "net/OvDecimal.h"
#include "ReportError.h"
#include "ReportQuery.h"
#include "ReportTexts.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ovrep
{

// target holds the field values of the query's current row; the global object gets a proxy around
// it, not target itself. dirty means target still holds an older row.
struct ReportScript::Dataset {
    QString name;
    ReportQuery *query = nullptr;
    QStringList fields;
    QJSValue target;
    bool dirty = true;
};

// A bare `Dataset.FIELD` is read straight from the query; anything else runs as a function.
struct ReportScript::Expression {
    QJSValue function;
    ReportQuery *query = nullptr;
    int column = -1;
    QString object;
    int line = 0;
};

namespace
{
// Kept in registration order, which is the order the constructor applies modules to a new engine.
QList<std::pair<QString, ReportScript::Module>> &modules()
{
    static QList<std::pair<QString, ReportScript::Module>> list;
    return list;
}
} // namespace

ReportScript::ReportScript() : m_engine(std::make_unique<QJSEngine>())
{
    // Reads of a string key that target lacks throw "msg name.key" as a ReferenceError; symbols
    // and toJSON pass through so conversions and JSON.stringify keep working.
    m_proxyMaker = m_engine->evaluate(
        QStringLiteral("(function (t, name, msg) { return new Proxy(t, { get: function (o, k) {"
                       " if (typeof k !== 'string' || k in o || k === 'toJSON') return o[k];"
                       " throw new ReferenceError(msg + ' ' + name + '.' + k); } }); })"));
    // Modules added after construction do not reach this engine.
    for (const auto &[name, module] : modules())
        module(*this);
}

ReportScript::~ReportScript() = default;

void ReportScript::addModule(const QString &name, const Module &module)
{
    // Removing first keeps one entry per name and moves a re-added module to the end of the order.
    removeModule(name);
    modules().append({name, module});
}

void ReportScript::removeModule(const QString &name)
{
    modules().removeIf([&name](const auto &entry) { return entry.first == name; });
}

// 64-bit integers and decimals become doubles, since script numbers are doubles; a QDate becomes
// its start of day so scripts get a Date.
QJSValue ReportScript::toScript(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QJSValue(QJSValue::NullValue);
    if (value.userType() == qMetaTypeId<ovnet::OvDecimal>())
        return QJSValue(value.value<ovnet::OvDecimal>().toDouble());
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QJSValue(double(value.toLongLong()));
    case QMetaType::QDate:
        return m_engine->toScriptValue(value.toDate().startOfDay());
    default:
        return m_engine->toScriptValue(value);
    }
}

// Numbers always come back as double and dates as QDateTime.
QVariant ReportScript::fromScript(const QJSValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    if (value.isDate())
        return value.toDateTime();
    if (value.isBool())
        return value.toBool();
    if (value.isNumber())
        return value.toNumber();
    if (value.isString())
        return value.toString();
    return value.toVariant();
}

void ReportScript::setVariable(const QString &name, const QVariant &value)
{
    m_engine->globalObject().setProperty(name, toScript(value));
}

QVariant ReportScript::variable(const QString &name) const
{
    return fromScript(m_engine->globalObject().property(name));
}

// Field names are captured now. Members are added before the proxy is made, so they are own
// properties of target and pass the proxy's `in` check.
void ReportScript::bindDataset(const QString &name, ReportQuery *query)
{
    auto ds = std::make_unique<Dataset>();
    ds->name = name;
    ds->query = query;
    ds->fields = query->fieldNames();
    ds->target = m_engine->newObject();
    query->addScriptMembers(*m_engine, ds->target);
    m_engine->globalObject().setProperty(
        name, m_proxyMaker.call({ds->target, name, ReportTexts::text(QStringLiteral("reperrfield"))}));
    m_datasets.push_back(std::move(ds));
    m_dirty = true;
}

// Only marks; values are copied lazily by sync before the next script code runs.
void ReportScript::rowMoved(ReportQuery *query)
{
    for (auto &ds : m_datasets)
        if (ds->query == query)
            ds->dirty = m_dirty = true;
}

void ReportScript::sync()
{
    // Copies the current row of each dirty dataset into its target, so scripts see the row set by
    // the last setRow.
    if (!m_dirty)
        return;
    for (auto &ds : m_datasets) {
        if (!ds->dirty)
            continue;
        for (int c = 0; c < ds->fields.size(); ++c)
            ds->target.setProperty(ds->fields.at(c), toScript(ds->query->value(c)));
        ds->dirty = false;
    }
    m_dirty = false;
}

void ReportScript::fail(const QString &whatKey, const QString &object, int line, const QJSValue &error,
                        bool scriptLine) const
{
    // The script's own errors carry its line; an expression's error is placed at its object.
    const int errorLine = error.property(QStringLiteral("lineNumber")).toInt();
    throw ReportError::at(whatKey, object, scriptLine && errorLine > 0 ? errorLine : line,
                          error.property(QStringLiteral("message")).toString());
}

void ReportScript::run(const QString &code, int firstLine)
{
    if (code.trimmed().isEmpty())
        return;
    sync();
    // The engine gets a line of at least 1; the fallback line in fail stays firstLine.
    const QJSValue result = m_engine->evaluate(code, QStringLiteral("script"), qMax(1, firstLine));
    if (result.isError())
        fail(QStringLiteral("reperrscript"), QStringLiteral("Script"), firstLine, result, true);
}

int ReportScript::compile(const QString &expression, const QString &object, int line)
{
    // Matches only a bare identifier, a dot and an identifier, e.g. "Orders.total"; "Orders.total
    // + 1" does not match and is compiled as a function.
    static const QRegularExpression fieldRef(QStringLiteral("^\\s*([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)\\s*$"));
    Expression e;
    e.object = object;
    e.line = line;
    const auto m = fieldRef.match(expression);
    // The dataset name compares case-sensitively, the field case-insensitively: fields
    // ["ID","TOTAL"] give column 1 for "Orders.total".
    for (const auto &ds : m_datasets) {
        if (!m.hasMatch() || ds->name != m.captured(1))
            continue;
        e.query = ds->query;
        for (int c = 0; c < ds->fields.size() && e.column < 0; ++c)
            if (ds->fields.at(c).compare(m.captured(2), Qt::CaseInsensitive) == 0)
                e.column = c;
        if (e.column < 0)
            throw ReportError::at(QStringLiteral("reperrexpr"), object, line,
                                  ReportTexts::text(QStringLiteral("reperrfield")) + u' ' +
                                      expression.trimmed());
    }
    if (!e.query) {
        // The newline before the closing parenthesis keeps a trailing // comment in the expression
        // from swallowing it.
        e.function = m_engine->evaluate(
            QStringLiteral("(function () { return (") + expression + QStringLiteral("\n); })"), object, line);
        if (e.function.isError())
            fail(QStringLiteral("reperrexpr"), object, line, e.function);
    }
    m_expressions.push_back(e);
    // A handle is an index into m_expressions, which only grows, so handles stay valid.
    return int(m_expressions.size()) - 1;
}

QVariant ReportScript::evaluate(int handle)
{
    const Expression &e = m_expressions.at(size_t(handle));
    // This path skips sync and the script conversions, so the query's QVariant comes back
    // unchanged (a decimal stays a decimal, not a double).
    if (e.query)
        return e.query->value(e.column);
    sync();
    const QJSValue result = e.function.call();
    if (result.isError())
        fail(QStringLiteral("reperrexpr"), e.object, e.line, result);
    return fromScript(result);
}

bool ReportScript::call(const QString &function, const QJSValue &argument, const QString &object, int line)
{
    const QJSValue fn = m_engine->globalObject().property(function);
    // A missing or non-callable global returns false before any sync.
    if (!fn.isCallable())
        return false;
    sync();
    const QJSValue result = fn.call({argument});
    if (result.isError())
        fail(QStringLiteral("reperrscript"), object, line, result, true);
    return true;
}

} // namespace ovrep
