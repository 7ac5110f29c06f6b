/*
 * Drives a user's session from the login panel to logout. Login gets a token with LOGIN and proves
 * it with a trivial query. It then loads the user, rights, encoder settings and hotel settings
 * into a new TdHR and opens the welcome page. Logout, closing the window and a token the server
 * refused all end in EndSession, which tears things down in an order that keeps TdHR alive while
 * the forms close. FLoggingIn and FPendingSession link a refused token to the login in progress
 * and to the next login of the same user.
 */
#include "LoginSession.h"

#include "CertificateTrust.h"
#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/IniFile.h"
#include "dataaccess/ovDataError.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "EncoderMenu.h"
#include "net/ServerTrust.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "ReportMenu.h"
#include "shell/GlyphLoading.h"
#include "shell/HotelWelcome.h"
#include "shell/LoginPanel.h"
#include "shell/SessionSaving.h"
#include "shell/TabManager.h"
#include "shell/TransparentMessage.h"
#include "shell/uAdvancedForm.h"
#include "StartupCheck.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace
{
constexpr int kRightsModule = 1;

QImage loadGlyphImage(const QString &group, const QString &name)
{
    QPixmap pixmap;
    LoadGlyph(group, name, pixmap);
    return pixmap.toImage();
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TLoginSession::TLoginSession(TmHC &hc, TfTabManager &window, QObject *parent)
    : QObject(parent), FHC(hc), FWindow(window), FEncoderMenu(new TEncoderMenu(window, this)),
      FReportMenu(new TReportMenu(window, this))
{
    // TSessionSaving asks for the current user when it needs one; 0 means nobody is logged in.
    FSessions = std::make_unique<TSessionSaving>(window, hc.qTmp(), [this] { return FHR ? FHR->UserID : 0; });
    ConnectPanel();
    connect(&window, &TfTabManager::logoutRequested, this, [this] { Logout(); });
    // Deferred to the next event-loop turn, so SessionRefused never runs inside the code that
    // emitted the signal.
    connect(&hc, &TmHC::sessionRefused, this,
            [this] { QTimer::singleShot(0, this, &TLoginSession::SessionRefused); });
    window.SetCloseQuery([this] { return CloseQuery(); });
}

TLoginSession::~TLoginSession()
{
    // The window must not call back into this object, or keep a session it owns, once it is gone.
    FWindow.SetCloseQuery(nullptr);
    FWindow.SetSession(nullptr);
}

QString TLoginSession::WorkstationName()
{
    // Cut to MaxComputerNameLength characters. The same name is written to the login log and
    // looked up in hotel_lockparams.
    return QSysInfo::machineHostName().left(MaxComputerNameLength);
}

// ---- login panel --------------------------------------------------------------------------------

void TLoginSession::ConnectPanel()
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    connect(panel->lbHosts, &QListWidget::itemClicked, this,
            [this, panel](QListWidgetItem *item) { ChooseServer(panel->lbHosts->row(item)); });
    connect(panel->bLogin, &QPushButton::clicked, this, [this] { Login(); });
    // findData gives -1 when the current language is not listed; qMax then picks the first entry.
    panel->cbLanguage->setCurrentIndex(qMax(0, panel->cbLanguage->findData(TextLanguage())));
    // Remembered for this workstation; nobody is logged in here, so the window is simply built again.
    connect(panel->cbLanguage, &QComboBox::activated, this, [panel] {
        const QString language = panel->cbLanguage->currentData().toString();
        // An unchanged choice returns before anything is written, so no restart happens.
        if (language == TextLanguage())
            return;
        TIniFile ini(LocalSettingsPath());
        ini.WriteString(ovsettings::kApplication, ovsettings::kLanguage, language);
        ini.Save(LocalSettingsPath());
        QCoreApplication::exit(LanguageChangedExitCode);
    });
    // Key presses reach the list itself and mouse releases reach its viewport, so both are
    // watched.
    panel->lbHosts->installEventFilter(this);
    panel->lbHosts->viewport()->installEventFilter(this);
    panel->edLogin->installEventFilter(this);
    panel->edPassword->installEventFilter(this);
}

bool TLoginSession::eventFilter(QObject *watched, QEvent *event)
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    // A click on the list moves focus to the login box but is not consumed, so the list still
    // selects the item.
    if (watched == panel->lbHosts->viewport() && event->type() == QEvent::MouseButtonRelease)
        FocusLogin();
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Enter in the list chooses the current row as a click would, and the key is consumed.
    if (watched == panel->lbHosts && isEnter(key)) {
        ChooseServer(panel->lbHosts->currentRow());
        FocusLogin();
        return true;
    }
    if (watched == panel->edLogin)
        return LoginKey(key);
    if (watched == panel->edPassword)
        return PasswordKey(key);
    return QObject::eventFilter(watched, event);
}

// Enter is consumed even with an empty login, which keeps the focus where it is; other keys pass
// through.
bool TLoginSession::LoginKey(int key)
{
    if (!isEnter(key))
        return false;
    if (!FWindow.LoginPanel()->edLogin->text().isEmpty())
        FWindow.LoginPanel()->edPassword->setFocus();
    return true;
}

bool TLoginSession::PasswordKey(int key)
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    // Enter is always consumed. It logs in only when a password is typed and the button is
    // enabled, and Login keeps the button off while it runs.
    if (isEnter(key)) {
        if (!panel->edPassword->text().isEmpty() && panel->bLogin->isEnabled())
            Login();
        return true;
    }
    // Up and Down select the password instead of moving the cursor.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        panel->edPassword->selectAll();
        return true;
    }
    return false;
}

void TLoginSession::FocusLogin()
{
    FWindow.LoginPanel()->edLogin->setFocus();
    FWindow.LoginPanel()->edLogin->selectAll();
}

void TLoginSession::ChooseServer(int row)
{
    QListWidget *list = FWindow.LoginPanel()->lbHosts;
    // Only a row inside HostValues whose item is selected counts.
    if (row < 0 || row >= FWindow.HostValues().size() || !list->item(row) || !list->item(row)->isSelected())
        return;
    // A line "Main=srv1:3050" gives host "srv1" and port text "3050".
    const QString line = FWindow.HostValues().at(row);
    const QString value = line.section(QLatin1Char('='), 1);
    const QString host = value.section(QLatin1Char(':'), 0, 0);
    const QString portText = value.section(QLatin1Char(':'), 1);
    // The old server's connection and token must not follow the user to the new one.
    FHC.DropConnections();
    FHC.ClearToken();
    FHC.Transport().setHost(host);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // The host is set in any case. A port that is not a number or is above 65535, such as "70000",
    // leaves the old port in place; the label then shows it and the error is reported.
    if (ok && port <= 0xFFFF)
        FHC.Transport().setPort(quint16(port));
    FWindow.SetHostLabel(FHC.Transport().host(), FHC.Transport().port());
    if (!ok || port > 0xFFFF)
        FWindow.ReportError(TextByKey(QStringLiteral("err_notinteger")).arg(portText));
}

// ---- login --------------------------------------------------------------------------------------

bool TLoginSession::Login()
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    // A session that is already open counts as success.
    if (FHR)
        return true;
    panel->bLogin->setEnabled(false);
    // FLoggingIn stays true until every return of this call, including the retry below, and
    // SessionRefused ignores refusals meanwhile.
    const QScopedValueRollback<bool> loggingIn(FLoggingIn, true);
    const QString loginName = panel->edLogin->text();
    QString token;
    try {
        token = FHC.Transport()
                    .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                  {loginName, panel->edPassword->text()})
                    .toString();
    } catch (const ovnet::WireError &error) {
        // After the person trusts a changed certificate, the whole login runs again with the same
        // name and password.
        if (TrustChangedCertificate(error.message()))
            return Login();
        ShowLoginFailure(error.message());
        return false;
    }
    // From here a failure would leave a token or a half-built session behind, so any
    // std::exception goes through AbandonLogin.
    try {
        FHC.SetToken(token);
        panel->edPassword->clear();
        // ProveToken has already reported the failure, cleared the token and enabled the button.
        if (!ProveToken())
            return false;
        LoadSessionData(loginName);
    } catch (const std::exception &) {
        AbandonLogin();
        return false;
    }
    FWindow.SetSessionState(true, FHR->UserName);
    FocusWelcomePage();
    return true;
}

// LOGIN itself failed: no server answered (or it refused the request). The panel stays as it was,
// with the password kept, so the user can pick another server and try again.
void TLoginSession::ShowLoginFailure(const QString &message)
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    panel->bLogin->setEnabled(true);
    // Connection failures name the server as "host : port"; any other message is turned into user
    // text.
    const bool unreachable = message.startsWith(ovnet::wiretext::cannotConnect) ||
                             message == ovnet::wiretext::timedOut ||
                             message == ovnet::wiretext::connectionLost;
    const QString server =
        FHC.Transport().host() + QStringLiteral(" : ") + QString::number(FHC.Transport().port());
    FWindow.Dialogs().Notice(unreachable ? TextByKey(QStringLiteral("serverunreachable")).arg(server)
                                         : UserErrorText(message),
                             false);
    panel->edPassword->setFocus();
}

// A changed certificate stops the login; only the person's explicit choice lets it go on.
bool TLoginSession::TrustChangedCertificate(const QString &message)
{
    if (!message.startsWith(ovnet::wiretext::certificateChanged))
        return false;
    ovnet::WireClient &transport = FHC.Transport();
    // An empty offered fingerprint makes the answer false without a question.
    if (!AskTrustChangedCertificate(LocalSettingsPath(),
                                    ovnet::ServerTrust::serverName(transport.host(), transport.port()),
                                    transport.offeredFingerprint()))
        return false;
    // Re-enabled so Login can run again; Login disables it once more at its start.
    FWindow.LoginPanel()->bLogin->setEnabled(true);
    return true;
}

void TLoginSession::FocusWelcomePage()
{
    auto *welcome = qobject_cast<TfHotelWelcome *>(FWindow.WelcomePage());
    // Focus is set only while the welcome page is the active form.
    if (welcome && FWindow.ActiveForm() == welcome)
        welcome->FocusFirstButton();
}

bool TLoginSession::ProveToken()
{
    TovQuery &q = FHC.qTmp();
    q.Close();
    // A trivial query that only shows whether the server accepts the new token.
    q.SetSQLText(QStringLiteral("select rdb$relation_id from rdb$database"));
    try {
        q.Open();
        q.Close();
        return true;
    } catch (const TovDataError &error) {
        q.Close();
        ShowProofError(error.message());
    } catch (const ovnet::WireError &error) {
        ShowProofError(error.message());
    }
    FHC.ClearToken();
    return false;
}

void TLoginSession::ShowProofError(const QString &message)
{
    TfLoginPanel *panel = FWindow.LoginPanel();
    panel->bLogin->setEnabled(true);
    panel->edPassword->setFocus();
    // kNotAuthenticated means the token was refused and has its own text; any other message is
    // translated by UserErrorText.
    if (message == ovnet::kNotAuthenticated)
        FWindow.Dialogs().Notice(TextByKey(QStringLiteral("serverauthdenial")), true);
    else
        FWindow.Dialogs().Notice(UserErrorText(message), false);
}

void TLoginSession::LoadSessionData(const QString &loginName)
{
    // The order matters. UserID is needed by WriteLoginRow, LoadLockParams sets ComputerName
    // before it is copied into MainSettings, and FSession needs FHR and those settings.
    FHR = std::make_unique<TdHR>(FHC.MainSettings(), &loadGlyphImage);
    FHR->UserLogin = loginName;
    FHR->UserID = CallByToken(QStringLiteral("GetUserIDByToken")).toLongLong();
    FHR->UserName = CallByToken(QStringLiteral("GetUserNameByToken")).toString();
    WriteLoginRow();
    FHR->LoadAllowedHotels();
    FHR->LoadUserRights();
    LoadLockParams();
    LoadSystemSettings();
    // Record locks name the user and the workstation that hold them.
    FHC.MainSettings().UserID = FHR->UserID;
    FHC.MainSettings().ComputerName = FHR->ComputerName;
    FSession = std::make_unique<TovSession>(FHC.MainSettings(), FWindow.Dialogs(), FHR.get());
    FWindow.SetSession(FSession.get());
    OpenWelcomePage();
    FWindow.LoginPanel()->cbDoNotRestoreSession->setChecked(false);
}

// Each by-token function takes the session token as its only argument.
QVariant TLoginSession::CallByToken(const QString &function)
{
    return FHC.Transport().callFunction(ovnet::kQueryService, ovnet::kServiceVersion, function,
                                        {FHC.Token()});
}

void TLoginSession::WriteLoginRow()
{
    TovQuery &q = FHC.qTmp();
    try {
        // SessionID comes from the HOTEL_AUTHLOG generator and names the row that WriteLogoutTime
        // later updates.
        FHR->SessionID = FHC.GetNewGeneratorValue(QStringLiteral("HOTEL_AUTHLOG"));
        q.Close();
        q.SQLClear();
        q.SQLAdd(QStringLiteral("insert into HOTEL_AUTHLOG (ID, IDUSER, TIMELOGIN, COMPUTERNAME) "));
        q.SQLAdd(QStringLiteral("values (:ID, :IDUSER, current_timeStamp,:COMPUTERNAME)"));
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(FHR->SessionID);
        q.ParamByName(QStringLiteral("IDUSER")).SetAsInteger(FHR->UserID);
        q.ParamByName(QStringLiteral("COMPUTERNAME")).SetAsString(WorkstationName());
        q.ExecSQL();
    } catch (const std::exception &) {
        // The log never stands in the way of working.
    }
}

// Stamps the logout time on this session's row; failures are ignored, as for the login row.
void TLoginSession::WriteLogoutTime()
{
    TovQuery &q = FHC.qTmp();
    try {
        q.Close();
        q.SetSQLText(
            QStringLiteral("Update HOTEL_AUTHLOG  set TIMELOGOUT = current_timestamp WHERE ID = :ID"));
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(FHR->SessionID);
        q.ExecSQL();
    } catch (const std::exception &) {
    }
}

// An empty result means the values are acceptable or there is no encoder; otherwise the text says
// what is wrong. The host must be an IPv4 address written exactly as Qt prints it, or a name of
// dot-separated labels. Each label holds letters, digits and inner hyphens, up to 63 characters,
// and the name needs at least one letter, so a digits-only string that is not an address fails.
QString TLoginSession::LockParamsProblem(const QString &host, const QVariant &port, const QVariant &encoder)
{
    if (host.isEmpty())
        return {}; // no encoder at this workstation
    static const QRegularExpression name(
        QStringLiteral("^(?=.*[A-Za-z])[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-"
                       "]{0,61}[A-Za-z0-9])?)*$"));
    const QHostAddress address(host);
    if (!(address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == host) &&
        !name.match(host).hasMatch())
        return TextByKey(QStringLiteral("lockbadhost")).arg(host);
    bool ok = false;
    const qlonglong p = port.toLongLong(&ok);
    // A null, non-numeric or out-of-range port, such as 0 or 70000, is refused and shown as given.
    if (port.isNull() || !ok || p < 1 || p > 65535)
        return TextByKey(QStringLiteral("lockbadport")).arg(port.isNull() ? QString() : port.toString());
    const qlonglong n = encoder.toLongLong(&ok);
    // The encoder number must be a whole number of at least 1.
    if (encoder.isNull() || !ok || n < 1)
        return TextByKey(QStringLiteral("lockbadencoder"));
    return {};
}

void TLoginSession::LoadLockParams()
{
    FHR->ComputerName = WorkstationName();
    TovQuery &q = FHC.qTmp();
    q.Close();
    q.SetSQLText(QStringLiteral(
        "select IP, PORT,EncoderNumber from hotel_lockparams WHERE WORKSTATION = :WORKSTATION"));
    q.ParamByName(QStringLiteral("WORKSTATION")).SetAsString(FHR->ComputerName);
    q.Open();
    // Cleared first, so a missing or bad workstation row leaves the encoder off instead of keeping
    // the last login's values.
    FLockParams = {};
    QString problem;
    if (!q.IsEmpty()) {
        const QString host = q.FieldByName(QStringLiteral("IP")).AsString().trimmed();
        const QVariant port = q.FieldByName(QStringLiteral("PORT")).Value();
        const QVariant encoder = q.FieldByName(QStringLiteral("EncoderNumber")).Value();
        problem = LockParamsProblem(host, port, encoder);
        if (problem.isEmpty()) {
            FLockParams.host = host;
            // The port was checked to lie in 1..65535, so the cast keeps it. The encoder number is
            // stored as decimal text, so "07" becomes "7".
            FLockParams.port = quint16(port.toInt());
            FLockParams.encoderNumber = QString::number(encoder.toLongLong());
        }
    }
    q.Close();
    // A wrong row would send key cards elsewhere or to the wrong encoder: the encoder stays off.
    if (!problem.isEmpty())
        FWindow.ReportError(TextByKey(QStringLiteral("lockparamsbad")).arg(FHR->ComputerName, problem));
    // With an empty host, CreateLockSystem leaves the client's defaults and this flag keeps the
    // encoder menu hidden.
    FHR->IsUseLockSystem = !FLockParams.host.isEmpty();
    // The time-outs come from the startup settings file, found from the settings folder and the
    // command line.
    CreateLockSystem(FLockParams.host, FLockParams.port, FLockParams.encoderNumber,
                     TIniFile(StartupSettingsPath(SettingsFolder(), QCoreApplication::arguments())), *FHR);
}

// Leaves the row open: the welcome page shows the hotel's name and logo from it, then closes it.
void TLoginSession::LoadSystemSettings()
{
    TovQuery &q = FHC.qTmp();
    q.Close();
    q.SetSQLText(QStringLiteral("SELECT NAME,IsTest,IDPAYERTYPEFORPACKAGE,IDDEFAULTHOTEL, IDDEFAULTFIRM, "
                                "IDDEFAULTWARRANTY, IDDEFAULTRATEPLAN, IDDEFAULTGUESTTYPE, IDDEFAULTAIM, "
                                "logo FROM HOTEL_SETTINGS"));
    q.Open();
    // field reads from the current row, which is the first one after Open.
    auto field = [&q](const char *name) -> TovField & { return q.FieldByName(QLatin1String(name)); };
    FHR->IDDEFAULTHOTEL = field("IDDEFAULTHOTEL").AsInteger();
    FHR->IDDEFAULTFIRM = field("IDDEFAULTFIRM").AsInteger();
    FHR->IDDEFAULTWARRANTY = field("IDDEFAULTWARRANTY").AsInteger();
    FHR->IDDEFAULTRATEPLAN = field("IDDEFAULTRATEPLAN").AsInteger();
    FHR->IDDEFAULTGUESTTYPE = field("IDDEFAULTGUESTTYPE").AsInteger();
    FHR->IDDEFAULTAIM = field("IDDEFAULTAIM").AsInteger();
    FHR->IdPayerTypePackage = field("IDPAYERTYPEFORPACKAGE").AsInteger();
    FHR->NameDataBase = field("NAME").AsString();
    // HOTEL_SETTINGS.ISTEST holds 1 for the working database and 0 for a test one.
    FHR->IsTestDatabase = field("IsTest").AsInteger() == 0;
}

void TLoginSession::OpenWelcomePage()
{
    TfHotelWelcome *welcome = TfHotelWelcome::OpenWelcomePage(FWindow);
    // The throw reaches Login's catch, which abandons the login.
    if (!welcome)
        throw TovDataError(QStringLiteral("TfHotelWelcome is not a welcome page"));
    // ShowHotel reads the row that LoadSystemSettings left open in qTmp.
    welcome->ShowHotel(FHC.qTmp());
    welcome->ShowUserInfo(FHR->UserName, FHR->UserID, FHC.Transport().host(), FHC.Transport().port(),
                          FHC.qTmp());
    // Tabs kept by SessionRefused come back only for the same user, and failures to apply them are
    // ignored. Any other login loads the saved session, and the kept tabs are dropped either way.
    if (FPendingSession.userId == FHR->UserID && !FPendingSession.document.isNull()) {
        try {
            FSessions->ApplyDocument(FPendingSession.document);
        } catch (const std::exception &) {
        }
    } else {
        FSessions->LoadSession();
    }
    FPendingSession = {};
    welcome->ApplyRoleRights();
    ShowAdminItem();
}

void TLoginSession::ShowAdminItem()
{
    // Rights of at least 1 on AdminTask show user management; the encoder menu also accepts
    // KeyCardsTask.
    if (QAction *item = FWindow.MenuItem(QStringLiteral("::admin!usersmanage")))
        item->setVisible(FHR->TaskAllowed(AdminTask, kRightsModule) >= 1);
    FEncoderMenu->SetSession(FHR.get(), FHR->TaskAllowed(AdminTask, kRightsModule) >= 1 ||
                                            FHR->TaskAllowed(KeyCardsTask, kRightsModule) >= 1);
    FReportMenu->SetSession(FSession.get());
}

// A login that fails half-way leaves nothing of itself behind.
void TLoginSession::AbandonLogin()
{
    // qTmp may still be open, for instance on the HOTEL_SETTINGS row.
    FHC.qTmp().Close();
    EndSession();
    FWindow.LoginPanel()->bLogin->setEnabled(true);
}

// ---- logout -------------------------------------------------------------------------------------

bool TLoginSession::Logout()
{
    if (!FHR)
        return false;
    // The user may decline to end the session; then nothing changes and false is returned.
    if (!FSessions->ConfirmEndSession(QStringLiteral("::logout")))
        return false;
    FWindow.SetSessionState(false);
    // Written before EndSession, which destroys the TdHR holding SessionID.
    WriteLogoutTime();
    FWindow.CloseAllTabs();
    EndSession();
    return true;
}

bool TLoginSession::CloseQuery()
{
    // With nobody logged in, the window may close at once.
    if (!FHR)
        return true;
    if (!FSessions->ConfirmEndSession())
        return false;
    // As at logout: the forms close (and save what they keep) while TdHR still exists.
    FWindow.SetSessionState(false);
    WriteLogoutTime();
    EndSession();
    return true;
}

// The server forgot this session's token (restart past its expiry, revoked). The open tabs are kept
// in memory and come back at the next login of the same user, so the end-of-session question is
// asked again at that user's logout instead of being lost.
void TLoginSession::SessionRefused()
{
    // During a login, a refused token is handled by Login's own error path.
    if (!FHR || FLoggingIn)
        return;
    // Not inside a dialog or a request's wait: the form that raised the error may still be on the stack.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(kRefusedRetryMs, this, &TLoginSession::SessionRefused);
        return;
    }
    if (!FHR)
        return;
    // The open tabs are captured before EndSession closes them.
    FPendingSession = {FHR->UserID, FSessions->BuildDocument(true)};
    FWindow.SetSessionState(false);
    // The refused token is forgotten before EndSession's FHC.Logout runs.
    FHC.ClearToken();
    EndSession();
    FWindow.Dialogs().Notice(TextByKey(QStringLiteral("sessionended")), false);
}

void TLoginSession::EndSession()
{
    // Tabs close first, while FSession and FHR still exist.
    FWindow.CloseAllTabs();
    FWindow.SetWelcomePage(nullptr);
    FWindow.SetFavoritesContainer(nullptr);
    // The menus and the window let go of the session before FSession and FHR are destroyed.
    FEncoderMenu->SetSession(nullptr, false);
    FReportMenu->SetSession(nullptr);
    FWindow.SetSession(nullptr);
    FSession.reset();
    FHR.reset();
    // Record locks stop naming this user and workstation.
    FHC.MainSettings().UserID = 0;
    FHC.MainSettings().ComputerName.clear();
    FHC.Logout(); // revoked on the server, forgotten here
    TfLoginPanel *panel = FWindow.LoginPanel();
    panel->edPassword->clear();
    panel->edPassword->setFocus();
}
