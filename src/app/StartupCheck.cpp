/*
 * Decides whether the client may start. A per-user lock file stops a second client of the same
 * user when the settings ask for one instance only, and the configured host and port are checked
 * and handed to the connection. CheckStartup takes the lock first, then reads the settings, then
 * applies the server. On either failure it shows a message through the sink and returns false.
 */
#include "StartupCheck.h"

#include "CertificateTrust.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/IniFile.h"
#include "net/WireProtocol.h"
#include "shell/ovCommonDialogs.h"
#include "text/InstallPaths.h"
#include "text/TextLoading.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QStandardPaths>

using namespace ovsettings;

QString TSingleInstanceLock::CurrentUserName()
{
    // USERNAME is read first; USER is used only when USERNAME is empty or unset.
    const QString name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? qEnvironmentVariable("USER") : name;
}

TSingleInstanceLock::TSingleInstanceLock(const QString &folder, const QString &userName)
{
    QString fileName = LockName(userName);
    // A slash in the user name would turn the file name into a path, so it becomes an underscore.
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    FFilePath = (folder.isEmpty() ? QDir::tempPath() : folder) + QLatin1Char('/') + fileName;
    FLock = std::make_unique<QLockFile>(FFilePath);
    FLock->setStaleLockTime(0); // a live holder keeps its lock however long it runs
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

bool TSingleInstanceLock::TryAcquire()
{
    // A lock already held is not requested again, so repeated calls keep returning true.
    if (!FHeld)
        FHeld = FLock->tryLock(0);
    return FHeld;
}

void TSingleInstanceLock::Release()
{
    if (FHeld)
        FLock->unlock();
    FHeld = false;
}

namespace
{
bool applyServer(TmHC &hc, const TStartupSettings &s)
{
    // A host or port that cannot name a server is refused before anything connects.
    if (s.host.trimmed().isEmpty() || s.port < 1 || s.port > 65535)
        return false;
    hc.SetHost(s.host, quint16(s.port));
    hc.SetIdentityPassword(s.identityPassword);
    hc.Transport().setPlainTcp(s.plainTcp);
    return true;
}
} // namespace

bool CheckStartup(TmHC &hc, TSingleInstanceLock &lock, const QString &settingsPath,
                  const TMessageSink &showMessage)
{
    const TMessageSink show = showMessage ? showMessage : TMessageSink(&ShowMessage);
    const bool acquired = lock.TryAcquire(); // taken even when the check is off, as the first owner
    const TStartupSettings settings = ReadStartupSettings(settingsPath);
    // With the one-instance setting off, a failed lock is ignored and start-up goes on.
    if (settings.onlyOneInstance && !acquired) {
        SetApplicationTitle(QStringLiteral("Orvanta."));
        show(TextByKey(QStringLiteral("alreadyrunning")));
        return false;
    }
    if (!applyServer(hc, settings)) {
        // The message ends with the refused host and port, e.g. "srv : 0".
        show(TextByKey(QStringLiteral("canntconnect")) + settings.host + QStringLiteral(" : ") +
             QString::number(settings.port));
        return false;
    }
    return true;
}
