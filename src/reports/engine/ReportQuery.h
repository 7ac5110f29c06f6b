// A report query as the engine sees it: a statement with parameter items that yields rows. Query
// components register under a class name; a report file names the class of each of its queries.
#pragma once

#include "ReportDefinition.h"

#include <functional>
#include <memory>
#include <QJSValue>

class QJSEngine;

namespace ovrep
{

class ReportQuery
{
public:
    using Factory = std::function<std::unique_ptr<ReportQuery>()>;

    virtual ~ReportQuery() = default;

    ReportQueryDef &def() { return m_def; }
    const ReportQueryDef &def() const { return m_def; }

    // Runs the statement with the parameter items' values (already evaluated by the engine).
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void execSQL() = 0;
    virtual int rowCount() const = 0;
    virtual void setRow(int row) = 0;
    virtual QStringList fieldNames() const = 0;
    virtual QVariant value(int column) const = 0; // of the current row
    // Members a script may call on the query's object besides its fields (none by default).
    virtual void addScriptMembers(QJSEngine &, QJSValue &) {}

    // Program start registers the components; a file's query is made by its class name.
    static void registerClass(const QString &className, const Factory &factory);
    static void unregisterClass(const QString &className);
    static QStringList classNames();
    static std::unique_ptr<ReportQuery> create(const QString &className); // null when unknown

private:
    ReportQueryDef m_def;
};

} // namespace ovrep
