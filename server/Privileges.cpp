#include "Privileges.h"

#include "FbConnection.h"
#include "FbError.h"

namespace
{
// Names of the database's own objects of one kind ("RELATION", "PROCEDURE", ...), from RDB$<kind>S.
QStringList names(FbConnection &conn, const QString &kind)
{
    QStringList out;
    const QString sql =
        QStringLiteral("SELECT TRIM(RDB$%1_NAME) FROM RDB$%1S WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
            .arg(kind);
    for (const QVariantList &r : conn.rows(sql))
        out << r.value(0).toString();
    return out;
}

QString quoted(const QString &ident)
{
    return QLatin1Char('"') + QString(ident).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString grantees(const QStringList &kinds)
{
    return kinds.join(QLatin1String(", "));
}
} // namespace

const QStringList &Privileges::rightsTables()
{
    static const QStringList t = {
        QStringLiteral("HOTEL_USERGROUPS"),        QStringLiteral("HOTEL_USERBYGROUPS"),
        QStringLiteral("HOTEL_MODULES"),           QStringLiteral("HOTEL_USERTASKS"),
        QStringLiteral("HOTEL_USERTASKFUNCTIONS"), QStringLiteral("HOTEL_USERALLOWTASKS"),
        QStringLiteral("HOTEL_USERALLOWREPORTS"),  QStringLiteral("HOTEL_USERALLOWHOTELS")};
    return t;
}

const QStringList &Privileges::serverTables()
{
    static const QStringList t = {QStringLiteral("OV_TOKENS"), QStringLiteral("OV_USERS")};
    return t;
}

bool Privileges::installed(FbConnection &conn)
{
    conn.begin();
    const QVariant n = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME IN "
                                                  "('OV_DESK', 'OV_ADMIN')"));
    conn.commit();
    return n.toInt() == 2;
}

void Privileges::install(FbConnection &conn)
{
    const auto run = [&conn](const QString &sql) {
        try {
            conn.executeImmediate(sql);
        } catch (const FbError &e) {
            throw FbError(QStringLiteral("%1\n%2").arg(e.message(), sql));
        }
    };
    conn.begin();
    try {
        run(QStringLiteral("CREATE ROLE ") + kDeskRole);
        run(QStringLiteral("CREATE ROLE ") + kAdminRole);
        conn.commit();
        conn.begin();
        // Only the server attaches (the file is its own), and it picks the role of each session.
        run(QStringLiteral("GRANT %1 TO PUBLIC").arg(kDeskRole));
        run(QStringLiteral("GRANT %1 TO PUBLIC").arg(kAdminRole));
        const QStringList relations = names(conn, QStringLiteral("RELATION"));
        const QStringList procedures = names(conn, QStringLiteral("PROCEDURE"));
        const QStringList triggers = names(conn, QStringLiteral("TRIGGER"));
        const QStringList generators = names(conn, QStringLiteral("GENERATOR"));
        const QStringList exceptions = names(conn, QStringLiteral("EXCEPTION"));
        QStringList routines;
        for (const QString &p : procedures)
            routines << QStringLiteral("PROCEDURE ") + quoted(p);
        for (const QString &t : triggers)
            routines << QStringLiteral("TRIGGER ") + quoted(t);
        const QString roles =
            grantees({QStringLiteral("ROLE ") + kDeskRole, QStringLiteral("ROLE ") + kAdminRole});
        for (const QString &r : relations) {
            if (r == QLatin1String("OV_TOKENS"))
                continue;
            if (!routines.isEmpty())
                run(QStringLiteral("GRANT ALL ON %1 TO %2").arg(quoted(r), grantees(routines)));
            if (serverTables().contains(r))
                continue;
            if (rightsTables().contains(r)) {
                run(QStringLiteral("GRANT SELECT ON %1 TO ROLE %2").arg(quoted(r), kDeskRole));
                run(QStringLiteral("GRANT ALL ON %1 TO ROLE %2").arg(quoted(r), kAdminRole));
            } else {
                run(QStringLiteral("GRANT ALL ON %1 TO %2").arg(quoted(r), roles));
            }
        }
        for (const QString &g : generators)
            run(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2")
                    .arg(quoted(g), grantees(QStringList{roles} + routines)));
        // A trigger raising its exception for a client's statement needs the usage right too.
        for (const QString &e : exceptions)
            run(QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2")
                    .arg(quoted(e), grantees(QStringList{roles} + routines)));
        for (const QString &p : procedures)
            run(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2")
                    .arg(quoted(p), grantees(QStringList{roles} + routines)));
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}
