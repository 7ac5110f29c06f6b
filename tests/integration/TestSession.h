#pragma once

#include "HotelConnection.h"
#include "TestServer.h"
#include "WireProtocol.h"

#include <memory>

// A connection module logged in to a test server as one of the demo users (password = login), or
// with the password given (an empty token when the server refuses it).
inline std::unique_ptr<TmHC> LoggedInConnection(const TestServer &server, const QString &login,
                                                const QString &password = {})
{
    auto hc = std::make_unique<TmHC>();
    hc->SetHost(QStringLiteral("127.0.0.1"), server.port());
    hc->SetToken(hc->Transport()
                     .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                   {login, password.isEmpty() ? login : password})
                     .toString());
    return hc;
}
