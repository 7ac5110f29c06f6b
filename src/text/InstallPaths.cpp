/*
 * Looks for program data beside the executable first and falls back to the install folders fixed
 * at build time.
 */
#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramDataFolder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    if (QFileInfo(beside).isDir())
        return beside;
    return QStringLiteral(ORVANTA_INSTALL_DATADIR);
}

QString ProgramDataFile(const QString &name)
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    return ProgramDataFolder() + u'/' + name;
}

bool RunsFromInstalledLocation()
{
    // Canonical paths resolve symbolic links; a missing install folder gives an empty path, so the
    // result is false.
    return QDir(QCoreApplication::applicationDirPath()).canonicalPath() ==
           QDir(QStringLiteral(ORVANTA_INSTALL_BINDIR)).canonicalPath();
}
