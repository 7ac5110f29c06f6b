/*
 * Sets up the connection module: a WireClient with a default endpoint, identity and timeouts whose
 * signals are forwarded, and several queries bound to a settings component that shares the same
 * transport. The setters adjust the transport. Logout tells the server, then clears the token
 * either way. The generator methods run a gen_id SELECT through the shared generator query and
 * return 0 on any failure.
 */
#include "HotelConnection.h"

#include "baseMainSettings.h"
#include "net/WireProtocol.h"
#include "ovQuery.h"

#include <QRegularExpression>

TmHC::TmHC(TovDialogs &dialogs, QObject *parent)
    : QObject(parent), m_transport(std::make_unique<ovnet::WireClient>())
{
    // A local endpoint is used until SetHost replaces it.
    m_transport->setHost(QStringLiteral("127.0.0.1"));
    m_transport->setPort(3005);
    m_transport->setIdentity(ovnet::kClientUser, ovnet::kDefaultIdentityPassword);
    m_transport->setConnectTimeout(60000);
    m_transport->setRequestTimeout(30000);
    m_transport->setMaxReconnectAttempts(kMaxReconnectAttempts);
    // Signal-to-signal connections pass the transport's events on unchanged to users of TmHC.
    connect(m_transport.get(), &ovnet::WireClient::reconnecting, this, &TmHC::reconnecting);
    connect(m_transport.get(), &ovnet::WireClient::connected, this, &TmHC::connected);
    connect(m_transport.get(), &ovnet::WireClient::authenticationRefused, this, &TmHC::sessionRefused);

    m_mainSettings = new TovMainSettings(dialogs, this);
    m_mainSettings->SetClient(m_transport.get());
    m_mainSettings->SetServiceName(ovnet::kQueryService);
    m_qTmp = new TovQuery(this);
    m_qTmp->setObjectName(QStringLiteral("qTmp"));
    m_mainSettings->BindQuery(m_qTmp);
    m_qGenerator = new TovQuery(this);
    m_qGenerator->setObjectName(QStringLiteral("qGenerator"));
    m_mainSettings->BindQuery(m_qGenerator);
    m_qRegisterLockKeys = new TovQuery(this);
    m_qRegisterLockKeys->setObjectName(QStringLiteral("qRegisterLockKeys"));
    m_mainSettings->BindQuery(m_qRegisterLockKeys);
    // Only the statement is set here; callers fill the parameters before running it.
    m_qRegisterLockKeys->SetSQLText(QStringLiteral("execute procedure hotel_registerlockkeys(:IDACCOUNT, "
                                                   ":CARDSERIAL, :IDUSERCREATE, :ROOMNAME, :IDACTION)"));
    m_qGetLockKeysByAccount = new TovQuery(this);
    m_qGetLockKeysByAccount->setObjectName(QStringLiteral("qGetLockKeysByAccount"));
    m_mainSettings->BindQuery(m_qGetLockKeysByAccount);
    m_qGetLockKeysByAccount->SetSQLText(
        QStringLiteral("select * from HOTEL_GETLOCKKEYSBYACCOUNT(:IDACCOUNT)"));
}

TmHC::~TmHC() = default;

void TmHC::SetHost(const QString &host, quint16 port)
{
    // Disconnecting first makes the next call open a link to the new host rather than reuse the
    // old one.
    m_transport->disconnectFromServer();
    m_transport->setHost(host);
    m_transport->setPort(port);
}

void TmHC::SetIdentityPassword(const QString &password)
{
    m_transport->setIdentity(ovnet::kClientUser, password);
}

void TmHC::SetToken(const QString &token)
{
    m_transport->setToken(token);
    // Only a session is worth the reconnect countdown; a login to a dead server fails at once.
    m_transport->setReconnectCountdown(!token.isEmpty());
}

bool TmHC::Logout()
{
    bool told = false;
    // Without a token there is nothing to revoke, and the method returns false.
    if (!Token().isEmpty()) {
        try {
            told =
                m_transport
                    ->callFunction(ovnet::kQueryService, ovnet::kServiceVersion, ovnet::kLogoutFunction, {})
                    .toBool();
        } catch (const std::exception &) {
        }
    }
    // The token is cleared even when the call threw, which also turns off the reconnect countdown.
    ClearToken();
    return told;
}

void TmHC::DropConnections()
{
    m_transport->disconnectFromServer();
}

void TmHC::Reconnect()
{
    m_transport->disconnectFromServer();
    try {
        // A failed connect is swallowed; the transport's own state and signals report it.
        m_transport->connectToServer();
    } catch (const std::exception &) {
    }
}

qint64 TmHC::readGenerator(const QString &sql)
{
    try {
        // Closing first makes sure a query left open by an earlier use does not block the new
        // statement text.
        m_qGenerator->Close();
        m_qGenerator->SetSQLText(sql);
        m_qGenerator->Open();
        const qint64 id = m_qGenerator->FieldByName(QStringLiteral("NEWID")).AsInteger();
        m_qGenerator->Close();
        return id;
    } catch (const std::exception &) {
        // The query is closed on failure too, so the next generator read starts fresh.
        m_qGenerator->Close();
        return 0; // callers take 0 as "no identifier"
    }
}

namespace
{
// Generator names are pasted into the statement, so only plain identifiers are let through.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}
} // namespace

qint64 TmHC::GetNewGeneratorValue(const QString &generatorName)
{
    // A name that fails the check returns 0 without running any query.
    if (!isIdentifier(generatorName))
        return 0;
    return readGenerator(QStringLiteral("SELECT gen_id(") + generatorName +
                         QStringLiteral(",  1) as NEWID FROM RDB$DATABASE"));
}

qint64 TmHC::GetFewNewGeneratorValues(const QString &generatorName, int count)
{
    if (!isIdentifier(generatorName))
        return 0;
    // Firebird's gen_id returns the value after adding count, so this gives the last value of the
    // block, while TGenId returns the first. The count is not clamped.
    return readGenerator(QStringLiteral("SELECT gen_id(") + generatorName + QStringLiteral(",  ") +
                         QString::number(count) + QStringLiteral(") as NEWID FROM RDB$DATABASE"));
}
