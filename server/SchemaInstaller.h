#pragma once

#include <QString>

class FbConnection;

// Creates a new database and runs the schema and demo-data scripts built into the server.
class SchemaInstaller
{
public:
    // Runs every ":/schema/*.sql" in file-name order, then the site's extra script when one is
    // given, one committed transaction per statement.
    static void install(FbConnection &conn, const QString &extraScript = {},
                        bool registerWorkstation = false);

    // One script, one committed transaction per statement; errors name the label and statement.
    static void runScript(FbConnection &conn, const QString &path, const QString &label);
    static void registerThisWorkstation(FbConnection &conn);
};
