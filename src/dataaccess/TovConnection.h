#pragma once

#include <QString>

class QObject;
class TovCustomQuery;
class TovViewQuery;
namespace ovnet
{
class WireClient;
}

// Where statements go and who sends them: the transport, the service it names, and the user and
// workstation record locks are taken for. The settings' parts (caches, locks, the deletion check)
// need no more than this.
class TovConnection
{
public:
    ovnet::WireClient *Client() const { return m_client; }
    QString ServiceName() const { return m_serviceName; }

    void BindQuery(TovCustomQuery *query) const; // service, client, key field "ID"
    TovViewQuery *CreateViewQuery(QObject *owner) const;

    // Who this workstation is, for record locks (filled at login).
    qint64 UserID = 0;
    QString ComputerName;

protected:
    ovnet::WireClient *m_client = nullptr;
    QString m_serviceName = QStringLiteral("HOTEL_SERVICE");
};
