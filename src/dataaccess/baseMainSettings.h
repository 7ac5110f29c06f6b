#pragma once

#include "GenId.h"

#include <QObject>

namespace ovnet
{
class WireClient;
}
class TovCustomQuery;
class TovViewQuery;

// The program-wide settings component: which service and connection queries use, and new ids.
class TovMainSettings : public QObject
{
    Q_OBJECT
public:
    explicit TovMainSettings(QObject *parent = nullptr);
    ~TovMainSettings() override;

    static TovMainSettings *Instance();
    static void SetInstance(TovMainSettings *settings);

    ovnet::WireClient *Client() const { return m_client; }
    void SetClient(ovnet::WireClient *client);
    QString ServiceName() const { return m_serviceName; }
    void SetServiceName(const QString &name);
    TGenId &GenId() { return m_genId; }

    void BindQuery(TovCustomQuery *query) const; // service, client, key field "ID"
    TovViewQuery *CreateViewQuery(QObject *owner) const;

private:
    ovnet::WireClient *m_client = nullptr;
    QString m_serviceName = QStringLiteral("HOTEL_SERVICE");
    TGenId m_genId;
};
