/*
 * Answers calendar feed requests with the TLS configuration it was given. incomingConnection
 * admits a socket up to the connection bound and keys it in m_connections by a fresh id. onRequest
 * checks rate, method and path on the listener's thread, then hands the token to the worker pool,
 * where make looks it up and renders the calendar. deliver receives the result back on the
 * listener's thread by a queued call and answers it. A connection is always found again by its id,
 * never by a kept pointer, so one that finished while its calendar was being made is skipped.
 */
#include "CalendarFeedListener.h"

#include "CalendarFeedBody.h"
#include "CalendarFeedConnection.h"
#include "CalendarTokens.h"
#include "FeedRateLimit.h"
#include "ServerConfig.h"

#include <QCryptographicHash>
#include <QThreadPool>
#include <QTimer>
#include <unistd.h>

namespace
{
// If-None-Match names the tag (weakly compared, as the standard has it for this field) or "*".
bool matches(const QByteArray &ifNoneMatch, const QByteArray &etag)
{
    // A list such as `W/"ab", "cd"` is split into its tags, and the weak prefix is dropped so that
    // `W/"ab"` equals a stored `"ab"`, quotes included.
    for (QByteArray tag : ifNoneMatch.split(',')) {
        tag = tag.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == "*" || tag == etag)
            return true;
    }
    return false;
}
} // namespace

CalendarFeedListener::CalendarFeedListener(const ServerConfig &config, const QSslConfiguration &tls,
                                           CalendarTokens &tokens, FeedRateLimit &rate, QThreadPool &workers,
                                           StatementWatchdog &watchdog)
    : m_config(config), m_tls(tls), m_tokens(tokens), m_rate(rate), m_workers(workers), m_watchdog(watchdog)
{
    // The timer has this listener as its context, so a pending resume does not run once the
    // listener is gone.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of descriptors: Qt has paused accepting; try again shortly.
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
}

std::optional<QByteArray> CalendarFeedListener::tokenIn(const QByteArray &target)
{
    static const QByteArray prefix = "/calendar/", suffix = ".ics";
    const qsizetype query = target.indexOf('?'); // a client's cache-breaking query is no matter
    const QByteArray path = query < 0 ? target : target.left(query);
    if (!path.startsWith(prefix) || !path.endsWith(suffix))
        return std::nullopt;
    // The prefix ends in '/' and the suffix starts with '.', so they cannot overlap and the length
    // here is never negative: "/calendar/abc.ics?x=1" gives "abc", "/calendar/.ics" gives an empty
    // token and "/calendar/a/b.ics" one with a '/', and both of those are refused below.
    const QByteArray token = path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (token.isEmpty() || token.contains('/'))
        return std::nullopt;
    return token;
}

void CalendarFeedListener::incomingConnection(qintptr descriptor)
{
    // A newcomer past the bound is closed at its descriptor, before any connection object or
    // handshake is made for it.
    if (m_connections.size() >= m_config.icsMaxConnections) {
        ::close(int(descriptor));
        return;
    }
    // Ids only grow, so a late result for a closed connection can never reach a newer connection.
    const quint64 id = ++m_nextId;
    auto *c = new CalendarFeedConnection(descriptor, m_tls, m_config.icsTimeoutMs, this);
    connect(c, &CalendarFeedConnection::requestRead, this, [this, id] { onRequest(id); });
    // take removes the entry before the deletion, so later look-ups of this id find nothing;
    // deleteLater is used because the signal comes from the connection itself.
    connect(c, &CalendarFeedConnection::finished, this, [this, id] {
        if (CalendarFeedConnection *gone = m_connections.take(id))
            gone->deleteLater();
    });
    m_connections.insert(id, c);
    c->start();
}

void CalendarFeedListener::shutdown()
{
    close();
    // The map is emptied before the deletions, so any finished handler that runs meanwhile finds
    // nothing to take and deletes nothing twice.
    const auto connections = std::exchange(m_connections, {});
    for (CalendarFeedConnection *c : connections)
        delete c;
}

// Every token goes the same way, a wrong one as a revoked one: to a worker that looks its digest up.
void CalendarFeedListener::onRequest(quint64 id)
{
    CalendarFeedConnection *c = m_connections.value(id);
    if (!c)
        return;
    // The rate is taken first, so even a malformed request counts against its address; a non-zero
    // result is the wait, sent as Retry-After.
    if (const int wait = m_rate.take(FeedRateLimit::keyOf(c->peer())))
        return c->respond(429, {{"Retry-After", QByteArray::number(wait)}});
    const QByteArray method = c->head().method();
    if (method != "GET" && method != "HEAD")
        return c->respond(405, {{"Allow", "GET, HEAD"}});
    const auto token = tokenIn(c->head().target());
    if (!token)
        return c->respond(404);
    // Only the id and a copy of the token go to the worker; deliver runs back on the listener's
    // thread, where the connections may be touched.
    m_workers.start([this, id, token = *token] {
        const Made made = make(token);
        QMetaObject::invokeMethod(
            this, [this, id, made] { deliver(id, made); }, Qt::QueuedConnection);
    });
}

// Whatever goes wrong here is one request's 500 or 503; nothing leaves a worker as an exception.
CalendarFeedListener::Made CalendarFeedListener::make(const QByteArray &token) const
{
    std::optional<CalendarTokens::Feed> feed;
    try {
        feed = m_tokens.find(token);
    } catch (const std::exception &e) {
        qWarning("orvanta-server: calendar feed tokens cannot be read: %s", e.what());
        return {503, {}, {}};
    }
    // No feed leaves Made at its default, a 404, the same answer as a target that is no feed
    // address at all.
    if (!feed)
        return {};
    try {
        const QByteArray body = CalendarFeedBody::make(m_config, m_watchdog, *feed);
        // The tag is the first 32 hex digits of the body's SHA-256, quoted, so an unchanged
        // calendar always gets the same tag and a revalidating client gets a 304.
        const QByteArray tag = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32);
        return {200, body, '"' + tag + '"'};
    } catch (const std::exception &e) {
        qWarning("orvanta-server: calendar feed %lld of user %lld cannot be made: %s", feed->id, feed->userId,
                 e.what());
        return {500, {}, {}};
    }
}

void CalendarFeedListener::deliver(quint64 id, const Made &made)
{
    CalendarFeedConnection *c = m_connections.value(id);
    if (!c)
        return;
    // Every status other than 200 goes out bare; a 200 or 304 carries the tag and a private
    // 60-second cache lifetime.
    if (made.status != 200)
        return c->respond(made.status);
    const CalendarFeedConnection::Fields fields = {{"ETag", made.etag},
                                                   {"Cache-Control", "private, max-age=60"}};
    if (matches(c->head().field("If-None-Match"), made.etag))
        return c->respond(304, fields);
    c->respond(200, CalendarFeedConnection::Fields{{"Content-Type", "text/calendar; charset=utf-8"}} + fields,
               made.body);
}
