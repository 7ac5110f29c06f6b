#include "Privileges.h"

#include "FbConnection.h"
#include "FbError.h"
#include "RightsMatrix.h"

namespace
{
// Names of the database's own objects of one kind ("RELATION", "PROCEDURE", ...), from RDB$<kind>S.
QStringList names(FbConnection &conn, const QString &kind, const QString &where = {})
{
    QStringList out;
    const QString sql =
        QStringLiteral("SELECT TRIM(RDB$%1_NAME) FROM RDB$%1S WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0%2")
            .arg(kind, where);
    for (const QVariantList &r : conn.rows(sql))
        out << r.value(0).toString();
    return out;
}

QString quoted(const QString &ident)
{
    return QLatin1Char('"') + QString(ident).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// "SIUD" -> "SELECT, INSERT, UPDATE, DELETE"
QString operations(const QString &letters)
{
    QStringList out;
    for (const QChar c : letters) {
        if (c == QLatin1Char('S'))
            out << QStringLiteral("SELECT");
        else if (c == QLatin1Char('I'))
            out << QStringLiteral("INSERT");
        else if (c == QLatin1Char('U'))
            out << QStringLiteral("UPDATE");
        else if (c == QLatin1Char('D'))
            out << QStringLiteral("DELETE");
    }
    return out.join(QLatin1String(", "));
}

// What a role may do with an object: the matrix row, or everything for a site's own object that
// the matrix does not list (extra_schema).
QString lettersFor(const QString &object, const QString &role, const QString &all)
{
    const RightsMatrix::Object *o = RightsMatrix::builtIn().object(object);
    if (!o)
        return all;
    return role == Privileges::kAdminRole ? o->admin : o->desk;
}
} // namespace

bool Privileges::installed(FbConnection &conn)
{
    conn.begin();
    const QVariant n = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME IN "
                                                  "('OV_DESK', 'OV_ADMIN')"));
    conn.commit();
    return n.toInt() == 2;
}

namespace
{
void runLogged(FbConnection &conn, const QString &sql)
{
    try {
        conn.executeImmediate(sql);
    } catch (const FbError &e) {
        throw FbError(QStringLiteral("%1\n%2").arg(e.message(), sql));
    }
}
} // namespace

void Privileges::install(FbConnection &conn)
{
    conn.begin();
    try {
        runLogged(conn, QStringLiteral("CREATE ROLE ") + kDeskRole);
        runLogged(conn, QStringLiteral("CREATE ROLE ") + kAdminRole);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
    grantAll(conn, false);
}

void Privileges::regrant(FbConnection &conn)
{
    grantAll(conn, true);
}

void Privileges::grantAll(FbConnection &conn, bool revokeFirst)
{
    const auto run = [&conn](const QString &sql) { runLogged(conn, sql); };
    conn.begin();
    try {
        if (revokeFirst) {
            run(QStringLiteral("REVOKE ALL ON ALL FROM ROLE ") + kDeskRole);
            run(QStringLiteral("REVOKE ALL ON ALL FROM ROLE ") + kAdminRole);
        }
        // Only the server opens client sessions (the attachment gate), and it picks the role of each.
        run(QStringLiteral("GRANT %1 TO PUBLIC").arg(kDeskRole));
        run(QStringLiteral("GRANT %1 TO PUBLIC").arg(kAdminRole));
        grantRoutines(conn, run);
        grantRoles(conn, run);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}

// Triggers, procedures, functions and views work with their own rights, whoever calls them: they
// get what they touch, which is schema code's business, not a client's.
void Privileges::grantRoutines(FbConnection &conn, const std::function<void(const QString &)> &run)
{
    const QStringList relations = names(conn, QStringLiteral("RELATION"));
    const QStringList views =
        names(conn, QStringLiteral("RELATION"), QStringLiteral(" AND RDB$VIEW_BLR IS NOT NULL"));
    const QStringList procedures = names(conn, QStringLiteral("PROCEDURE"));
    const QStringList functions = names(conn, QStringLiteral("FUNCTION"));
    QStringList routines;
    for (const QString &p : procedures)
        routines << QStringLiteral("PROCEDURE ") + quoted(p);
    for (const QString &f : functions)
        routines << QStringLiteral("FUNCTION ") + quoted(f);
    for (const QString &t : names(conn, QStringLiteral("TRIGGER")))
        routines << QStringLiteral("TRIGGER ") + quoted(t);
    for (const QString &v : views)
        routines << QStringLiteral("VIEW ") + quoted(v);
    if (routines.isEmpty())
        return;
    const QString all = routines.join(QLatin1String(", "));
    // Tokens are the server's alone: no routine gets to read them on anyone's behalf.
    for (const QString &r : relations)
        if (r != QLatin1String("OV_TOKENS") && r != QLatin1String("OV_CALENDAR_TOKENS"))
            run(QStringLiteral("GRANT ALL ON %1 TO %2").arg(quoted(r), all));
    for (const QString &p : procedures)
        run(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2").arg(quoted(p), all));
    for (const QString &f : functions)
        run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(quoted(f), all));
    for (const QString &g : names(conn, QStringLiteral("GENERATOR")))
        run(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(quoted(g), all));
    for (const QString &e : names(conn, QStringLiteral("EXCEPTION")))
        run(QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2").arg(quoted(e), all));
}

// The two roles get what the rights matrix gives them.
void Privileges::grantRoles(FbConnection &conn, const std::function<void(const QString &)> &run)
{
    const QStringList relations = names(conn, QStringLiteral("RELATION"));
    for (const QString &role : {kDeskRole, kAdminRole}) {
        const QString grantee = QStringLiteral("ROLE ") + role;
        for (const QString &r : relations) {
            const QString ops = operations(lettersFor(r, role, QStringLiteral("SIUD")));
            if (!ops.isEmpty())
                run(QStringLiteral("GRANT %1 ON %2 TO %3").arg(ops, quoted(r), grantee));
        }
        for (const QString &p : names(conn, QStringLiteral("PROCEDURE")))
            if (lettersFor(p, role, QStringLiteral("X")).contains(QLatin1Char('X')))
                run(QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO %2").arg(quoted(p), grantee));
        for (const QString &f : names(conn, QStringLiteral("FUNCTION")))
            if (lettersFor(f, role, QStringLiteral("X")).contains(QLatin1Char('X')))
                run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(quoted(f), grantee));
        // A generator goes with the inserts into its table; the rights version is the administrators'.
        for (const QString &g : names(conn, QStringLiteral("GENERATOR"))) {
            bool allowed = true; // a site's own generator
            if (RightsMatrix::builtIn().object(g))
                allowed = lettersFor(g, role, {}).contains(QLatin1Char('I'));
            else if (g == QLatin1String("OV_RIGHTS_VERSION"))
                allowed = role == kAdminRole;
            if (allowed)
                run(QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(quoted(g), grantee));
        }
        // A trigger raising its exception for a client's statement needs the usage right too.
        for (const QString &e : names(conn, QStringLiteral("EXCEPTION")))
            run(QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO %2").arg(quoted(e), grantee));
    }
}
