/*
 * Connects client sessions to engine accounts. loadKeys reads the gate and accounts keys from
 * OV_SERVER_KEYS into the configuration, and password and attachSession depend on both. password
 * derives an account's secret as an HMAC-SHA-256 of the account name under the accounts key, so
 * every server holding the key gets the same secret without storing it. attachSession attaches as
 * the user's account and, on a server, creates that account after a first login refusal, then
 * tries once more.
 */
#include "EngineAccounts.h"

#include "FbConnection.h"
#include "FbError.h"
#include "Privileges.h"
#include "ServerConfig.h"

#include <QMessageAuthenticationCode>
#include <QMutex>

void EngineAccounts::loadKeys(FbConnection &conn, ServerConfig &config)
{
    QList<QVariantList> keys;
    conn.begin(FbConnection::Access::ReadOnly);
    try {
        keys = conn.rows(QStringLiteral("SELECT NAME, KEY_TEXT FROM OV_SERVER_KEYS"));
        conn.commit();
    } catch (const FbError &) {
        // A read that fails, for example because the table is missing, leaves no keys, so the
        // check below reports a database from an older server.
        conn.rollback();
        keys.clear();
    }
    for (const QVariantList &k : keys) {
        if (k.value(0).toString() == QLatin1String("attach"))
            config.gateKey = k.value(1).toString().toUtf8();
        else if (k.value(0).toString() == QLatin1String("accounts"))
            config.accountsKey = k.value(1).toString().toUtf8();
    }
    if (config.gateKey.isEmpty() || config.accountsKey.isEmpty())
        throw FbError(QStringLiteral("%1 was made by an older server and lacks the keys of client sessions; "
                                     "move it away and a new one is created")
                          .arg(config.database));
}

QString EngineAccounts::password(const ServerConfig &config, const QString &sqlUser)
{
    // The secret is the first 40 hex characters, 160 bits, of the MAC.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(sqlUser.toUtf8(), config.accountsKey, QCryptographicHash::Sha256)
            .toHex()
            .left(40));
}

std::unique_ptr<FbConnection> EngineAccounts::attachSession(const ServerConfig &config, qint64 userId,
                                                            const QString &role)
{
    const QString user = Privileges::sqlUser(userId);
    auto conn = std::make_unique<FbConnection>();
    if (config.isEmbedded()) {
        // Embedded, no password is passed; the gate key goes with the attachment either way.
        conn->attach(config.database, user, QString(), role, config.gateKey);
        return conn;
    }
    const QString secret = password(config, user);
    try {
        conn->attach(config.database, user, secret, role, config.gateKey);
    } catch (const FbError &e) {
        // Only a login refusal is taken to mean a missing account; any other error passes through,
        // and a second refusal throws from the retry.
        if (e.engineCode() != isc_login)
            throw;
        createAccount(config, user);
        conn->attach(config.database, user, secret, role, config.gateKey);
    }
    return conn;
}

void EngineAccounts::createAccount(const ServerConfig &config, const QString &sqlUser)
{
    // One at a time: two first sessions of a user would otherwise race on the same account.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    FbConnection admin;
    admin.attach(config.database, config.dbUser, config.dbPassword);
    admin.begin();
    try {
        // CREATE OR ALTER also resets the password of an existing account to the one derived from
        // the current key.
        admin.executeImmediate(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp")
                                   .arg(sqlUser, password(config, sqlUser)));
        admin.commit();
    } catch (...) {
        admin.rollback();
        throw;
    }
}
