/*
 * Works out an application-data folder, builds the profile path under it and writes the current
 * look there as text. A save creates the folder first and stops at once if it cannot.
 */
#include "ovLoadLocalUserProfile.h"

#include "dataaccess/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ApplicationDataFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    // An APPDATA that is unset and one that is set but empty both fall back to Qt's writable
    // generic configuration location.
    if (!appData.isEmpty())
        return appData;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString LocalUserProfilePath(const QString &appDataFolder)
{
    return appDataFolder + QStringLiteral("/Ov/setting.ini");
}

QString LookAndFeelText(const TLookAndFeel &look)
{
    // A native style wins over kind, so a native look whose kind is lfFlat still gives the system
    // text.
    if (look.nativeStyle)
        return QStringLiteral("системный");
    switch (look.kind) {
    case TLookAndFeelKind::lfFlat:
        return QStringLiteral("плоский");
    case TLookAndFeelKind::lfStandard:
        return QStringLiteral("стандарт");
    case TLookAndFeelKind::lfUltraFlat:
        return QStringLiteral("ультра плоский");
    case TLookAndFeelKind::lfOffice11:
        return QStringLiteral("офисный");
    }
    // Reached only when kind holds a value outside the listed cases; cxStyle is then written
    // empty.
    return QString();
}

bool SaveLocalUserProfile(const TLookAndFeel &look, const QString &appDataFolder)
{
    const QString path = LocalUserProfilePath(appDataFolder);
    // mkpath also succeeds when the folder already exists, so only a failed creation stops the
    // save before the INI file is touched.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("cxStyle"), LookAndFeelText(look));
    ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("cxSkinName"), QString());
    return ini.Save(path);
}
