#include "AdminUserManage.h"
#include "baseMainSettings.h"
#include "CertificateTrust.h"
#include "ConnectionLossHandler.h"
#include "GridHooks.h"
#include "HotelConnection.h"
#include "HotelWelcome.h"
#include "LocalTimeZone.h"
#include "LoginPanel.h"
#include "LoginSession.h"
#include "MultilineImageComboBox.h"
#include "ovCommonDialogs.h"
#include "ovDbGrid.h"
#include "ovLoadLocalUserProfile.h"
#include "PasswordChangeForm.h"
#include "RefBooks.h"
#include "ReportMenu.h"
#include "SkinCollection.h"
#include "StartupCheck.h"
#include "TabManager.h"
#include "TextLoading.h"
#include "TfAppointment.h"
#include "TfGridDemo.h"
#include "TfReserves.h"
#include "TovLiveUpdates.h"
#include "uAdvancedForm.h"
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
    target.hostValues = &window.HostValues();
    return target;
}

void addSkins(TfTabManager &window)
{
    TSkinCollection skins;
    if (!QFileInfo::exists(TSkinCollection::DefaultPath()) ||
        !skins.LoadFromFile(TSkinCollection::DefaultPath()))
        return;
    for (const TSkin &skin : skins.Skins())
        if (!skin.group.isEmpty())
            window.AddSkin(skin.name, QIcon(QPixmap::fromImage(skin.preview)), skin.styleSheet,
                           skin.description);
}

// The main window's start-up and shut-down steps that belong to the program rather than the window.
void installWindowHooks(TmHC &hc)
{
    TfTabManager::Hooks().created = [&hc](TfTabManager &window) {
        window.move(kDesignLeft, kDesignTop);
        window.resize(kDesignSize);
        QObject::connect(&window, &TfTabManager::skinApplied, &window, &SwitchNativeLookOff);
        addSkins(window);
        LoadWindowSettings(settingsTarget(window));
        window.SetHostLabel(hc.Transport().host(), hc.Transport().port());
        window.WatchLiveUpdates(TovLiveUpdates::For(&hc.Transport()));
    };
    TfTabManager::Hooks().destroying = [&hc](TfTabManager &window) {
        SaveWindowSettings(settingsTarget(window), hc.Transport().host(), hc.Transport().port());
    };
}

// The demo list sits right under the welcome page's item of the main menu.
void addGridDemoMenuItem(TfTabManager &window)
{
    QMenu *menu = window.MainPopup();
    auto *item = new QAction(TextByKey(QStringLiteral("::TfGridDemo")), menu);
    menu->insertAction(menu->actions().value(1), item);
    QObject::connect(item, &QAction::triggered, &window, [&window] {
        try {
            window.RunFormByClassName(QStringLiteral("TfGridDemo"), false);
        } catch (const std::exception &error) {
            ShowMessage(QString::fromUtf8(error.what()));
        }
    });
}

void runMainWindow(TmHC &hc)
{
    installWindowHooks(hc);
    RegisterHotelWelcome();
    RegisterGridDemo();
    RegisterRefBookForms();
    RegisterAppointmentBook();
    RegisterReserves();
    RegisterAdminUserManage();
    InstallGridHooks();
    // A layout the user saved in the grid's dialog also refreshes the local profile.
    TovDBGrid::Hooks().editUserSetting = [edit = TovDBGrid::Hooks().editUserSetting](TovDBGrid &grid) {
        const bool saved = edit(grid);
        if (saved)
            SaveLocalUserProfile();
        return saved;
    };
    auto window = std::make_unique<TfTabManager>();
    addGridDemoMenuItem(*window);
    AddRefBooksMenu(*window);
    auto lossHandler = std::make_unique<TConnectionLossHandler>(hc, window.get());
    auto session = std::make_unique<TLoginSession>(hc, *window);
    QObject::connect(window.get(), &TfTabManager::changePasswordRequested, window.get(),
                     [w = window.get()] { ExecPasswordChange(w); });
    window->show();
    QApplication::exec();
    // The session refers to the window, so it goes first.
    session.reset();
    lossHandler.reset();
    window.reset();
    TfTabManager::Hooks() = {};
    TovDBGrid::Hooks() = {};
}
} // namespace

int main(int argc, char *argv[])
{
    ovnet::pinLocalTimeZone();
    QApplication app(argc, argv);
    TSingleInstanceLock instanceLock;
    auto hc = std::make_unique<TmHC>();
    if (CheckStartup(*hc, instanceLock, StartupSettingsPath(SettingsFolder(), QApplication::arguments()))) {
        TovMainSettings::SetInstance(&hc->MainSettings());
        TReportMenu::RegisterReportComponents();
        SetApplicationTitle(QStringLiteral("Orvanta"));
        InstallCertificateTrust(LocalSettingsPath());
        runMainWindow(*hc);
        RemoveCertificateTrust();
        TovMainSettings::SetInstance(nullptr);
    }
    hc.reset();
    instanceLock.Release();
    return 0;
}
