// One report: its definition, loaded from and saved to report files, prepared into pages with fresh
// queries and a fresh script engine, and exported.
#pragma once

#include "PreparedReport.h"
#include "ReportQuery.h"
#include "ReportScript.h"

#include <functional>
#include <map>
#include <memory>
#include <QVariantMap>

namespace ovrep
{

class ReportDocument
{
public:
    ReportDocument();
    ~ReportDocument();

    ReportDefinition &definition() { return m_definition; }
    const ReportDefinition &definition() const { return m_definition; }
    void setDefinition(const ReportDefinition &definition);

    QString FileName;
    bool Compressed = false;

    // An empty report: one A4 page with 10 mm margins, no variables, no script.
    void clear();
    void load(const QByteArray &bytes); // throws ReportError; the report is unchanged then
    void loadFromFile(const QString &path);
    QByteArray save() const;
    void saveToFile(const QString &path) const; // throws ReportError

    // Globals of the script that are not report variables (such as the mail fields).
    QVariantMap ScriptVariables;
    // Each page as soon as it is laid out (see ReportEngine::onPage); false cancels.
    std::function<bool(const PreparedPage &page, int index)> OnPageReady;
    // Called with the new script engine before the report's script runs.
    std::function<void(ReportScript &)> OnScriptCreated;
    // Every data query of a preparation as soon as it exists, before it opens (binds it to a connection).
    std::function<void(ReportQuery &)> OnQueryCreated;

    // Runs the script, opens the queries and lays the pages out. Throws ReportError naming the
    // object and line; the definition is kept, the previous pages are dropped.
    void prepare();
    const PreparedReport &prepared() const { return m_prepared; }
    ReportScript *script() { return m_script.get(); }
    ReportQuery *query(const QString &name) const;

    void exportPdf(const QString &path) const;
    void exportXlsx(const QString &path) const;
    // Any export, chosen by the extension (or `suffix`); throws ReportError (an unknown one too).
    void exportTo(const QString &path, const QString &suffix = QString()) const;
    // The prepared pages from a file of our own (".orp"); the definition keeps only the name read.
    // Throws ReportError; nothing changes then.
    void openPrepared(const QString &path);

private:
    void openQueries();

    ReportDefinition m_definition;
    PreparedReport m_prepared;
    std::unique_ptr<ReportScript> m_script;
    std::map<QString, std::unique_ptr<ReportQuery>> m_queries;
};

} // namespace ovrep
