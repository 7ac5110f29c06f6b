#pragma once

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/HotelResources.h"
#include "dataaccess/TovSession.h"
#include "net/WireProtocol.h"
#include "TestDialogs.h"
#include "TestServer.h"

#include <memory>

// The dialogs of connections a test makes without its own: everything goes to the log.
inline TovDialogs &LogOnlyDialogs()
{
    static TovLogDialogs dialogs;
    return dialogs;
}

// A connection module logged in to a test server as one of the demo users (password = login), or
// with the password given (an empty token when the server refuses it).
inline std::unique_ptr<TmHC> LoggedInConnection(const TestServer &server, const QString &login,
                                                const QString &password = {}, TovDialogs *dialogs = nullptr)
{
    auto hc = std::make_unique<TmHC>(dialogs ? *dialogs : LogOnlyDialogs());
    hc->SetHost(QStringLiteral("127.0.0.1"), server.port());
    hc->SetToken(hc->Transport()
                     .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                   {login, password.isEmpty() ? login : password})
                     .toString());
    return hc;
}

// One desk as a login makes it: the connection, the session's data module with the user's rights,
// and the session every form of the desk is built for. Its dialogs record what the user is told.
struct TTestDesk {
    TRecordingDialogs dialogs;
    std::unique_ptr<TmHC> hc;
    std::unique_ptr<TdHR> hr;
    std::unique_ptr<TovSession> session;

    TovMainSettings &settings() const { return hc->MainSettings(); }
};

inline std::unique_ptr<TTestDesk> LoggedInDesk(const TestServer &server, const QString &login,
                                               const QString &password = {})
{
    auto desk = std::make_unique<TTestDesk>();
    desk->hc = LoggedInConnection(server, login, password, &desk->dialogs);
    desk->hr = std::make_unique<TdHR>(desk->hc->MainSettings());
    desk->hr->UserLogin = login;
    desk->hr->UserID = desk->hc->Transport()
                           .callFunction(ovnet::kQueryService, ovnet::kServiceVersion,
                                         QStringLiteral("GetUserIDByToken"), {desk->hc->Token()})
                           .toLongLong();
    desk->hr->LoadAllowedHotels();
    desk->hr->LoadUserRights();
    desk->hc->MainSettings().UserID = desk->hr->UserID;
    desk->session = std::make_unique<TovSession>(desk->hc->MainSettings(), desk->dialogs, desk->hr.get());
    return desk;
}
