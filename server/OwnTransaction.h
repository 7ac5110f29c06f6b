#pragma once

#include "FbConnection.h"
#include "ServerConfig.h"

// Runs fn(conn) on a short attachment of the server's own, in one transaction. An attachment kept
// open between calls makes the engine's final detach at shutdown hang, and these calls are rare.
template <class F> auto inOwnTransaction(const ServerConfig &config, F fn)
{
    FbConnection conn;
    conn.attach(config.database, config.dbUser, config.dbPassword);
    conn.begin();
    try {
        auto result = fn(conn);
        conn.commit();
        return result;
    } catch (...) {
        conn.rollback();
        throw;
    }
}
