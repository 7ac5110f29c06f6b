/*
 * Builds the settings with their metadata cache, record locks and deletion check. The two setters
 * keep the id generator's client and service name in step with the settings' own, so both must be
 * set through them.
 */
#include "baseMainSettings.h"

TovMainSettings::TovMainSettings(TovDialogs &dialogs, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_metadata(new TovMetadataCache(*this, dialogs, this)),
      m_locks(*this, dialogs), m_deletion(*this, dialogs)
{
}

TovMainSettings::~TovMainSettings() = default;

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
