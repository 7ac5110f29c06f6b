// Loading, preparing and exporting one report.
#include "ReportDocument.h"

#include "PreparedReportFile.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ovrep
{

// Starts as the empty report of clear(), so a new document already has one page named Page1.
ReportDocument::ReportDocument()
{
    clear();
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::setDefinition(const ReportDefinition &definition)
{
    // Pages prepared from the old definition no longer belong to it, so they are dropped before
    // the new one is stored.
    m_prepared = {};
    m_definition = definition;
}

void ReportDocument::clear()
{
    ReportDefinition empty;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    empty.pages.append(page);
    setDefinition(empty);
    FileName.clear();
    Compressed = false;
}

void ReportDocument::load(const QByteArray &bytes)
{
    // ReportFile::read runs before anything is stored, so if it throws, the definition and
    // Compressed stay as they were.
    setDefinition(ReportFile::read(bytes));
    // Remembers the loaded form so that save() writes the report back compressed or plain, as it
    // came.
    Compressed = ReportFile::isCompressed(bytes);
}

void ReportDocument::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError::at(QStringLiteral("reperrfile"), QFileInfo(path).fileName(), 0,
                              file.errorString());
    load(file.readAll());
    // The path is kept only after a successful load; a failed open or read leaves FileName as it
    // was.
    FileName = path;
}

QByteArray ReportDocument::save() const
{
    return ReportFile::write(m_definition, Compressed);
}

void ReportDocument::saveToFile(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so any
    // failing step leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(save()) < 0 || !file.commit())
        throw ReportError::at(QStringLiteral("reperrwrite"), path, 0, file.errorString());
}

ReportQuery *ReportDocument::query(const QString &name) const
{
    const auto it = m_queries.find(name);
    // Null for an unknown name, and before the first prepare().
    return it == m_queries.end() ? nullptr : it->second.get();
}

void ReportDocument::openQueries()
{
    QHash<QString, ReportQuery *> opened;
    for (const ReportQueryDef &def : m_definition.queries) {
        std::unique_ptr<ReportQuery> q = ReportQuery::create(def.className);
        if (!q)
            throw ReportError::at(QStringLiteral("reperrclass"), def.name, def.line, def.className);
        // The definition is copied in before OnQueryCreated, so the callback already sees the
        // name, database and SQL of the query it binds.
        q->def() = def;
        if (OnQueryCreated)
            OnQueryCreated(*q);
        // Parameters with an expression are evaluated in the script that has already run, so they
        // can use its globals; parameters without one keep the value from the file.
        for (ReportParamItem &item : q->def().params)
            if (!item.expression.trimmed().isEmpty())
                item.value = m_script->evaluate(m_script->compile(item.expression, def.name, def.line));
        // A ReportError passes through untouched; any other std::exception from opening is wrapped
        // with the query's name and line.
        try {
            q->open();
        } catch (const ReportError &) {
            throw;
        } catch (const std::exception &e) {
            throw ReportError::at(QStringLiteral("reperrquery"), def.name, def.line,
                                  QString::fromUtf8(e.what()));
        }
        // The script gets a non-owning pointer; m_queries owns the query and keeps it after
        // prepare(), so query() still finds it.
        m_script->bindDataset(def.name, q.get());
        m_queries[def.name] = std::move(q);
    }
}

void ReportDocument::prepare()
{
    // Cleared first, so a preparation that throws leaves no pages behind.
    m_prepared = {};
    m_queries.clear();
    // A new script engine on each preparation, so globals from an earlier run do not carry over.
    m_script = std::make_unique<ReportScript>();
    // Not "Date": that would hide the script's own Date type.
    m_script->setVariable(QStringLiteral("Today"), QDate::currentDate());
    m_script->setVariable(QStringLiteral("Now"), QTime::currentTime().toString(QStringLiteral("hh:mm")));
    for (const ReportVariable &v : m_definition.variables)
        m_script->setVariable(v.name, v.value);
    // Set after the report variables, so an entry of ScriptVariables with the same name overrides
    // the report variable's value.
    for (auto it = ScriptVariables.cbegin(); it != ScriptVariables.cend(); ++it)
        m_script->setVariable(it.key(), it.value());
    if (OnScriptCreated)
        OnScriptCreated(*m_script);
    // The script runs before the queries open, so parameter expressions can call its functions.
    m_script->run(m_definition.script, m_definition.scriptLine);
    openQueries();
    QHash<QString, ReportQuery *> queries;
    for (const auto &[name, q] : m_queries)
        queries.insert(name, q.get());
    ReportEngine engine(m_definition, *m_script, queries);
    engine.onPage = OnPageReady;
    m_prepared = engine.prepare();
}

void ReportDocument::exportPdf(const QString &path) const
{
    exportTo(path, QStringLiteral("pdf"));
}

void ReportDocument::exportXlsx(const QString &path) const
{
    exportTo(path, QStringLiteral("xlsx"));
}

void ReportDocument::openPrepared(const QString &path)
{
    QString name;
    PreparedReport report = PreparedReportFile::loadFromFile(path, &name);
    // Stored only after loadFromFile returned, so a throw changes neither the pages nor the name.
    m_prepared = std::move(report);
    m_definition.name = name;
}

void ReportDocument::exportTo(const QString &path, const QString &suffix) const
{
    ReportExport::toFile(m_prepared, path, m_definition.name, suffix);
}

} // namespace ovrep
