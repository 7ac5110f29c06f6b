// The database component a report author places in a report. It owns a TOVDatabase and has no effect
// on where queries go.
#pragma once

#include "TOVDatabase.h"

#include <functional>
#include <memory>
#include <QStringList>

class TfrxOVDatabase
{
public:
    TfrxOVDatabase();
    ~TfrxOVDatabase();

    static QString GetDescription() { return QStringLiteral("OV Database"); }
    QString Name;

    QString DatabaseName() const { return FDatabase->DatabaseName; }
    void SetDatabaseName(const QString &name) { FDatabase->DatabaseName = name; }
    bool Connected() const { return FDatabase->Connected; }
    // The report's before-connect event sees the value first and may change it.
    void SetConnected(bool value);
    std::function<void(TfrxOVDatabase &, bool &connected)> BeforeConnect;

    // Carried for reports that set them; neutral and without effect.
    bool LoginPrompt() const { return false; }
    QStringList Params() const { return {}; }
    void SetLogin(const QString &, const QString &) {}

    TOVDatabase &Database() { return *FDatabase; }

private:
    std::unique_ptr<TOVDatabase> FDatabase;
};
