#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>

#include <memory>

class TdHR;
class TovSession;
class TEncoderMenu;
class TReportMenu;
class TfTabManager;
class TmHC;
class TSessionSaving;

// The door-lock encoder of this workstation as hotel_lockparams gives it; the session's encoder
// client (TdHR::LockSystem) is made from these.
struct TLockParams {
    QString host;
    quint16 port = 0;
    QString encoderNumber;
};

// What a login session does with the main window: choosing a server, logging in (token, auth log,
// the session's data module, rights, settings, welcome page, saved session) and logging out.
class TLoginSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxComputerNameLength = 256;
    static constexpr int AdminTask = 777;
    static constexpr int KeyCardsTask = 24; // the key-card commands, for a desk without administration
    // The main window's event loop ends with this when the login panel chose another language: the
    // program builds its window again in that language.
    static constexpr int LanguageChangedExitCode = 0x4c41;

    // Connects itself to the login panel, the logout signal and the window's close question.
    TLoginSession(TmHC &hc, TfTabManager &window, QObject *parent = nullptr);
    ~TLoginSession() override;

    // The workstation's name for the auth log and hotel_lockparams.
    static QString WorkstationName();

    // A server list entry, by its row; an error box for a port that is not a number.
    void ChooseServer(int row);
    // The "::login" button; true when the user is logged in afterwards.
    bool Login();
    // The "::logout" item; false when the user chose to keep working.
    bool Logout();
    // The window is about to close while a user is logged in.
    bool CloseQuery();
    // The server refused the token of the running session: back to the login panel.
    void SessionRefused();

    bool IsLoggedIn() const { return FHR != nullptr; }
    TdHR *HR() const { return FHR.get(); }
    // The logged-in user's session, handed to every form; none when nobody is logged in.
    TovSession *Session() const { return FSession.get(); }
    TSessionSaving &Sessions() { return *FSessions; }
    const TLockParams &LockParams() const { return FLockParams; }
    // Why stored encoder parameters cannot be used (empty when they can): port 1..65535, an encoder
    // number, an IPv4 address or a host name.
    static QString LockParamsProblem(const QString &host, const QVariant &port, const QVariant &encoder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectPanel();
    bool LoginKey(int key);
    bool PasswordKey(int key);
    void FocusLogin();
    bool ProveToken();
    void ShowProofError(const QString &message);
    void ShowLoginFailure(const QString &message);
    bool TrustChangedCertificate(const QString &message);
    void FocusWelcomePage();
    void LoadSessionData(const QString &loginName);
    QVariant CallByToken(const QString &function);
    void WriteLoginRow();
    void WriteLogoutTime();
    void LoadLockParams();
    void LoadSystemSettings();
    void OpenWelcomePage();
    void ShowAdminItem();
    void AbandonLogin();
    void EndSession();

    TmHC &FHC;
    TfTabManager &FWindow;
    std::unique_ptr<TdHR> FHR;
    std::unique_ptr<TovSession> FSession;
    std::unique_ptr<TSessionSaving> FSessions;
    TLockParams FLockParams;
    TEncoderMenu *FEncoderMenu;
    TReportMenu *FReportMenu;
    // Tabs of a session the server ended, restored at the same user's next login.
    struct TPendingSession {
        qint64 userId = 0;
        QDomDocument document;
    } FPendingSession;
    bool FLoggingIn = false;
    static constexpr int kRefusedRetryMs = 200;
};
