#pragma once

#include <QString>

class FbConnection;

// Creates a new database and runs the schema and demo-data scripts built into the server.
class SchemaInstaller
{
public:
    // Runs every ":/schema/*.sql" in file-name order, one committed transaction per statement.
    static void install(FbConnection &conn);
};
