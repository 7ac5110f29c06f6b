#pragma once

// The client's side of trust on first use: the server certificates a person has trusted, kept per
// server (host:port) in settings.ini, and the questions asked about an unknown or changed one.

#include <QByteArray>
#include <QString>

namespace ovsettings
{
inline constexpr QLatin1StringView kCertificates{"CERTIFICATES"}; // host:port = SHA-256 hex
inline constexpr QLatin1StringView kTls{"TLS"};                   // [HOST] TLS=0: plain TCP
} // namespace ovsettings

// Loads the pins kept in settingsPath for the transport and asks on first contact with a server;
// a yes is kept there.
void InstallCertificateTrust(const QString &settingsPath);
void RemoveCertificateTrust();
// After a changed certificate stopped the login: warns, and trusts (and keeps) the new certificate
// only when the person explicitly chooses to.
bool AskTrustChangedCertificate(const QString &settingsPath, const QString &server,
                                const QByteArray &fingerprint);
