#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;
class TmHC;

// Names of settings.ini, the start-up file beside the program.
namespace ovsettings
{
inline constexpr QLatin1StringView kFileName{"settings.ini"};
inline constexpr QLatin1StringView kApplication{"APPLICATION"};
inline constexpr QLatin1StringView kOnlyOneInstance{"ONLYONEINSTANCE"};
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

// One running client per user: a lock file in the temporary folder named after the user.
// A lock left by a process that died is taken over.
class TSingleInstanceLock
{
public:
    static constexpr QLatin1StringView kNamePrefix{"{DEFD7C70-89E0-4742-8878-66FA36BBC73A}"};
    // USERNAME, else USER, else nothing.
    static QString CurrentUserName();
    static QString LockName(const QString &userName) { return kNamePrefix + userName; }

    explicit TSingleInstanceLock(const QString &folder = QString(),
                                 const QString &userName = CurrentUserName());
    ~TSingleInstanceLock();

    // Takes the lock without waiting; true when this object holds it (also when it already did).
    bool TryAcquire();
    bool IsHeld() const { return FHeld; }
    void Release();
    QString FilePath() const { return FFilePath; }

private:
    QString FFilePath;
    std::unique_ptr<QLockFile> FLock;
    bool FHeld = false;
};

using TMessageSink = std::function<void(const QString &)>;

inline constexpr QStringView kAlreadyRunningText = u"Приложение уже запущенo";

// Takes the single-instance lock, refuses a second instance of the same user when the settings ask
// for one instance only, and points the connection at the configured server. False: do not go on
// (the message has been shown through showMessage, the standard message box by default).
bool CheckStartup(TmHC &hc, TSingleInstanceLock &lock, const QString &settingsPath,
                  const TMessageSink &showMessage = {});
