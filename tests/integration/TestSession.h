#pragma once

#include "HotelConnection.h"
#include "TestServer.h"
#include "WireProtocol.h"

#include <memory>

// A connection module logged in to a test server as one of the demo users (password = login).
inline std::unique_ptr<TmHC> LoggedInConnection(const TestServer &server, const QString &login)
{
    auto hc = std::make_unique<TmHC>();
    hc->SetHost(QStringLiteral("127.0.0.1"), server.port());
    hc->SetToken(hc->Transport()
                     .callFunction(ovnet::kQueryService, ovnet::kServiceVersion, QStringLiteral("LOGIN"),
                                   {login, login})
                     .toString());
    return hc;
}
