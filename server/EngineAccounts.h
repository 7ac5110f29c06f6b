#pragma once

#include <memory>
#include <QByteArray>
#include <QString>

class FbConnection;
struct ServerConfig;

// The engine accounts client sessions attach as. Every session is OV_U<id> with the role of its
// user, so the engine's grants decide what it may do. Embedded, the engine takes the name as given
// (the attachment gate keeps statements from opening attachments of their own); on a Firebird server
// each name is a real account whose password is derived from the database's accounts key, known to
// the servers only, and made with the server's own account on first use.
class EngineAccounts
{
public:
    // Reads the gate and accounts keys (073_attach_gate.sql) into the configuration.
    static void loadKeys(FbConnection &conn, ServerConfig &config);
    static QString password(const ServerConfig &config, const QString &sqlUser);
    // A client session's attachment for the user, with the role.
    static std::unique_ptr<FbConnection> attachSession(const ServerConfig &config, qint64 userId,
                                                       const QString &role);

private:
    static void createAccount(const ServerConfig &config, const QString &sqlUser);
};
