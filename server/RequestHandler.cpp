/*
 * Serves one client connection. handle parses a request and dispatch checks the fixed identity,
 * the token and the service version before routing to file, subscription, function, query,
 * cursor-window, execute or resolve work. Database work runs on an attachment that db() opens as
 * the session's own engine user and role, and reopens when these change. watched registers that
 * work with the statement watchdog and drops a cancelled attachment together with its cursors.
 * Replies are CBOR maps starting with ok; large query results may go out in several parts through
 * the sink.
 */
#include "RequestHandler.h"

#include "EngineAccounts.h"
#include "FbError.h"
#include "FileServiceError.h"
#include "LiveHub.h"
#include "LoginThrottle.h"
#include "net/LiveEventNames.h"
#include "net/ovCodePages.h"
#include "net/SqlPlaceholders.h"
#include "net/WireDataset.h"
#include "net/WireProtocol.h"
#include "Privileges.h"
#include "RequestDecoder.h"
#include "Resolver.h"
#include "ServerConfig.h"
#include "StatementWatchdog.h"

#include <algorithm>
#include <QCborArray>
#include <QCborStreamWriter>
#include <QCryptographicHash>
#include <QThread>

namespace key = ovnet::key;
namespace op = ovnet::op;
using ovnet::FieldType;
using ovnet::WireParam;

namespace
{
// Writes the map {ok: true, …}; body appends its own key/value pairs before the map is closed.
QByteArray okReply(const std::function<void(QCborStreamWriter &)> &body, qsizetype expected = 0)
{
    QByteArray out;
    out.reserve(expected + 256); // the stream writer grows its buffer by small steps otherwise
    QCborStreamWriter w(&out);
    w.startMap();
    w.append(key::ok);
    w.append(true);
    body(w);
    w.endMap();
    return out;
}

// Encodes any QVariant as the reply's value key, e.g. {ok: true, value: 42}.
QByteArray valueReply(const QVariant &v)
{
    return okReply([&](QCborStreamWriter &w) {
        w.append(key::value);
        QCborValue::fromVariant(v).toCbor(w);
    });
}

// Binds the client's named values to the "?" placeholders, matching names without regard to case.
QList<WireParam> orderParams(const SqlPlaceholders &ph, const QList<WireParam> &given)
{
    // A name that occurs several times in the statement gets the same value each time. Values the
    // statement does not name are ignored, and among duplicate names in the request the first
    // wins.
    QList<WireParam> out;
    out.reserve(ph.names.size());
    for (const QString &name : ph.names) {
        auto it = std::find_if(given.cbegin(), given.cend(), [&](const WireParam &p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == given.cend())
            throw FbError(QStringLiteral("No value for parameter :%1").arg(name));
        out << *it;
    }
    return out;
}

// Compares the UTF-8 bytes. Once the lengths match, every byte pair is XORed into diff, so the
// loop runs to the end wherever the first difference lies.
bool equalSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= char(x[i] ^ y[i]);
    return diff == 0;
}
} // namespace

RequestHandler::RequestHandler(const ServerConfig &config, TokenStore &tokens, StatementWatchdog &watchdog,
                               LoginThrottle &throttle)
    : m_config(config), m_tokens(tokens), m_watchdog(watchdog), m_throttle(throttle),
      m_files(config.filesRoot()), m_calendarFeeds(config)
{
}

void RequestHandler::setPeer(const QString &address, int socketDescriptor)
{
    // The address keys the login throttle and is handed to issued tokens; the descriptor goes to
    // the watchdog with each watched statement.
    m_peer = address;
    m_fd = socketDescriptor;
}

RequestHandler::~RequestHandler() = default;

void RequestHandler::setSubscriber(std::function<bool(const QString &)> acceptable, Subscribe subscribe)
{
    m_acceptable = std::move(acceptable);
    m_subscribe = std::move(subscribe);
}

// The attachment runs with the engine privileges of the request's user: attached as himself
// (OV_U<id>, EngineAccounts) with the role of desk users or of administrators.
FbConnection &RequestHandler::db()
{
    // Only requests that passed the token check have a session; without one, any database work
    // answers "not authenticated".
    if (!m_session)
        throw FbError(ovnet::kNotAuthenticated);
    const QString role = m_session->administrator ? Privileges::kAdminRole : Privileges::kDeskRole;
    const QString user = Privileges::sqlUser(m_session->userId);
    // A token of another user, or a change of the administrator flag, changes user or role and
    // forces a fresh attachment. dropAttachment closes the old cursors first.
    if (!m_db || !m_db->isAttached() || m_dbUser != user || m_dbRole != role) {
        dropAttachment();
        m_db = EngineAccounts::attachSession(m_config, m_session->userId, role);
        m_db->setClientOnly(true);
        m_db->setTextFilter(m_config.statementFilter);
        m_dbUser = user;
        m_dbRole = role;
    }
    return *m_db;
}

QByteArray RequestHandler::errorReply(const QString &message, int engineCode)
{
    QCborMap m;
    m.insert(key::ok, false);
    m.insert(key::error, message);
    // Code 0 means no engine error, so the code key is left out.
    if (engineCode != 0)
        m.insert(key::code, engineCode);
    return m.toCborValue().toCbor();
}

QByteArray RequestHandler::errorReplyFor(const std::exception &error)
{
    if (const auto *known = dynamic_cast<const ovnet::OvError *>(&error))
        return errorReply(known->message(), known->engineCode());
    return errorReply(QStringLiteral("Request failed: %1").arg(QString::fromUtf8(error.what())));
}

bool RequestHandler::identityValid(const QCborMap &request) const
{
    // Every request, login included, must carry the fixed client user name and the configured
    // identity password.
    return request.value(key::user).toString() == ovnet::kClientUser &&
           equalSecret(request.value(key::pass).toString(), m_config.identityPassword);
}

QByteArray RequestHandler::handle(const QByteArray &cbor)
{
    QCborParserError perr;
    const QCborValue v = QCborValue::fromCbor(cbor, &perr);
    // Unreadable CBOR and non-map requests are answered without touching the session.
    if (perr.error != QCborError::NoError || !v.isMap())
        return errorReply(QStringLiteral("Malformed request"));
    try {
        return dispatch(v.toMap());
    } catch (const std::exception &e) {
        // Whatever goes wrong in one request, the connection and the server carry on.
        if (m_db && m_db->inTransaction())
            m_db->rollback();
        return errorReplyFor(e);
    }
}

QByteArray RequestHandler::dispatch(const QCborMap &request)
{
    // Checks run in this order: identity, token (skipped for LOGIN), version, then service. Each
    // non-login request replaces m_session with the session its own token names.
    const QString operation = request.value(key::op).toString();
    const bool isLogin =
        operation == op::call && request.value(key::function).toString() == QLatin1String("LOGIN");
    if (!identityValid(request))
        return errorReply(ovnet::kNotAuthenticated);
    if (!isLogin) {
        m_session = m_tokens.find(request.value(key::token).toString(), m_lastToken);
        if (!m_session)
            return errorReply(ovnet::kNotAuthenticated);
        m_authenticated = true;
    }

    const QString service = request.value(key::service).toString();
    const QString version = request.value(key::version).toString();
    // An empty version is accepted as the current one.
    if (!version.isEmpty() && version != ovnet::kServiceVersion)
        return errorReply(QStringLiteral("Service %1 version %2 not available").arg(service, version));
    if (operation == op::fileGet || operation == op::filePut || operation == op::fileList) {
        if (service != ovnet::kFileService)
            return errorReply(QStringLiteral("Service %1 has no file operations").arg(service));
        return fileRequest(request, operation);
    }
    if (service != ovnet::kQueryService)
        return errorReply(QStringLiteral("Service not available: %1").arg(service));
    if (operation == op::subscribe)
        return subscribe(request);
    if (operation == op::call)
        return callFunction(request);
    // Queries and window operations run under the watchdog. exec and resolve also refresh the
    // rights version after an administrator's write. subscribe and call are not watched here; call
    // watches its database functions itself.
    if (operation == op::open)
        return watched([&] { return openStatement(request); });
    if (operation == op::windowOpen || operation == op::windowFetch || operation == op::windowFind ||
        operation == op::windowClose)
        return watched([&] { return windowRequest(request, operation); });
    if (operation == op::exec)
        return checkedWrite([&] { return executeStatement(request); });
    if (operation == op::resolve) {
        return checkedWrite([&] {
            Resolver(db()).apply(request);
            return okReply([](QCborStreamWriter &) {});
        });
    }
    return errorReply(QStringLiteral("Unknown operation: %1").arg(operation));
}

// Only administrators write the rights tables and the users' activity (the engine refuses desk
// users), so only their writes can change what other sessions may do.
QByteArray RequestHandler::checkedWrite(const std::function<QByteArray()> &work)
{
    // If the work throws, the rights version is not read.
    QByteArray reply = watched(work);
    if (m_session && m_session->administrator)
        checkRightsVersion();
    return reply;
}

// GEN_ID(…, 0) reads the generator without changing it. The value is handed to the token store
// with noteRightsVersion.
void RequestHandler::checkRightsVersion()
{
    FbConnection &conn = db();
    conn.begin(FbConnection::Access::KeptReadOnly);
    const QVariant version =
        conn.scalar(QStringLiteral("SELECT GEN_ID(OV_RIGHTS_VERSION, 0) FROM RDB$DATABASE"));
    conn.commit();
    m_tokens.noteRightsVersion(version.toLongLong());
}

QByteArray RequestHandler::callFunction(const QCborMap &request)
{
    const QString fn = request.value(key::function).toString();
    const QCborArray args = request.value(key::args).toArray();
    // A missing argument reads as an empty string. The reply value is the new token, or an empty
    // string for wrong credentials.
    if (fn == QLatin1String("LOGIN"))
        return valueReply(login(args.at(0).toString(), args.at(1).toString()));
    if (fn == QLatin1String("GetUserIDByToken") || fn == QLatin1String("GetUserNameByToken")) {
        // Looks up the token given as the argument, not the request's own token.
        const auto s = m_tokens.find(args.at(0).toString());
        if (!s)
            return errorReply(ovnet::kNotAuthenticated);
        return valueReply(fn == QLatin1String("GetUserIDByToken") ? QVariant(s->userId)
                                                                  : QVariant(s->userName));
    }
    if (fn == QLatin1String("GENERATOR"))
        return watched([&] {
            return valueReply(
                nextGeneratorValue(args.at(0).toString(), args.size() > 1 ? args.at(1).toInteger() : 1));
        });
    if (CalendarFeedFunctions::handles(fn))
        return watched([&] { return valueReply(m_calendarFeeds.call(fn, args, *m_session, db())); });
    if (fn == ovnet::kLogoutFunction) {
        // Revokes the token the request came with and forgets the session.
        m_tokens.revoke(request.value(key::token).toString());
        m_session.reset();
        return valueReply(true);
    }
    return errorReply(QStringLiteral("Unknown function: %1").arg(fn));
}

QVariant RequestHandler::login(const QString &loginName, const QString &password)
{
    // Slept in small steps, so a stopping server does not wait for a throttled login.
    for (int wait = m_throttle.delayMs(loginName, m_peer); wait > 0 && !m_watchdog.stopping(); wait -= 50)
        QThread::msleep(ulong(qMin(wait, 50)));
    // The password is converted to CP1251, hashed with MD5 and written as upper-case hex;
    // checkPassword compares that digest.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(ovutil::ToCp1251(password), QCryptographicHash::Md5).toHex().toUpper());
    const auto session = m_tokens.checkPassword(loginName, digest);
    if (!session) {
        m_throttle.failed(loginName, m_peer);
        // Wrong credentials get no token; the client's first request then fails as "Not authenticated".
        return QString();
    }
    m_throttle.succeeded(loginName, m_peer);
    m_authenticated = true;
    return m_tokens.issue(*session, m_peer);
}

QByteArray RequestHandler::watched(const std::function<QByteArray()> &work)
{
    // Opening or reusing the attachment happens before the watch, so attachment errors are never
    // reported as cancellations.
    FbConnection &conn = db();
    StatementWatchdog::Watch watch(m_watchdog, conn.db(), m_fd);
    try {
        if (watch.reason() == StatementWatchdog::Reason::Shutdown)
            throw FbError(QStringLiteral("The server is shutting down"));
        return work();
    } catch (const FbError &) {
        const auto why = watch.reason();
        // Errors that are not FbError, and FbErrors while the watchdog did not cancel, pass
        // through unchanged.
        if (why == StatementWatchdog::Reason::None)
            throw;
        // A cancelled attachment is not trusted again: the next request gets a fresh one.
        dropAttachment();
        if (why == StatementWatchdog::Reason::TimedOut)
            throw FbError(QStringLiteral("Statement cancelled: it ran longer than %1 s")
                              .arg(m_config.statementTimeoutMs / 1000.0));
        throw FbError(QStringLiteral("Statement cancelled: the server is shutting down"));
    }
}

// A step above 1 reserves a block of values and answers the last of them.
QVariant RequestHandler::nextGeneratorValue(const QString &name, qint64 step)
{
    // Any step from 1 to 100000 is accepted: from a generator at 100, a step of 10 answers 110 and
    // reserves 101..110.
    if (step < 1 || step > 100000)
        throw FbError(QStringLiteral("Generator step out of range: %1").arg(step));
    // Catalogue names have at most 31 bytes; a longer one cannot name anything.
    if (name.trimmed().toUtf8().size() > 31)
        throw FbError(QStringLiteral("Generator not defined: %1").arg(name));
    FbConnection &conn = db();
    // A generator step is no transaction's work (it is never undone): the attachment's kept read-only
    // transaction serves it, so a new identifier costs no commit and no disk flush of its own.
    conn.begin(FbConnection::Access::KeptReadOnly);
    // The name is passed as a parameter, trimmed and upper-cased, so only a generator that exists
    // in the catalogue reaches the GEN_ID text below.
    const QVariant real = conn.scalar(
        QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
        {WireParam{QStringLiteral("G"), FieldType::Text, name.trimmed().toUpper(), 0}});
    if (!real.isValid())
        throw FbError(QStringLiteral("Generator not defined: %1").arg(name));
    // The catalogue name is quoted as an identifier with inner quotes doubled, e.g. MY_GEN becomes
    // "MY_GEN".
    const QString quoted = QLatin1Char('"') +
                           real.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                           QLatin1Char('"');
    const QVariant value =
        conn.scalar(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(quoted).arg(step));
    conn.commit();
    return value;
}

// A desk sends the same few statements over and over: each text is read for placeholders once.
SqlPlaceholders RequestHandler::placeholders(const QString &sql)
{
    constexpr qsizetype kKept = 256, kLongest = 4096; // a bound on what a connection keeps
    // Texts over 4096 characters are parsed on every request and never kept.
    if (sql.size() > kLongest)
        return SqlPlaceholders::parse(sql);
    if (const auto it = m_placeholders.constFind(sql); it != m_placeholders.cend())
        return *it;
    // At 256 entries the whole cache is emptied rather than one entry evicted.
    if (m_placeholders.size() >= kKept)
        m_placeholders.clear();
    return *m_placeholders.insert(sql, SqlPlaceholders::parse(sql));
}

QByteArray RequestHandler::openStatement(const QCborMap &request)
{
    const SqlPlaceholders ph = placeholders(request.value(key::sql).toString());
    const QList<WireParam> params =
        orderParams(ph, RequestDecoder::params(request.value(key::params).toArray()));
    FbConnection &conn = db();
    // Reset before the run so the catch below knows whether the client already holds part of this
    // result.
    m_partsSent = false;
    // Queries first run in the kept read-only transaction. A text the engine refuses there is
    // marked as writing, so later runs of it go straight to a read-write transaction.
    if (!conn.isWritingQuery(ph.sql)) {
        try {
            return queryReply(conn, ph.sql, params, FbConnection::Access::KeptReadOnly);
        } catch (const FbError &e) {
            // Refused before anything was written: remember the text and run it where it may write.
            if (e.engineCode() != isc_read_only_trans || m_partsSent)
                throw;
            conn.rollback();
            conn.markWritingQuery(ph.sql);
        }
    }
    return queryReply(conn, ph.sql, params, FbConnection::Access::ReadWrite);
}

QByteArray RequestHandler::queryReply(FbConnection &conn, const QString &sql, const QList<WireParam> &params,
                                      FbConnection::Access access)
{
    conn.begin(access);
    QByteArray out;
    bool first = true;
    // Without a sink the part size is 0.
    const FbConnection::ResultLimits limits{m_config.maxResultRows, m_config.maxReplyBytes,
                                            m_sendPart ? kReplyPartBytes : 0};
    conn.query(sql, params, limits,
               [&](const QList<ovnet::WireColumn> &cols, const QByteArray &rows, bool last) {
                   // Each part is encoded as it arrives. The first carries the columns, every part
                   // but the last goes through the sink with more set, and the last is returned as
                   // the reply.
                   out = resultPart(first ? &cols : nullptr, rows, !last);
                   if (last)
                       return;
                   first = false;
                   m_partsSent = true;
                   m_sendPart(out);
               });
    conn.commit();
    return out;
}

// The rows arrive already CBOR-encoded and are copied raw into an open-ended array. The first part
// is {ok, more?, dataset: {columns, data}}; later parts are {ok, more?, data}.
QByteArray RequestHandler::resultPart(const QList<ovnet::WireColumn> *cols, const QByteArray &rows, bool more)
{
    return okReply(
        [&](QCborStreamWriter &w) {
            if (more) {
                w.append(key::more);
                w.append(true);
            }
            if (cols) {
                w.append(key::dataset);
                w.startMap();
                w.append(key::columns);
                ovnet::WireDataset::writeColumns(*cols, w);
            }
            w.append(key::data);
            w.startArray();
            w.device()->write(rows);
            w.endArray();
            if (cols)
                w.endMap();
        },
        rows.size());
}

void RequestHandler::dropAttachment()
{
    // The cursors live on the attachment, so they are closed before it is released.
    m_cursors.clear();
    m_db.reset();
}

QByteArray RequestHandler::windowRows(ServerCursor &cursor, qint64 first, qint64 count)
{
    QByteArray rows;
    const qint64 limit = m_config.maxReplyBytes;
    // Without a configured limit, a window answers at most 64 parts of 256 KiB, i.e. 16 MiB.
    const qint64 maxBytes = limit > 0 ? limit : kReplyPartBytes * 64;
    cursor.rows(first, int(std::clamp<qint64>(count, 0, ovnet::kMaxWindowRows)), maxBytes, rows);
    return rows;
}

QByteArray RequestHandler::windowRequest(const QCborMap &request, const QString &operation)
{
    // Attaching first also serves close, whose cursors belong to this attachment.
    FbConnection &conn = db();
    const qint64 id = ovnet::WireValue::integerOf(request.value(key::cursor));
    if (operation == op::windowClose) {
        m_cursors.close(id);
        return okReply([](QCborStreamWriter &) {});
    }
    const qint64 count = ovnet::WireValue::integerOf(request.value(key::rowCount));
    if (operation == op::windowOpen) {
        const SqlPlaceholders ph = placeholders(request.value(key::sql).toString());
        const QList<WireParam> params =
            orderParams(ph, RequestDecoder::params(request.value(key::params).toArray()));
        // Opening is bounded by maxCursors in the cursor registry.
        const qint64 opened = m_cursors.open(conn, ph.sql, params, m_config.maxCursors);
        ServerCursor &cursor = m_cursors.get(opened);
        // Counted but not yet run: a small result is answered whole, run once.
        if (cursor.count() <= ovnet::WireValue::integerOf(request.value(key::whole))) {
            m_cursors.close(opened);
            return openStatement(request);
        }
        const QByteArray rows = windowRows(cursor, 0, count);
        return okReply([&](QCborStreamWriter &w) {
            w.append(key::cursor);
            w.append(opened);
            w.append(key::count);
            w.append(cursor.count());
            w.append(key::dataset);
            w.startMap();
            w.append(key::columns);
            ovnet::WireDataset::writeColumns(cursor.columns(), w);
            w.append(key::data);
            w.startArray();
            w.device()->write(rows);
            w.endArray();
            w.endMap();
        });
    }
    ServerCursor &cursor = m_cursors.get(id);
    const qint64 first = ovnet::WireValue::integerOf(request.value(key::first));
    // The reply's first is the position that cursor.find reports, searching from first.
    if (operation == op::windowFind) {
        const qint64 found =
            cursor.find(int(ovnet::WireValue::integerOf(request.value(key::column))),
                        request.value(key::value).toVariant(), request.value(key::prefix).toBool(),
                        request.value(key::caseSensitive).toBool(), first);
        return okReply([found](QCborStreamWriter &w) {
            w.append(key::first);
            w.append(found);
        });
    }
    const QByteArray rows = windowRows(cursor, first, count);
    return okReply([&](QCborStreamWriter &w) {
        w.append(key::data);
        w.startArray();
        w.device()->write(rows);
        w.endArray();
    });
}

QByteArray RequestHandler::executeStatement(const QCborMap &request)
{
    const SqlPlaceholders ph = placeholders(request.value(key::sql).toString());
    const QList<WireParam> params =
        orderParams(ph, RequestDecoder::params(request.value(key::params).toArray()));
    FbConnection &conn = db();
    // Writes run in a transaction of the default access, committed right after the statement.
    conn.begin();
    const qint64 n = conn.execute(ph.sql, params);
    conn.commit();
    return okReply([n](QCborStreamWriter &w) {
        w.append(key::rowsAffected);
        w.append(n);
    });
}

QByteArray RequestHandler::subscribe(const QCborMap &request)
{
    if (!m_subscribe)
        return errorReply(QStringLiteral("Live updates are not available"));
    const QCborArray given = request.value(key::events).toArray();
    // The count is checked before any name, so an oversized list is refused as a whole.
    if (given.size() > LiveHub::kMaxNamesPerConnection)
        return errorReply(QStringLiteral("Too many events: %1").arg(given.size()));
    QStringList names;
    for (const QCborValue &v : given) {
        const QString name = v.toString();
        if (!m_acceptable(name))
            return errorReply(QStringLiteral("Unknown event: %1").arg(name.left(ovnet::live::kMaxNameBytes)));
        names << name;
    }
    if (!m_subscribe(names))
        return errorReply(
            QStringLiteral("Too many live update names on the server; the subscription was not changed"));
    return okReply([](QCborStreamWriter &) {});
}

QByteArray RequestHandler::fileRequest(const QCborMap &request, const QString &operation)
{
    const QString path = request.value(key::path).toString();
    if (operation == op::fileGet) {
        qint64 total = 0;
        // Reads one block at the given offset; total receives the file's full size, so the client
        // knows when to stop.
        const QByteArray data =
            m_files.readBlock(path, ovnet::WireValue::integerOf(request.value(key::offset)), &total);
        return okReply([&](QCborStreamWriter &w) {
            w.append(key::data);
            w.append(data);
            w.append(key::total);
            w.append(total);
        });
    }
    if (operation == op::filePut) {
        // Report files hold queries and scripts that other users run.
        if (!m_session->administrator && !m_session->designer)
            throw FileServiceError(QStringLiteral("No rights to write report files"));
        const bool last = request.value(key::final_).toBool();
        m_files.writeBlock(path, ovnet::WireValue::integerOf(request.value(key::offset)),
                           request.value(key::data).toByteArray(), last);
        // Only the final block of an upload is audited.
        if (last)
            m_tokens.audit(*m_session, QStringLiteral("file"), path, {});
        return okReply([](QCborStreamWriter &) {});
    }
    const QString mask = request.value(key::mask).toString();
    // The reply has two arrays: the matching file names, and the change times that m_files.changed
    // reports for them as ISO strings.
    const QStringList names = m_files.list(mask);
    QStringList changed; // clients that know only the names pass the key over
    for (const QDateTime &t : m_files.changed(mask, names))
        changed << t.toString(Qt::ISODate);
    return okReply([&](QCborStreamWriter &w) {
        w.append(key::files);
        QCborArray::fromStringList(names).toCborValue().toCbor(w);
        w.append(key::changed);
        QCborArray::fromStringList(changed).toCborValue().toCbor(w);
    });
}
