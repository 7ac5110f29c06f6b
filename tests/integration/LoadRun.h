#pragma once
// Many clients at once against one server: each writes its own rows through resolve (insert, update,
// delete) and reads them back; afterwards the table must hold exactly what the clients' own tallies
// say. Shared by the benchmark's load part and the integration test of the same run, smaller.

#include <QLatin1StringView>
#include <QList>
#include <QString>

namespace loadrun
{
// The table and generator the run writes; the server creates them with its schema. Keyed and indexed
// as the desk's own tables are, so a write finds its row by index rather than by reading the table.
inline constexpr QLatin1StringView kFixture{"CREATE TABLE LOAD_ROWS (ID BIGINT NOT NULL PRIMARY KEY, CLIENT "
                                            "INTEGER NOT NULL, VAL INTEGER NOT NULL);\n"
                                            "CREATE INDEX LOAD_ROWS_CLIENT ON LOAD_ROWS (CLIENT);\n"
                                            "CREATE GENERATOR LOAD_IDS;\n"};

struct Options {
    QList<quint16> ports; // client i uses ports[i % size]: one server, or several on one database
    int clients = 50;
    int opsPerClient = 1000; // writes through resolve; a read follows every tenth
};

struct Result {
    qint64 inserts = 0, updates = 0, deletes = 0, reads = 0;
    qint64 rowsExpected = 0, rowsFound = 0;
    qint64 duplicates = 0, missing = 0, unexpected = 0, wrongValues = 0;
    qint64 generatorSteps = 0; // how far LOAD_IDS moved during the run: one step per insert
    double seconds = 0, throughputOps = 0, p99Ms = 0;
    QString error; // the first client's failure, empty when all finished
    // Every row present exactly once with its value, and every counter adding up.
    bool consistent() const;
    QString summary() const;
};

Result Run(const Options &options);
} // namespace loadrun
