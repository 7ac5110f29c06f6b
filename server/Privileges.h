#pragma once

#include <QString>
#include <QStringList>

class FbConnection;

// Engine privileges of client sessions. A desk user's session is attached as the SQL user
// OV_U<id> with the role OV_DESK, an administrator's with OV_ADMIN. The roles get their grants
// from the catalogue once the schema is in place: desk users read but do not write the users and
// rights tables, nobody but the server sees OV_TOKENS and OV_USERS, and routines and triggers get
// what they touch. Nothing is granted that changes the database structure.
class Privileges
{
public:
    static inline const QString kDeskRole = QStringLiteral("OV_DESK");
    static inline const QString kAdminRole = QStringLiteral("OV_ADMIN");

    static void install(FbConnection &conn);
    static bool installed(FbConnection &conn); // the roles exist
    static QString sqlUser(qint64 userId) { return QStringLiteral("OV_U%1").arg(userId); }

    static const QStringList &rightsTables(); // read-only for desk users
    static const QStringList &serverTables(); // for the server only
};
