#pragma once

#include "StartupCheck.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QListWidget;
class QWidget;

// What the main window lends to its settings: any member may be null and is then skipped.
struct TWindowSettingsTarget {
    QWidget *window = nullptr; // the main window: placement and maximised state
    // The skin selector: select by display name (none selected when no skin has it), current text.
    std::function<void(const QString &)> selectSkin;
    std::function<QString()> skinName;
    QListWidget *serverList = nullptr;    // the login panel's server list
    QWidget *serverListCaption = nullptr; // shown and hidden together with the list
    QStringList *hostValues = nullptr;    // the whole HOSTS lines, in list order
};

// The main window's design position: SCREEN/X and Y default to wherever the window stands, which is
// this until the user moves it.
inline constexpr int kDesignLeft = 157;
inline constexpr int kDesignTop = 63;

// Object name of the one-shot timer that maximises the window after it was shown restored.
inline constexpr QLatin1StringView kMaximizerName{"TimerMaximizer"};
inline constexpr int kMaximizerDelayMs = 100;

// Selects the item whose text equals name without regard to case; none when nothing matches.
void SelectSkinByName(QComboBox *skinSelector, const QString &name);

// Index of the last line that contains hostAndPort anywhere, -1 when none does.
int PreselectedHostLine(const QStringList &hostLines, const QString &hostAndPort);

// Applies SKIN, SCREEN and HOSTS from the file and preselects the server in use.
void LoadWindowSettings(const TWindowSettingsTarget &target,
                        const QString &settingsPath = LocalSettingsPath());
// Writes SKIN, SCREEN and HOST (the server the connection is set to now). Failures are ignored.
void SaveWindowSettings(const TWindowSettingsTarget &target, const QString &host, int port,
                        const QString &settingsPath = LocalSettingsPath());
