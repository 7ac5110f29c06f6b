/*
 * Locates the settings file and reads the start-up values from it; each value falls back to its
 * default through TIniFile's read calls.
 */
#include "StartupSettings.h"

#include "IniFile.h"
#include "net/WireProtocol.h"
#include "text/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

using namespace ovsettings;

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString SettingsFolder()
{
    // mkpath runs on every call so the folder exists before anything writes into it; its result is
    // not checked.
    if (!RunsFromInstalledLocation())
        return ProgramFolder();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/orvanta");
    QDir().mkpath(folder);
    return folder;
}

QString LocalSettingsPath(const QString &programFolder)
{
    return programFolder + QLatin1Char('/') + kFileName;
}

QString StartupSettingsPath(const QString &programFolder, const QStringList &arguments)
{
    // Plain concatenation: an absolute parameter lands inside the program folder on purpose.
    if (arguments.size() > 1)
        return programFolder + QLatin1Char('/') + arguments.at(1);
    return LocalSettingsPath(programFolder);
}

TStartupSettings ReadStartupSettings(const QString &path)
{
    const TIniFile ini(path);
    TStartupSettings s;
    // Any nonzero integer turns this on; a missing or non-numeric value reads as 0.
    s.onlyOneInstance = ini.ReadInteger(kApplication, kOnlyOneInstance, 0) != 0;
    s.host = ini.ReadString(kHost, kIp, kDefaultHost);
    s.port = ini.ReadInteger(kHost, kPort, kDefaultPort);
    s.identityPassword = ini.ReadString(kHost, kIdentityPassword, ovnet::kDefaultIdentityPassword);
    // TLS defaults to 1, so only an explicit TLS=0 gives plain TCP; a value such as "no" reads as
    // the default and keeps TLS.
    s.plainTcp = ini.ReadInteger(kHost, kTls, 1) == 0;
    return s;
}
