#pragma once

#include "FbConnection.h"
#include "FileService.h"

#include <memory>
#include <QCborMap>

struct ServerConfig;
class TokenStore;

// Answers the requests of one client connection, in order, on its own database attachment.
class RequestHandler
{
public:
    RequestHandler(const ServerConfig &config, TokenStore &tokens);
    ~RequestHandler();

    // Takes one inflated request and returns the CBOR of the reply (not yet zipped).
    QByteArray handle(const QByteArray &cbor);
    static QByteArray errorReply(const QString &message);

private:
    QByteArray dispatch(const QCborMap &request);
    QByteArray callFunction(const QCborMap &request);
    QByteArray openStatement(const QCborMap &request);
    QByteArray executeStatement(const QCborMap &request);
    QByteArray fileRequest(const QCborMap &request, const QString &op);
    QVariant login(const QString &login, const QString &password);
    QVariant nextGeneratorValue(const QString &name);
    FbConnection &db();
    bool identityValid(const QCborMap &request) const;

    const ServerConfig &m_config;
    TokenStore &m_tokens;
    FileService m_files;
    std::unique_ptr<FbConnection> m_db;
};
