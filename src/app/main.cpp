/*
 * Starts the client. main fixes the time zone and locale, then creates the application, the
 * per-user instance lock, the dialogs and the connection, and runs the start-up check. If the
 * check passes, report components and certificate trust are installed. runMainWindow then builds
 * the window, menus, connection-loss handler and login session, runs the event loop and saves
 * window settings. When the loop ends with the language-changed code, the language is applied
 * again and a new window is built. The process returns 0 in every case.
 */
#include "admin/AdminUserManage.h"
#include "admin/PasswordChangeForm.h"
#include "CertificateTrust.h"
#include "ConnectionLossHandler.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/IniFile.h"
#include "dataaccess/TovLiveUpdates.h"
#include "grid/ovDbGrid.h"
#include "grid/TfGridDemo.h"
#include "LoginSession.h"
#include "net/LocalTimeZone.h"
#include "ovLoadLocalUserProfile.h"
#include "refbooks/RefBooks.h"
#include "ReportMenu.h"
#include "scheduling/TfAppointment.h"
#include "scheduling/TfReserves.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/MultilineImageComboBox.h"
#include "shell/ovCommonDialogs.h"
#include "shell/SkinCollection.h"
#include "shell/TabManager.h"
#include "shell/TovApplication.h"
#include "shell/TWidgetDialogs.h"
#include "shell/uAdvancedForm.h"
#include "StartupCheck.h"
#include "text/TextLoading.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>

#include <memory>

namespace
{
constexpr QSize kDesignSize{1000, 700};

TWindowSettingsTarget settingsTarget(TfTabManager &window)
{
    TWindowSettingsTarget target;
    target.window = &window;
    target.selectSkin = [&window](const QString &name) {
        if (!window.SelectSkin(name))
            window.SkinSelector()->setCurrentIndex(-1); // unknown skin: none selected, look unchanged
    };
    target.skinName = [&window] { return window.CurrentSkinName(); };
    target.serverList = window.LoginPanel()->lbHosts;
    target.serverListCaption = window.LoginPanel()->lHostsCaption;
    // The list belongs to the window, so fillServerList writes into it directly.
    target.hostValues = &window.HostValues();
    return target;
}

void addSkins(TfTabManager &window)
{
    // A missing or unreadable skin file adds no skins, and skins without a group are skipped.
    TSkinCollection skins;
    if (!QFileInfo::exists(TSkinCollection::DefaultPath()) ||
        !skins.LoadFromFile(TSkinCollection::DefaultPath()))
        return;
    for (const TSkin &skin : skins.Skins())
        if (!skin.group.isEmpty())
            window.AddSkin(skin.name, QIcon(QPixmap::fromImage(skin.preview)), skin.styleSheet,
                           skin.description);
}

// The main window's start-up steps that belong to the program rather than the window.
void prepareWindow(TfTabManager &window, TmHC &hc)
{
    // The design position and size are set before the settings are loaded, so they serve as the
    // defaults for missing SCREEN keys.
    window.move(kDesignLeft, kDesignTop);
    window.resize(kDesignSize);
    QObject::connect(&window, &TfTabManager::skinApplied, &window, &SwitchNativeLookOff);
    // The local profile records the look in use for tools that read it.
    QObject::connect(&window, &TfTabManager::skinApplied, &window, [] { SaveLocalUserProfile(); });
    addSkins(window);
    LoadWindowSettings(settingsTarget(window));
    window.SetHostLabel(hc.Transport().host(), hc.Transport().port());
    window.WatchLiveUpdates(TovLiveUpdates::For(&hc.Transport()));
}

// The demo list sits right under the welcome page's item of the main menu.
void addGridDemoMenuItem(TfTabManager &window)
{
    QMenu *menu = window.MainPopup();
    auto *item = new QAction(TextByKey(QStringLiteral("::TfGridDemo")), menu);
    // actions().value(1) is the second action, or null when there is none, in which case
    // insertAction appends the item at the end.
    menu->insertAction(menu->actions().value(1), item);
    QObject::connect(item, &QAction::triggered, &window, [&window] {
        // Errors from creating the form are shown here instead of propagating out of the slot into
        // the event loop.
        try {
            window.RunFormByClassName(QStringLiteral("TfGridDemo"), false);
        } catch (const std::exception &error) {
            window.ReportError(QString::fromUtf8(error.what()));
        }
    });
}

// The language this workstation chose on the login panel; Russian until it chose.
void applyLanguage()
{
    const TIniFile ini(LocalSettingsPath());
    SetTextLanguage(ini.ReadString(ovsettings::kApplication, ovsettings::kLanguage, QStringLiteral("ru")));
    // The text table and toolkit translation are reloaded after the language is set, so every
    // later TextByKey uses it. main calls this again before each rebuilt window.
    LoadTextTable();
    InstallToolkitTranslation();
}

int runMainWindow(TmHC &hc, TovDialogs &dialogs)
{
    RegisterHotelWelcome();
    RegisterGridDemo();
    RegisterAppointmentBook();
    RegisterReserves();
    RegisterAdminUserManage();
    // Form classes are registered before the window exists; the reference-book forms are
    // registered afterwards because they need the window.
    auto window = std::make_unique<TfTabManager>(dialogs);
    RegisterRefBookForms(*window);
    prepareWindow(*window, hc);
    addGridDemoMenuItem(*window);
    AddRefBooksMenu(*window);
    auto lossHandler = std::make_unique<TConnectionLossHandler>(hc, window.get());
    auto session = std::make_unique<TLoginSession>(hc, *window);
    QObject::connect(window.get(), &TfTabManager::changePasswordRequested, window.get(),
                     [w = window.get(), s = session.get()] {
                         // Password change is offered only while a user session exists.
                         if (s->Session())
                             ExecPasswordChange(*s->Session(), w);
                     });
    window->show();
    const int code = QApplication::exec();
    // Settings are saved before anything is torn down, while the window still has its final
    // geometry and skin.
    SaveWindowSettings(settingsTarget(*window), hc.Transport().host(), hc.Transport().port());
    // The session refers to the window, so it goes first.
    session.reset();
    // The loss handler was given the window, so it is destroyed before the window as well.
    lossHandler.reset();
    window.reset();
    return code;
}
} // namespace

int main(int argc, char *argv[])
{
    ovnet::pinLocalTimeZone();
    UseRussianTimeLocale();
    TovApplication app(argc, argv);
    TSingleInstanceLock instanceLock;
    TWidgetDialogs dialogs;
    applyLanguage();
    auto hc = std::make_unique<TmHC>(dialogs);
    // A failed check skips the window entirely; the lock is still released and 0 returned.
    if (CheckStartup(*hc, instanceLock, StartupSettingsPath(SettingsFolder(), QApplication::arguments()))) {
        TReportMenu::RegisterReportComponents();
        SetApplicationTitle(QStringLiteral("Orvanta"));
        InstallCertificateTrust(hc->Transport(), LocalSettingsPath());
        // Each pass builds a whole new window with the newly loaded texts.
        while (runMainWindow(*hc, dialogs) == TLoginSession::LanguageChangedExitCode)
            applyLanguage();
    }
    // The lock is released only after the connection is gone.
    hc.reset();
    instanceLock.Release();
    return 0;
}
