#pragma once

#include <optional>
#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>

struct ServerConfig;
class CalendarTokens;
class CalendarFeedConnection;
class FeedRateLimit;
class QThreadPool;
class StatementWatchdog;

// Accepts the calendar feed's connections, up to ics_max_connections at once (past that a newcomer is
// closed at once), and answers their requests: `GET` or `HEAD` of /calendar/<token>.ics only, within
// the rate of the client's address. Calendars are made on the worker pool; the rest happens on the
// listener's thread, where its connections live.
class CalendarFeedListener : public QTcpServer
{
    Q_OBJECT
public:
    CalendarFeedListener(const ServerConfig &config, const QSslConfiguration &tls, CalendarTokens &tokens,
                         FeedRateLimit &rate, QThreadPool &workers, StatementWatchdog &watchdog);
    void shutdown(); // stops listening and drops every connection
    // The token of a feed's address, or nothing for any other target. Nothing is decoded: a token is
    // base64url, so an encoded character cannot be part of one.
    static std::optional<QByteArray> tokenIn(const QByteArray &target);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Made {
        int status = 404;
        QByteArray body;
        QByteArray etag;
    };
    void onRequest(quint64 id);
    Made make(const QByteArray &token) const; // on a worker
    void deliver(quint64 id, const Made &made);

    const ServerConfig &m_config;
    const QSslConfiguration m_tls;
    CalendarTokens &m_tokens;
    FeedRateLimit &m_rate;
    QThreadPool &m_workers;
    StatementWatchdog &m_watchdog;
    QHash<quint64, CalendarFeedConnection *> m_connections;
    quint64 m_nextId = 0;
};
