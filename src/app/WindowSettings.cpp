/*
 * Reads and writes the main window's share of the local settings file: skin, outer window bounds,
 * maximised flag and the login panel's server list. LoadWindowSettings selects the skin and places
 * the window through TWindowPlacement, clamped to the screen. It then schedules maximising on a
 * reusable child timer and fills the server list, preselecting the line that holds the HOST host
 * and port. SaveWindowSettings writes the frame geometry, maximised flag and the given host and
 * port, then saves the file.
 */
#include "WindowSettings.h"

#include "dataaccess/IniFile.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QWidget>

using namespace ovsettings;

void SelectSkinByName(QComboBox *skinSelector, const QString &name)
{
    // The loop stops at the first case-insensitive match. With no match the index stays -1, so the
    // selector shows no item.
    int found = -1;
    for (int i = 0; i < skinSelector->count() && found < 0; ++i)
        if (QString::compare(skinSelector->itemText(i), name, Qt::CaseInsensitive) == 0)
            found = i;
    skinSelector->setCurrentIndex(found);
}

int PreselectedHostLine(const QStringList &hostLines, const QString &hostAndPort)
{
    int selected = -1;
    // The loop does not stop early, so the last matching line wins. The test is a substring test,
    // so "srv:80" also matches a line holding "srv:8080".
    for (int i = 0; i < hostLines.size(); ++i)
        if (hostLines.at(i).contains(hostAndPort))
            selected = i;
    return selected;
}

namespace
{
// Outer bounds: the frame counts, as it does for the user who placed the window.
void applyPlacement(QWidget *window, const TIniFile &ini)
{
    const QRect frame = window->frameGeometry();
    // Each missing key falls back to the window's present frame value, so a file without SCREEN
    // keys keeps the current bounds.
    const QRect stored(ini.ReadInteger(kScreen, QStringLiteral("X"), frame.x()),
                       ini.ReadInteger(kScreen, QStringLiteral("Y"), frame.y()),
                       ini.ReadInteger(kScreen, QStringLiteral("W"), frame.width()),
                       ini.ReadInteger(kScreen, QStringLiteral("H"), frame.height()));
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the stored bounds are applied unclamped.
    if (!screen) {
        TWindowPlacement::Apply(window, stored);
        return;
    }
    TWindowPlacement::Apply(
        window, TWindowPlacement::Clamped(stored, screen->geometry().size(), screen->availableGeometry()));
}

// Maximising waits until the window has been shown with its restored bounds.
void startMaximizer(QWidget *window)
{
    // A repeated call finds the existing timer by object name and restarts it, so only one
    // maximise happens per delay.
    auto *timer = window->findChild<QTimer *>(kMaximizerName, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(window);
        timer->setObjectName(kMaximizerName);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, window, [timer, window] {
            timer->stop();
            // The maximised flag is added to the existing state bits instead of replacing them.
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        });
    }
    timer->start(kMaximizerDelayMs);
}

void fillServerList(const TWindowSettingsTarget &target, const TIniFile &ini)
{
    // Key names are what the list shows. The whole lines, in the same order, are what gets
    // searched for the server in use.
    const QStringList names = ini.ReadSection(kHosts);
    const QStringList lines = ini.ReadSectionValues(kHosts);
    if (target.hostValues)
        *target.hostValues = lines;
    if (target.serverList) {
        target.serverList->clear();
        target.serverList->addItems(names);
        target.serverList->setVisible(!names.isEmpty());
        // For example, HOST IP "srv" with port 5000 gives "srv:5000". Without HOST keys, the
        // defaults are used.
        const QString inUse = ini.ReadString(kHost, kIp, kDefaultHost) + QLatin1Char(':') +
                              QString::number(ini.ReadInteger(kHost, kPort, kDefaultPort));
        target.serverList->setCurrentRow(PreselectedHostLine(lines, inUse));
    }
    if (target.serverListCaption)
        target.serverListCaption->setVisible(!names.isEmpty());
}
} // namespace

void LoadWindowSettings(const TWindowSettingsTarget &target, const QString &settingsPath)
{
    const TIniFile ini(settingsPath);
    if (target.selectSkin)
        target.selectSkin(ini.ReadString(kSkin, kSkinName, kDefaultSkin));
    if (target.window) {
        applyPlacement(target.window, ini);
        if (ini.ReadInteger(kScreen, kMaximized, 0) == 1)
            startMaximizer(target.window);
    }
    fillServerList(target, ini);
}

void SaveWindowSettings(const TWindowSettingsTarget &target, const QString &host, int port,
                        const QString &settingsPath)
{
    TIniFile ini(settingsPath);
    if (target.skinName)
        ini.WriteString(kSkin, kSkinName, target.skinName());
    if (target.window) {
        // Frame geometry is written because loading treats the stored values as outer bounds,
        // which brings the window back to the same place.
        const QRect frame = target.window->frameGeometry();
        ini.WriteInteger(kScreen, QStringLiteral("X"), frame.x());
        ini.WriteInteger(kScreen, QStringLiteral("Y"), frame.y());
        ini.WriteInteger(kScreen, QStringLiteral("W"), frame.width());
        ini.WriteInteger(kScreen, QStringLiteral("H"), frame.height());
        ini.WriteInteger(kScreen, kMaximized, target.window->isMaximized() ? 1 : 0);
    }
    // HOST comes from the arguments rather than the list selection, so it records the server the
    // connection is set to.
    ini.WriteString(kHost, kIp, host);
    ini.WriteInteger(kHost, kPort, port);
    ini.Save(settingsPath);
}
