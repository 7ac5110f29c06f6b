// The report query component: its statement and parameter items live in the report file; before it
// opens, the items are copied into an inner TovQuery bound to the program's one server connection.
#pragma once

#include "ReportQuery.h"

#include <memory>

class TfrxOVDatabase;
class TovQuery;

class TfrxOVQuery : public ovrep::ReportQuery
{
public:
    static constexpr auto ClassName = "TfrxOVQuery";

    TfrxOVQuery();
    ~TfrxOVQuery() override;

    static QString GetDescription() { return QStringLiteral("OV Query"); }
    TovQuery &Query() const { return *FQuery; }
    TfrxOVDatabase *Database() const { return FDatabase; }
    // Stores the database and binds the inner query to the main settings instance, whatever the database.
    void SetDatabase(TfrxOVDatabase *database);
    void BeforeStartReport() { SetDatabase(FDatabase); }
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

    TfrxOVDatabase *FDatabase = nullptr;
    std::unique_ptr<TovQuery> FQuery;
    int FRow = 0;
};
