// The report query component: its statement and parameter items live in the report file; before it
// opens, the items are copied into an inner TovQuery bound to the connection of the session that
// prepares the report.
#pragma once

#include "reports/engine/ReportQuery.h"

#include <memory>

class TfrxOVDatabase;
class TovQuery;
class TovSession;

class TfrxOVQuery : public ovrep::ReportQuery
{
public:
    static constexpr auto ClassName = "TfrxOVQuery";

    TfrxOVQuery();
    ~TfrxOVQuery() override;

    static QString GetDescription() { return QStringLiteral("OV Query"); }
    TovQuery &Query() const { return *FQuery; }
    TfrxOVDatabase *Database() const { return FDatabase; }
    // Binds the inner query to the session's connection; the report manager does it for every query
    // of a report it prepares. A query without a session cannot open.
    void SetSession(const TovSession *session);
    // The database component only names a database; where the query goes is the session's.
    void SetDatabase(TfrxOVDatabase *database) { FDatabase = database; }
    void BeforeStartReport();
    // Parameter items -> the inner query's parameters; designing: expressions give 0.
    void UpdateParams(bool designing = false);

    void open() override;
    void close() override;
    void execSQL() override;
    int rowCount() const override;
    void setRow(int row) override;
    QStringList fieldNames() const override;
    QVariant value(int column) const override;
    void addScriptMembers(QJSEngine &engine, QJSValue &target) override;

private:
    void prepareStatement();

    const TovSession *FSession = nullptr;
    TfrxOVDatabase *FDatabase = nullptr;
    std::unique_ptr<TovQuery> FQuery;
    int FRow = 0;
};
