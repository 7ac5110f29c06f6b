#pragma once

#include "net/WireClient.h"

#include <memory>
#include <QObject>

class TovDialogs;
class TovMainSettings;
class TovQuery;

// The connection module: one per run. Owns the transport with the client identity and token,
// the main settings component, the shared scratch query, the generator query and the key-card
// registration statements.
class TmHC : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxReconnectAttempts = 21;

    // Messages of the data layer (record locks, failed commands) go to the dialogs.
    explicit TmHC(TovDialogs &dialogs, QObject *parent = nullptr);
    ~TmHC() override;

    ovnet::WireClient &Transport() { return *m_transport; }
    TovMainSettings &MainSettings() { return *m_mainSettings; }
    TovQuery &qTmp() { return *m_qTmp; }
    TovQuery &qGenerator() { return *m_qGenerator; }
    // Key-card registration: the statements stand ready with their parameters.
    TovQuery &qRegisterLockKeys() { return *m_qRegisterLockKeys; }
    TovQuery &qGetLockKeysByAccount() { return *m_qGetLockKeysByAccount; }

    void SetHost(const QString &host, quint16 port);
    void SetIdentityPassword(const QString &password);
    QString Token() const { return m_transport->token(); }
    void SetToken(const QString &token);
    void ClearToken() { SetToken(QString()); }
    // Revokes the token on the server (named function LOGOUT) and forgets it here. False when the
    // server could not be told; the token then simply expires there.
    bool Logout();

    // Closes the link and forgets pooled connections (logout, change of server).
    void DropConnections();
    void Reconnect(); // disconnect, then connect, ignoring errors of either

    qint64 GetNewGeneratorValue(const QString &generatorName);
    qint64 GetFewNewGeneratorValues(const QString &generatorName, int count);

signals:
    void reconnecting(int attemptsLeft);
    void connected();
    // The server no longer knows this session's token.
    void sessionRefused();

private:
    qint64 readGenerator(const QString &sql);

    std::unique_ptr<ovnet::WireClient> m_transport;
    TovMainSettings *m_mainSettings;
    TovQuery *m_qTmp;
    TovQuery *m_qGenerator;
    TovQuery *m_qRegisterLockKeys;
    TovQuery *m_qGetLockKeysByAccount;
};
