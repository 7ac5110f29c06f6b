#include "baseMainSettings.h"

#include "ovViewQuery.h"

namespace
{
TovMainSettings *g_instance = nullptr;
}

TovMainSettings::TovMainSettings(QObject *parent) : QObject(parent) {}

TovMainSettings::~TovMainSettings()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TovMainSettings *TovMainSettings::Instance()
{
    return g_instance;
}

void TovMainSettings::SetInstance(TovMainSettings *settings)
{
    g_instance = settings;
}

void TovMainSettings::SetClient(ovnet::WireClient *client)
{
    m_client = client;
    m_genId.FClient = client;
}

void TovMainSettings::SetServiceName(const QString &name)
{
    m_serviceName = name;
    m_genId.FServiceName = name;
}

void TovMainSettings::BindQuery(TovCustomQuery *query) const
{
    query->SetClient(m_client);
    query->SetServiceName(m_serviceName);
    query->SetKeyFields(QStringLiteral("ID"));
}

TovViewQuery *TovMainSettings::CreateViewQuery(QObject *owner) const
{
    auto *q = new TovViewQuery(owner);
    BindQuery(q);
    return q;
}
