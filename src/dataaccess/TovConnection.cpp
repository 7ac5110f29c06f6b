/*
 * Binds queries to this connection's client and service with ID as the key field, and creates view
 * queries already bound that way.
 */
#include "TovConnection.h"

#include "ovViewQuery.h"

void TovConnection::BindQuery(TovCustomQuery *query) const
{
    query->SetClient(m_client);
    query->SetServiceName(m_serviceName);
    query->SetKeyFields(QStringLiteral("ID"));
}

TovViewQuery *TovConnection::CreateViewQuery(QObject *owner) const
{
    auto *q = new TovViewQuery(owner);
    BindQuery(q);
    return q;
}
