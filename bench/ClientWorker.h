#pragma once

#include <QList>
#include <QSemaphore>
#include <QString>
#include <QThread>

namespace ovnet
{
class WireClient;
}

// One client thread of the concurrency run: logs in, reports ready, waits for the start signal,
// then repeats the trivial statement until its time or count runs out.
class ClientWorker : public QThread
{
    Q_OBJECT
public:
    struct Gate {
        QSemaphore ready; // released once per worker after login
        QSemaphore go;    // acquired once per worker before the timed loop
    };

    ClientWorker(quint16 port, Gate &gate, int durationMs, int maxRequests);

    const QList<qint64> &latencies() const { return m_latencies; } // nanoseconds
    QString error() const { return m_error; }

protected:
    void run() override;

private:
    void loop(ovnet::WireClient &client);

    quint16 m_port;
    Gate &m_gate;
    int m_durationMs;
    int m_maxRequests;
    QList<qint64> m_latencies;
    QString m_error;
};
