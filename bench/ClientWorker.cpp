/*
 * Runs one benchmark client on its own thread. run logs in and opens the trivial statement once,
 * signals ready through the shared gate, and blocks until the coordinator releases go. loop then
 * times each repeat of that statement into the latency list.
 */
#include "ClientWorker.h"

#include "BenchSql.h"
#include "net/WireClient.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"

#include <QElapsedTimer>

ClientWorker::ClientWorker(quint16 port, Gate &gate, int durationMs, int maxRequests)
    : m_port(port), m_gate(gate), m_durationMs(durationMs), m_maxRequests(maxRequests)
{
}

void ClientWorker::run()
{
    bool released = false;
    try {
        ovnet::WireClient client;
        client.setPort(m_port);
        client.setMaxReconnectAttempts(3);
        client.setReconnectInterval(200);
        client.setToken(client
                            .callFunction(ovnet::kQueryService, ovnet::kServiceVersion,
                                          QStringLiteral("LOGIN"),
                                          {QStringLiteral("admin"), QStringLiteral("admin")})
                            .toString());
        client.open(benchsql::kTrivial, {}); // attaches the session's database connection
        m_gate.ready.release();
        released = true;
        m_gate.go.acquire();
        loop(client);
    } catch (const ovnet::WireError &e) {
        m_error = e.message();
        // A worker that failed before signalling still releases ready and takes its go. The
        // coordinator's acquire of all clients then does not wait forever, and the counts stay
        // balanced.
        if (!released) {
            m_gate.ready.release();
            m_gate.go.acquire();
        }
    }
}

void ClientWorker::loop(ovnet::WireClient &client)
{
    m_latencies.reserve(m_maxRequests);
    QElapsedTimer total;
    total.start();
    QElapsedTimer one;
    // Stops at whichever comes first, the request cap or the time limit; the cap also sizes the
    // reserved list.
    while (m_latencies.size() < m_maxRequests && total.elapsed() < m_durationMs) {
        one.start();
        client.open(benchsql::kTrivial, {});
        m_latencies << one.nsecsElapsed();
    }
}
