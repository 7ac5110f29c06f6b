#pragma once

#include <functional>
#include <memory>

#include "WireDataset.h"
#include "WireFrame.h"
#include "WireReplyReader.h"

#include <QCborMap>
#include <QDateTime>
#include <QEventLoop>
#include <QObject>
#include <QStringList>

class QSslCertificate;
class QTcpSocket;

namespace ovnet
{

class TlsChannel;

struct ResolveDelta {
    QString table;
    QStringList keyFields;
    QList<WireColumn> columns;    // columns written; key columns must be among them
    QList<QVariantList> inserted; // full rows
    QList<QVariantList> oldRows;  // modified rows as they were read (keys taken from here)
    QList<QVariantList> newRows;  // the same rows as they are now
    QList<QVariantList> deleted;  // rows as they were read
    bool isEmpty() const { return inserted.isEmpty() && newRows.isEmpty() && deleted.isEmpty(); }
};

// Client side of the wire format. Calls are synchronous: they wait in a local event loop that
// repaints but holds back user input, so a wait box can show reconnect attempts.
class WireClient : public QObject
{
    Q_OBJECT
public:
    explicit WireClient(QObject *parent = nullptr);
    ~WireClient() override;

    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setIdentity(const QString &user, const QString &password);
    void setToken(const QString &token) { m_token = token; }
    QString token() const { return m_token; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    void setMaxReconnectAttempts(int n) { m_maxAttempts = n; }
    // First contact with a server whose certificate no trusted CA signed: true trusts it (it is then
    // pinned for this run). Without it no such certificate is trusted.
    using FirstContact = std::function<bool(const QString &server, const QByteArray &fingerprint)>;
    void setFirstContact(const FirstContact &ask) { m_firstContact = ask; }
    int maxReconnectAttempts() const { return m_maxAttempts; }
    void setReconnectInterval(int ms) { m_reconnectIntervalMs = ms; }
    void setCompressionLevel(int level) { m_level = level; }
    // With a session to keep, a lost link is retried with the attempts counted down; without one a
    // failed connect ends the request at once.
    void setReconnectCountdown(bool on) { m_countdown = on; }
    // While a wait box offers its own button, waits let user input through (the box filters it).
    void setUserInputAllowed(bool on) { m_userInput = on; }
    bool userInputAllowed() const { return m_userInput; }
    // TLS unless the settings of both sides ask for plain TCP (see WireProtocol.h).
    void setPlainTcp(bool on) { m_plain = on; }
    bool plainTcp() const { return m_plain; }
    // SHA-256 of the certificate the server showed at the last handshake, e.g. the changed one
    // a person may decide to trust (ServerTrust::pin) after a refusal.
    QByteArray offeredFingerprint() const { return m_offered; }

    bool isConnected() const;
    void connectToServer();      // throws WireError
    void disconnectFromServer(); // drops the pooled connection

    QVariant callFunction(const QString &service, const QString &version, const QString &function,
                          const QVariantList &args);
    WireDataset open(const QString &sql, const QList<WireParam> &params);
    qint64 execute(const QString &sql, const QList<WireParam> &params);
    // A query read in windows (see WireProtocol.h): the cursor, the row count, the columns and the
    // first `rows` rows; with no more than `whole` rows, no cursor and every row.
    struct Window {
        qint64 cursor = 0; // 0: the rows came whole
        qint64 count = 0;
        WireDataset first;
    };
    Window openWindow(const QString &sql, const QList<WireParam> &params, int rows, int whole = 0);
    QList<QVariantList> fetchWindow(qint64 cursor, const QList<WireColumn> &columns, qint64 first, int rows);
    qint64 findInWindow(qint64 cursor, int column, const QVariant &value, bool prefix, qint64 from,
                        bool caseSensitive = false);
    void closeWindow(qint64 cursor);
    void resolve(const ResolveDelta &delta);
    // All deltas in one transaction, in their order; empty ones are left out.
    void resolve(const QList<ResolveDelta> &deltas);
    // One block of at most 8192 bytes from offset; total receives the file size.
    QByteArray fileGetBlock(const QString &path, qint64 offset, qint64 *total);
    void filePutBlock(const QString &path, qint64 offset, const QByteArray &data, bool last);
    // The names; with `changed`, when each last changed (invalid where the server does not say).
    QStringList fileList(const QString &mask, QList<QDateTime> *changed = nullptr);

    // Raw request: adds the identity, returns the reply map or throws WireError with the server's text.
    QCborMap request(QCborMap body);

    // Live updates (see WireProtocol.h): the events this client wants, sent now when the link is up
    // and first thing on every new link; empty wants none. Throws WireError.
    void subscribe(const QStringList &names);
    QStringList subscribedEvents() const { return m_liveNames; }
    bool subscriptionActive() const { return !m_liveNames.isEmpty() && m_linkSubscribed && isConnected(); }
    // For a subscribed client whose link went down while idle: one quiet try to connect and subscribe
    // again; false when the server is not back yet.
    bool renewSubscription();
    bool requestInFlight() const { return m_inFlight; }

signals:
    void reconnecting(int attemptsLeft);
    void connected();
    // The server refused the token of a session that had one (expired, revoked).
    void authenticationRefused();
    // Events the server reported, delivered from the event loop and never inside a request.
    void notified(const QStringList &names);
    // The server holds this client's subscription (again), or the link that held it is gone.
    void subscriptionChanged(bool active);

private:
    FirstContact m_firstContact;
    bool ensureConnected();
    bool tryConnectOnce();
    bool connectEncrypted(); // throws WireError when the certificate is refused
    bool handshake();
    void checkCertificate(const QList<QSslCertificate> &chain);
    [[noreturn]] void refuseCertificate();
    bool linkStillUp();
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    std::optional<QByteArray> exchange(const QByteArray &frame, QString *error, bool *nothingReceived);
    std::optional<QByteArray> receive(QString *error, bool *nothingReceived);
    QByteArray requestRaw(QCborMap body); // the reply's CBOR, not yet parsed
    // A reply in parts: takePart gets each one and says whether more follow; the last one is returned.
    QByteArray requestRaw(const QByteArray &cbor,
                          const std::function<bool(const QByteArray &)> &takePart = {});
    QCborMap replyMap(const QByteArray &cbor); // throws on a refusal
    QCborMap stamp(QCborMap body) const;
    // A statement request written straight to CBOR: the same map, without building one first.
    QByteArray statementRequest(QLatin1StringView operation, const QString &sql,
                                const QList<WireParam> &params, int rows = -1, int whole = 0) const;
    static QCborMap windowBody(QLatin1StringView operation, qint64 cursor);
    WireReplyReader::Reply readReply(const QByteArray &request, const QList<WireColumn> &columns = {});
    QString cannotConnectText() const;
    void dropSocket();
    void showToken();
    static QCborMap callBody(const QString &service, const QString &version, const QString &function,
                             const QVariantList &args);
    QEventLoop::ProcessEventsFlags waitFlags() const;
    [[noreturn]] void refuse(const QString &serverText, int engineCode = 0);
    void watchSocket();
    QByteArray takeInput(); // what the socket brought, decrypted on a TLS link
    void writeFrame(const QByteArray &frame);
    void onIdleReadyRead();
    bool drainIdle(); // takes notifications that came while idle; false when something else came
    bool takeNotification(const QByteArray &plain);
    void deliverNotes();
    void sendSubscription(); // on a fresh link, inside a request
    QByteArray subscribeRequest() const;

    enum class PeerTrust { Unchecked, Pinned, FirstContact, Changed, WrongHost, Refused };

    QTcpSocket *m_socket = nullptr;
    std::unique_ptr<TlsChannel> m_tls; // on a TLS link, from its connection on
    FrameReader m_reader;              // frames of this link, kept between requests for notifications
    QStringList m_liveNames;
    QStringList m_notes; // reported, not yet delivered
    bool m_linkSubscribed = false;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 3005;
    QString m_user;
    QString m_password;
    QString m_token;
    int m_connectTimeoutMs = 60000;
    int m_requestTimeoutMs = 30000;
    int m_maxAttempts = 21;
    int m_reconnectIntervalMs = 1000;
    int m_level = 0; // WireFrame::kAutoLevel
    bool m_countdown = false;
    bool m_userInput = false;
    bool m_inFlight = false;
    bool m_tokenShown = false; // this connection has carried the token in a request
    bool m_plain = false;
    PeerTrust m_trust = PeerTrust::Unchecked;
    QString m_trustDetail; // why a certificate was refused
    QByteArray m_offered;
};

} // namespace ovnet
