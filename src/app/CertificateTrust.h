#pragma once

// The client's side of trust on first use: the server certificates a person has trusted, kept per
// server (host:port) in settings.ini, and the questions asked about an unknown or changed one.

#include <QByteArray>
#include <QString>

namespace ovnet
{
class WireClient;
}

#include "dataaccess/StartupSettings.h"

// Loads the pins kept in settingsPath and has the client ask on first contact with a server; a yes
// is kept there.
void InstallCertificateTrust(ovnet::WireClient &client, const QString &settingsPath);
// After a changed certificate stopped the login: warns, and trusts (and keeps) the new certificate
// only when the person explicitly chooses to.
bool AskTrustChangedCertificate(const QString &settingsPath, const QString &server,
                                const QByteArray &fingerprint);
