#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class FbConnection;
struct ServerConfig;

// Brings a database made by an older server up to this server's schema, step by step, each step a
// list of scripts run like the schema's own. The database records the steps it has been through
// (OV_SCHEMA_STEPS); one made before that table existed is recognised by what it holds.
// Embedded, the file is copied before the first step, and put back when a step fails.
class SchemaMigrator
{
public:
    struct Step {
        int number;
        QString name;
        QStringList scripts; // resource paths, run in order
    };
    static const QList<Step> &steps();
    static int latest();

    // The step a database has reached; 0 when it is older than any this server can upgrade.
    static int version(FbConnection &conn);
    // Records the latest step in a database just built from the schema scripts.
    static void stampNew(FbConnection &conn);
    // Applies the missing steps; throws FbError naming the step that failed (the database is then
    // as it was) or why the database cannot be upgraded.
    static void upgrade(const ServerConfig &config);

private:
    static void apply(FbConnection &conn, const Step &step);
    static void migrate(const ServerConfig &config, int from, const Step **current);
    static bool has(FbConnection &conn, const QString &sql);
};
