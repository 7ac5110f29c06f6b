#pragma once

#include "CalendarTokens.h"
#include "FeedRateLimit.h"

#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>

struct ServerConfig;
class CalendarFeedListener;
class StatementWatchdog;

// The read-only calendar feed (ics_listen, ics_port): a thread of its own accepts and answers its
// HTTPS connections with the server's TLS identity, a pool of kWorkers reads and writes the calendars,
// so neither the desks' connections nor one another's slow reading hold it up.
class CalendarFeed
{
public:
    static constexpr int kWorkers = 2;

    CalendarFeed(const ServerConfig &config, StatementWatchdog &watchdog);
    ~CalendarFeed();

    bool start(const QSslConfiguration &tls, QString *error);
    quint16 port() const { return m_port; }
    void stop(); // no request is answered after it returns

private:
    const ServerConfig &m_config;
    StatementWatchdog &m_watchdog;
    CalendarTokens m_tokens;
    FeedRateLimit m_rate; // used on the feed's thread only
    QThreadPool m_workers;
    QThread m_thread;
    CalendarFeedListener *m_listener = nullptr; // lives on m_thread
    quint16 m_port = 0;
};
