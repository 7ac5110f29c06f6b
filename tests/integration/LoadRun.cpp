/*
 * Runs many clients at once against one or more servers and checks that the table matches what
 * they did. Run reads the LOAD_IDS generator first, then starts one Worker per client, each on its
 * own QThread. Each worker logs in as admin, makes random inserts, updates and deletes of its own
 * rows through resolve, and keeps its own tally in live. Workers share no state. Run reads their
 * counters only after every thread has been waited for. It then adds up the totals and the
 * 99th-percentile latency, and compare reads the whole table back against the union of the
 * tallies.
 */
#include "LoadRun.h"

#include "net/WireClient.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"

#include <algorithm>
#include <memory>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>
#include <vector>

using ovnet::FieldType;
using ovnet::WireColumn;

namespace loadrun
{
namespace
{
// The three columns in kFixture's order, in the same order row() puts its values.
const QList<WireColumn> kColumns{{QStringLiteral("ID"), FieldType::Integer, 8, 0, {}, {}},
                                 {QStringLiteral("CLIENT"), FieldType::Integer, 4, 0, {}, {}},
                                 {QStringLiteral("VAL"), FieldType::Integer, 4, 0, {}, {}}};

std::unique_ptr<ovnet::WireClient> LoginAdmin(quint16 port)
{
    auto c = std::make_unique<ovnet::WireClient>();
    c->setPort(port);
    c->setToken(c->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                {QStringLiteral("admin"), QStringLiteral("admin")})
                    .toString());
    return c;
}

// One client's work and what it expects the table to hold of its rows afterwards.
class Worker
{
public:
    Worker(quint16 port, int client, int ops) : m_port(port), m_client(client), m_ops(ops) {}
    void run();

    QHash<qint64, int> live; // id -> VAL
    qint64 inserts = 0, updates = 0, deletes = 0, reads = 0;
    QList<qint64> latencies; // nanoseconds per request
    QString error;

private:
    void step(ovnet::WireClient &c, int i);
    void write(ovnet::WireClient &c, ovnet::ResolveDelta delta);
    void readBack(ovnet::WireClient &c);
    QVariantList row(qint64 id, int val) const { return {id, m_client, val}; }

    quint16 m_port;
    int m_client;
    int m_ops;
    // Seeding with the client number gives each client its own sequence, and the same sequence on
    // every run.
    QRandomGenerator m_random{quint32(m_client + 1)};
};

void Worker::run()
{
    // A WireError ends this worker's loop and keeps its message. The counters and live still hold
    // everything done before the failing request.
    try {
        auto c = LoginAdmin(m_port);
        for (int i = 0; i < m_ops; ++i)
            step(*c, i);
    } catch (const ovnet::WireError &e) {
        error = QStringLiteral("client %1: %2").arg(m_client).arg(e.message());
    }
}

void Worker::step(ovnet::WireClient &c, int i)
{
    ovnet::ResolveDelta d;
    d.table = QStringLiteral("LOAD_ROWS");
    d.keyFields = {QStringLiteral("ID")};
    d.columns = kColumns;
    // The dice value is 0–9. 0–4 insert (50%), 5–7 update (30%) and 8–9 delete (20%); a client
    // with no rows always inserts.
    const int dice = int(m_random.bounded(10));
    const QList<qint64> ids = live.keys();
    if (ids.isEmpty() || dice < 5) {
        QElapsedTimer t;
        t.start();
        // The new id comes from the generator, and fetching it is timed as a request of its own.
        const qint64 id = c.callFunction(ovnet::kQueryService, ovnet::kServiceVersion,
                                         QStringLiteral("GENERATOR"), {QStringLiteral("LOAD_IDS")})
                              .toLongLong();
        latencies << t.nsecsElapsed();
        d.inserted = {row(id, 0)};
        write(c, d);
        // live changes only after write returns, so a write that throws leaves the tally as it
        // was.
        live.insert(id, 0);
        ++inserts;
    } else if (dice < 8) {
        const qint64 id = ids[m_random.bounded(int(ids.size()))];
        // The old row carries the tallied value so the server can match it. For example, id 7 with
        // VAL 2 is sent as old (7, client, 2) and new (7, client, 3).
        d.oldRows = {row(id, live[id])};
        d.newRows = {row(id, live[id] + 1)};
        write(c, d);
        ++live[id];
        ++updates;
    } else {
        const qint64 id = ids[m_random.bounded(int(ids.size()))];
        d.deleted = {row(id, live[id])};
        write(c, d);
        live.remove(id);
        ++deletes;
    }
    // i = 9, 19, 29, … so a read follows every tenth operation.
    if (i % 10 == 9)
        readBack(c);
}

void Worker::write(ovnet::WireClient &c, ovnet::ResolveDelta delta)
{
    QElapsedTimer t;
    t.start();
    c.resolve(delta);
    latencies << t.nsecsElapsed();
}

// The client's own rows as the server has them now must be what it wrote.
void Worker::readBack(ovnet::WireClient &c)
{
    QElapsedTimer t;
    t.start();
    // For example, live {5: 0, 9: 3} must read back COUNT 2 and SUM 3. An empty result row
    // converts to 0 and so counts as a mismatch unless live is empty.
    const auto ds = c.open(QStringLiteral("SELECT COUNT(*), SUM(VAL) FROM LOAD_ROWS WHERE CLIENT = :C"),
                           {{QStringLiteral("C"), FieldType::Integer, m_client, 0}});
    latencies << t.nsecsElapsed();
    ++reads;
    qint64 sum = 0;
    for (const int v : std::as_const(live))
        sum += v;
    if (ds.rows.value(0).value(0).toLongLong() != live.size() ||
        ds.rows.value(0).value(1).toLongLong() != sum)
        throw ovnet::WireError(QStringLiteral("read back %1 rows, expected %2")
                                   .arg(ds.rows.value(0).value(0).toLongLong())
                                   .arg(live.size()));
}

qint64 generatorNow(ovnet::WireClient &c)
{
    // GEN_ID with step 0 reads the generator without moving it.
    return c.open(QStringLiteral("SELECT GEN_ID(LOAD_IDS, 0) FROM RDB$DATABASE"), {})
        .rows.value(0)
        .value(0)
        .toLongLong();
}

// What the table holds against what the clients say they left in it; r.generatorSteps holds the
// generator's value before the run on entry.
void compare(const std::vector<std::unique_ptr<Worker>> &workers, quint16 port, Result &r)
{
    QHash<qint64, int> expected;
    for (const auto &w : workers)
        expected.insert(w->live);
    r.rowsExpected = expected.size();
    auto c = LoginAdmin(port);
    const auto ds = c->open(QStringLiteral("SELECT ID, VAL FROM LOAD_ROWS"), {});
    r.rowsFound = ds.rows.size();
    QHash<qint64, int> seen;
    for (const QVariantList &row : ds.rows) {
        const qint64 id = row.value(0).toLongLong();
        // The first sighting of an id is checked for presence and value; each further sighting
        // counts only as a duplicate.
        if (seen[id]++ > 0)
            ++r.duplicates;
        else if (!expected.contains(id))
            ++r.unexpected;
        else if (expected.value(id) != row.value(1).toInt())
            ++r.wrongValues;
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!seen.contains(it.key()))
            ++r.missing;
    // On entry generatorSteps holds the value before the run, so this turns it into the distance
    // the generator moved.
    r.generatorSteps = generatorNow(*c) - r.generatorSteps;
}

double p99Ms(const std::vector<std::unique_ptr<Worker>> &workers)
{
    QList<qint64> all;
    for (const auto &w : workers)
        all << w->latencies;
    if (all.isEmpty())
        return 0;
    std::sort(all.begin(), all.end());
    // The index is floor((n − 1) × 0.99). For example, 1000 samples give index 989. Dividing by
    // 1e6 turns nanoseconds into milliseconds.
    return double(all[qsizetype(double(all.size() - 1) * 0.99)]) / 1e6;
}
} // namespace

Result Run(const Options &o)
{
    Result r;
    try {
        // The starting generator value, which compare turns into the number of steps taken.
        r.generatorSteps = generatorNow(*LoginAdmin(o.ports.first()));
    } catch (const ovnet::WireError &e) {
        r.error = e.message();
        return r;
    }
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < o.clients; ++i)
        workers.push_back(std::make_unique<Worker>(o.ports[i % o.ports.size()], i, o.opsPerClient));
    QElapsedTimer wall;
    wall.start();
    for (const auto &w : workers) {
        // The threads capture raw worker pointers. This is sound because every thread is waited
        // for while the workers are still alive.
        threads.emplace_back(QThread::create([p = w.get()] { p->run(); }));
        threads.back()->start();
    }
    for (const auto &t : threads)
        t->wait();
    r.seconds = double(wall.nsecsElapsed()) / 1e9;
    for (const auto &w : workers) {
        r.inserts += w->inserts;
        r.updates += w->updates;
        r.deletes += w->deletes;
        r.reads += w->reads;
        // Keeps the first worker error in worker order, after any earlier error.
        if (r.error.isEmpty())
            r.error = w->error;
    }
    // Reads count as operations too, and the rate is measured against wall-clock time for all
    // threads together.
    r.throughputOps = double(r.inserts + r.updates + r.deletes + r.reads) / r.seconds;
    r.p99Ms = p99Ms(workers);
    try {
        compare(workers, o.ports.first(), r);
    } catch (const ovnet::WireError &e) {
        r.error = e.message();
    }
    return r;
}

bool Result::consistent() const
{
    // Beyond the row checks, the row count must equal inserts minus deletes, and the generator
    // must have moved exactly once per insert.
    return error.isEmpty() && duplicates == 0 && missing == 0 && unexpected == 0 && wrongValues == 0 &&
           rowsFound == rowsExpected && rowsExpected == inserts - deletes && generatorSteps == inserts;
}

QString Result::summary() const
{
    return QStringLiteral("inserts %1, updates %2, deletes %3, reads %4; rows expected %5, found %6; "
                          "duplicates %7, missing %8, unexpected %9, wrong values %10; generator %11; %12")
        .arg(inserts)
        .arg(updates)
        .arg(deletes)
        .arg(reads)
        .arg(rowsExpected)
        .arg(rowsFound)
        .arg(duplicates)
        .arg(missing)
        .arg(unexpected)
        .arg(wrongValues)
        .arg(generatorSteps)
        .arg(error.isEmpty() ? QStringLiteral("no error") : error);
}
} // namespace loadrun
