#pragma once

// The server's TLS identity: the certificate and key its config names, or a key and self-signed
// certificate it makes in its data directory on first start (Qt cannot make keys; OpenSSL does).

#include <optional>
#include <QSslConfiguration>
#include <QString>

struct ServerConfig;

class TlsIdentity
{
public:
    // The server side of the handshake; nullopt with *error set when no identity can be had.
    static std::optional<QSslConfiguration> load(const ServerConfig &config, QString *error);
    // An EC P-256 key (the file readable by its owner only) and a certificate for hostName,
    // localhost and 127.0.0.1, valid for twenty years.
    static bool makeSelfSigned(const QString &certPath, const QString &keyPath, const QString &hostName,
                               QString *error);
};
