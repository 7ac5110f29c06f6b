#pragma once

#include "dataaccess/StartupSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;
class TmHC;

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

// Takes the single-instance lock, refuses a second instance of the same user when the settings ask
// for one instance only, and points the connection at the configured server. False: do not go on
// (the message has been shown through showMessage, the standard message box by default).
bool CheckStartup(TmHC &hc, TSingleInstanceLock &lock, const QString &settingsPath,
                  const TMessageSink &showMessage = {});
