#pragma once

#include <QString>
#include <QStringList>

// Names of settings.ini, the start-up file beside the program.
namespace ovsettings
{
inline constexpr QLatin1StringView kFileName{"settings.ini"};
inline constexpr QLatin1StringView kApplication{"APPLICATION"};
inline constexpr QLatin1StringView kOnlyOneInstance{"ONLYONEINSTANCE"};
inline constexpr QLatin1StringView kLanguage{"LANGUAGE"}; // [APPLICATION] LANGUAGE=ru|en
inline constexpr QLatin1StringView kHost{"HOST"};
inline constexpr QLatin1StringView kIp{"IP"};
inline constexpr QLatin1StringView kPort{"PORT"};
inline constexpr QLatin1StringView kIdentityPassword{"IdentityPassword"};
inline constexpr QLatin1StringView kHosts{"HOSTS"};
inline constexpr QLatin1StringView kSkin{"SKIN"};
inline constexpr QLatin1StringView kSkinName{"Name"};
inline constexpr QLatin1StringView kScreen{"SCREEN"};
inline constexpr QLatin1StringView kMaximized{"MAXIMIZED"};
inline constexpr QLatin1StringView kDefaultHost{"127.0.0.1"};
inline constexpr int kDefaultPort = 3005;
inline constexpr QLatin1StringView kDefaultSkin{"iMaginary"};
inline constexpr QLatin1StringView kCertificates{"CERTIFICATES"}; // host:port = SHA-256 hex
inline constexpr QLatin1StringView kTls{"TLS"};                   // [HOST] TLS=0: plain TCP
} // namespace ovsettings

// The folder of the running program.
QString ProgramFolder();
// Where settings.ini lives: the program folder, except for the packaged program in /usr/bin, whose
// users keep theirs in ~/.config/orvanta (created when missing).
QString SettingsFolder();
// settings.ini in SettingsFolder(): the main window always reads and writes this one.
QString LocalSettingsPath(const QString &programFolder = SettingsFolder());
// The file start-up reads: the first parameter taken relative to the given (settings) folder, else
// settings.ini there. arguments[0] is the program itself.
QString StartupSettingsPath(const QString &programFolder, const QStringList &arguments);

// What start-up takes from its settings file; a missing file, section or key gives the default.
struct TStartupSettings {
    bool onlyOneInstance = false;
    QString host = ovsettings::kDefaultHost;
    int port = ovsettings::kDefaultPort;
    QString identityPassword; // the deployment default when the file has none
    bool plainTcp = false;    // [HOST] TLS=0, for a server set to plain TCP as well
};
TStartupSettings ReadStartupSettings(const QString &path);
