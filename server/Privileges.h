#pragma once

#include <functional>
#include <QString>
#include <QStringList>

class FbConnection;

// Engine privileges of client sessions. Every session is attached as the SQL user OV_U<id>
// (EngineAccounts) with the role OV_DESK, or OV_ADMIN for a user with user administration. The
// roles get exactly what the rights matrix (schema/rights.md) gives them once the schema is in
// place; triggers, procedures, functions and views get what they touch. Nothing is granted that
// changes the database structure.
class Privileges
{
public:
    static inline const QString kDeskRole = QStringLiteral("OV_DESK");
    static inline const QString kAdminRole = QStringLiteral("OV_ADMIN");

    static void install(FbConnection &conn);
    // Takes back what the roles were given and grants what the matrix gives now (after an upgrade).
    static void regrant(FbConnection &conn);
    static bool installed(FbConnection &conn); // the roles exist
    static QString sqlUser(qint64 userId) { return QStringLiteral("OV_U%1").arg(userId); }

private:
    static void grantAll(FbConnection &conn, bool revokeFirst);
    static void grantRoutines(FbConnection &conn, const std::function<void(const QString &)> &run);
    static void grantRoles(FbConnection &conn, const std::function<void(const QString &)> &run);
};
