// The report's script and expressions, run in a JavaScript engine that holds only what the report
// engine registers: report variables, the datasets' current rows, the function modules the program
// adds. No process, file-system or network object is reachable unless a module adds one.
#pragma once

#include <functional>
#include <memory>
#include <QJSEngine>
#include <QList>
#include <QVariant>
#include <vector>

namespace ovrep
{

class ReportQuery;

class ReportScript
{
public:
    using Module = std::function<void(ReportScript &)>;

    ReportScript();
    ~ReportScript();
    ReportScript(const ReportScript &) = delete;
    ReportScript &operator=(const ReportScript &) = delete;

    QJSEngine &engine() { return *m_engine; }

    // Where a script asks the person for a folder; empty when nobody sits at the screen.
    std::function<QString(const QString &caption, const QString &start)> ChooseDirectory;

    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    // Makes `name.FIELD` read the query's current row; reading a field it lacks is an error.
    void bindDataset(const QString &name, ReportQuery *query);
    void rowMoved(ReportQuery *query); // after setRow
    // The report's own script; throws ReportError with the line on a syntax or run-time error.
    void run(const QString &code, int firstLine);
    // An expression of an object; throws ReportError naming the object and line when it cannot be
    // compiled or names a field its dataset lacks. The handle stays valid for the script's life.
    int compile(const QString &expression, const QString &object, int line);
    QVariant evaluate(int handle);
    // Calls a script function with one argument; false when there is no such function.
    bool call(const QString &function, const QJSValue &argument, const QString &object, int line);

    QJSValue toScript(const QVariant &value);
    static QVariant fromScript(const QJSValue &value);

    // Function modules that every new script engine receives (registered at program start).
    static void addModule(const QString &name, const Module &module);
    static void removeModule(const QString &name);

private:
    struct Dataset;
    struct Expression;

    void sync();
    [[noreturn]] void fail(const QString &whatKey, const QString &object, int line, const QJSValue &error,
                           bool scriptLine = false) const;

    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_proxyMaker;
    std::vector<std::unique_ptr<Dataset>> m_datasets;
    std::vector<Expression> m_expressions;
    bool m_dirty = false;
};

} // namespace ovrep
