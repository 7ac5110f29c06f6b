/*
 * Runs the user administration's statements through the client session. The *SQL methods return
 * SELECT texts as lists of pieces, for the lists of users, roles, hotels, modules, tasks,
 * functions, lock settings, keys and the audit trail. The changing methods build a fresh query
 * through Query, take new IDs from the session's generator by table name, and return an empty
 * string on success or a text key naming the refusal. Guarded turns the refusal to take away the
 * user's own administration into OwnAdminKey. FAdminId, the session's own user, is checked first
 * wherever an administrator could lock himself out.
 */
#include "AdminRights.h"

#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/GenId.h"
#include "dataaccess/ovQuery.h"
#include "net/OvError.h"
#include "PasswordChangeForm.h"
#include "text/TextLoading.h"

#include <memory>

namespace
{
using TParams = QList<QPair<QString, QVariant>>;

QVariant Id(qint64 id)
{
    // IDs go to the query as qlonglong.
    return QVariant(qlonglong(id));
}

// An empty reference travels as NULL.
QVariant IdOrNull(qint64 id)
{
    // Zero or a negative ID gives an invalid QVariant, which Query turns into a cleared parameter.
    return id > 0 ? Id(id) : QVariant();
}

// The caller owns the query, and it is freed when the unique_ptr goes. An invalid value clears its
// parameter rather than setting it.
std::unique_ptr<TovQuery> Query(const TovSession &session, const QStringList &sql, const TParams &params)
{
    std::unique_ptr<TovQuery> q(CreateQuery(session, nullptr));
    q->SetSQL(sql);
    for (const auto &[name, value] : params) {
        TovParam &p = q->ParamByName(name);
        if (value.isValid())
            p.SetValue(value);
        else
            p.Clear();
    }
    return q;
}

QSet<qint64> Ids(const TovSession &session, const QStringList &sql, const QString &field, qint64 userId)
{
    // Only the IDUSER parameter is bound, so sql must name no other. Duplicate IDs in the rows
    // collapse in the set.
    auto q = Query(session, sql, {{QStringLiteral("IDUSER"), Id(userId)}});
    q->Open();
    QSet<qint64> ids;
    for (q->First(); !q->Eof(); q->Next())
        ids.insert(q->FieldByName(field).AsInteger());
    return ids;
}
} // namespace

TAdminRights::TAdminRights(const TovSession &session) : FSession(session), FAdminId(session.UserID()) {}

// Element 3 of the list is an empty piece.
QStringList TAdminRights::UsersSQL()
{
    // The password digest stays out: no column shows it, and the list has no business with it.
    return {QStringLiteral("SELECT"),
            QStringLiteral("u.ID, u.USERLOGIN, u.FIO, u.ISACTIVE, u.TABNUMBER, u.ADDRESS, u.PHONE, u.GENDER, "
                           "u.BIRTHDATE, u.IDDEPARTMENT,"),
            QStringLiteral("d.NAME as DEPARTNAME"),
            QString(),
            QStringLiteral("FROM"),
            QStringLiteral("hotel_users u"),
            QStringLiteral("left outer join hotel_departments d on d.id = u.iddepartment")};
}

QStringList TAdminRights::RolesSQL()
{
    // Every row starts with ISALLOWED 0, whichever roles the user holds.
    return {QStringLiteral("SELECT"), QStringLiteral("id, NAME as ROLENAME,"),
            QStringLiteral("0 as ISALLOWED"), QStringLiteral("FROM"), QStringLiteral("hotel_usergroups")};
}

QStringList TAdminRights::HotelsSQL()
{
    // Needs the IDUSER parameter. Only hotels the procedure returns for that user are listed, each
    // joined to its hotel_hotels row for the name.
    return {QStringLiteral("SELECT "),
            QStringLiteral("IDHOTEL, h.NAME as HOTELNAME,"),
            QStringLiteral("0 as ISALLOWED"),
            QStringLiteral("FROM HOTEL_GETALLOWHOTELS(:IDUSER), hotel_hotels h"),
            QString(),
            QStringLiteral("WHERE"),
            QStringLiteral("h.ID = IDHOTEL")};
}

QStringList TAdminRights::ModulesSQL()
{
    return {QStringLiteral("SELECT"), QStringLiteral("id, NAME as MODULENAME,"),
            QStringLiteral("0 as ISALLOWED"), QStringLiteral("FROM"), QStringLiteral("hotel_modules")};
}

QStringList TAdminRights::TasksSQL()
{
    return {QStringLiteral("SELECT"),
            QStringLiteral("t.id, t.TASKNAME, t.CODE, t.NAME,"),
            QStringLiteral("m.NAME as MODULENAME"),
            QStringLiteral("FROM"),
            QStringLiteral("hotel_usertasks t, hotel_modules m"),
            QStringLiteral("WHERE"),
            QStringLiteral("t.IDMODULE = m.ID")};
}

QStringList TAdminRights::TaskFunctionsSQL()
{
    return {QStringLiteral("SELECT"),
            QStringLiteral("f.ID, f.NAME, f.CODE, f.FUNCTIONNAME,"),
            QStringLiteral("t.NAME as TASKNAME, m.name as modulename"),
            QStringLiteral("FROM"),
            QStringLiteral("hotel_usertaskfunctions f"),
            QStringLiteral("left outer join hotel_usertasks t on f.IDTASK = t.ID"),
            QStringLiteral("left outer join hotel_modules m on t.idmodule = m.id")};
}

QStringList TAdminRights::RoleFunctionsSQL()
{
    // t.ID is the ID of the role-to-function row, the one DeleteRoleFunction takes. The role comes
    // in as the ID parameter.
    return {QStringLiteral("SELECT"), QStringLiteral("t.ID, f.FUNCTIONNAME"),
            QStringLiteral("FROM"),   QStringLiteral("hotel_userallowtasks t, hotel_usertaskfunctions f"),
            QStringLiteral("WHERE"),  QStringLiteral("t.IDFUNCTION = f.ID AND t.idusergroup = :ID")};
}

QStringList TAdminRights::AllFunctionsSQL()
{
    // Here every function is listed with ISALLOWED 1.
    return {QStringLiteral("SELECT"), QStringLiteral("f.id, f.FUNCTIONNAME,"),
            QStringLiteral("1 as ISALLOWED"), QStringLiteral("FROM"),
            QStringLiteral("hotel_usertaskfunctions f")};
}

QStringList TAdminRights::LockParamsSQL()
{
    return {QStringLiteral("SELECT"), QStringLiteral("ID, PORT, WORKSTATION, IP"), QStringLiteral("FROM"),
            QStringLiteral("hotel_lockparams")};
}

QStringList TAdminRights::IssuedKeysSQL()
{
    return {QStringLiteral("SELECT"),
            QStringLiteral(
                "la.ID, la.CARDSERIAL, la.ROOMNAME, a.FIO as ACCOUNTFIO, a.ACCOUNTNUMBER, u.FIO as USERFIO"),
            QStringLiteral("FROM"),
            QStringLiteral("hotel_lockallowkeys la, hotel_accounts a, hotel_users u"),
            QStringLiteral("WHERE"),
            QStringLiteral("la.IDACCOUNT = a.id AND la.IDUSERCREATE = u.ID")};
}

QStringList TAdminRights::LockLogSQL()
{
    // Element 3 is the table list of IssuedKeysSQL; swapping it reads the lock log with the same
    // columns and join.
    QStringList sql = IssuedKeysSQL();
    sql[3] = QStringLiteral("hotel_locklogs la, hotel_accounts a, hotel_users u");
    return sql;
}

namespace
{
// CASE column WHEN 'value' THEN 'text' ... END with our own texts, quotes doubled.
QString namedCase(const QString &column, const QList<QPair<const char *, const char *>> &names)
{
    // Each pair adds a WHEN clause whose THEN text comes from TextByKey, with single quotes
    // doubled. A text O'Neil goes in as 'O''Neil'. ELSE hands back the stored value unchanged, so
    // an action or object without a text still shows.
    QString out = QStringLiteral("CASE %1").arg(column);
    for (const auto &[value, key] : names)
        out += QStringLiteral(" WHEN '%1' THEN '%2'")
                   .arg(QLatin1String(value),
                        TextByKey(QLatin1String(key)).replace(QLatin1Char('\''), QLatin1String("''")));
    return out + QStringLiteral(" ELSE %1 END").arg(column);
}
} // namespace

QStringList TAdminRights::AuditSQL()
{
    const QString action = namedCase(QStringLiteral("ACTION"), {{"insert", "auditinsert"},
                                                                {"update", "auditupdate"},
                                                                {"delete", "auditdelete"},
                                                                {"login", "auditlogin"},
                                                                {"file", "auditfile"}});
    const QString object =
        namedCase(QStringLiteral("OBJECT"), {{"HOTEL_RESOURCEITEMS", "auditbookings"},
                                             {"HOTEL_USERALLOWTASKS", "auditrolefunctions"},
                                             {"HOTEL_USERBYGROUPS", "audituserroles"},
                                             {"HOTEL_USERALLOWHOTELS", "audituserhotels"},
                                             {"OV_USERS", "auditusers"},
                                             {"HOTEL_LOCKPARAMS", "auditlockparams"},
                                             {"session", "auditsession"}});
    // The newest kAuditRows entries come first by ID. Action and object are turned into display
    // texts inside the statement itself.
    return {QStringLiteral("SELECT FIRST %1 ID, CHANGED_AT, USERLOGIN,").arg(kAuditRows),
            action + QStringLiteral(" AS ACTIONTEXT,"),
            object + QStringLiteral(" AS OBJECTTEXT,"),
            QStringLiteral("OBJECTID, BEFORE_TEXT, AFTER_TEXT"),
            QStringLiteral("FROM OV_AUDIT"),
            QStringLiteral("ORDER BY ID DESC")};
}

// One statement for the whole list instead of one per row: the answer is the same.
QSet<qint64> TAdminRights::AllowedHotels(qint64 userId) const
{
    return Ids(FSession, {QStringLiteral("SELECT IDHOTEL FROM HOTEL_GETALLOWHOTELS(:IDUSER)")},
               QStringLiteral("IDHOTEL"), userId);
}

QSet<qint64> TAdminRights::UserRoles(qint64 userId) const
{
    return Ids(
        FSession,
        {QStringLiteral("SELECT g.ID as IDROLE FROM hotel_usergroups g, hotel_userbygroups u WHERE g.ID "
                        "= u.IDGROUP AND u.IDUSER = :IDUSER")},
        QStringLiteral("IDROLE"), userId);
}

void TAdminRights::Exec(const QStringList &sql, const TParams &params) const
{
    // The query lives only for this statement and is freed as soon as ExecSQL returns.
    Query(FSession, sql, params)->ExecSQL();
}

qint64 TAdminRights::NewId(const QString &table) const
{
    // The generator is chosen by the table name, so every table draws from its own sequence.
    return FSession.Settings().GenId().GetId(table);
}

qint64 TAdminRights::Count(const QString &sql, qint64 id) const
{
    // The statement must take one ID parameter and return its count in the first column.
    auto q = Query(FSession, {sql}, {{QStringLiteral("ID"), Id(id)}});
    q->Open();
    return q->Fields(0)->AsInteger();
}

QString TAdminRights::Guarded(const std::function<void()> &command)
{
    // Only an OvError whose message contains that phrase becomes OwnAdminKey. Any other OvError is
    // rethrown as it is, and other exception types pass through untouched.
    try {
        command();
    } catch (const ovnet::OvError &error) {
        if (error.message().contains(QLatin1String("cannot take away his own administration")))
            return QLatin1String(OwnAdminKey);
        throw;
    }
    return QString();
}

QString TAdminRights::SetHotelAllowed(qint64 userId, qint64 hotelId, bool allowed) const
{
    // The administrator's own hotels are refused before any statement runs.
    if (userId == FAdminId)
        return QLatin1String(OwnHotelKey);
    // Allowing inserts a new row under a fresh ID; forbidding deletes every row for that user and
    // hotel.
    if (allowed)
        Exec({QStringLiteral("INSERT INTO hotel_userallowhotels (ID, IDUSER, IDHOTEL) VALUES (:ID, :IDUSER, "
                             ":IDHOTEL)")},
             {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_userallowhotels")))},
              {QStringLiteral("IDUSER"), Id(userId)},
              {QStringLiteral("IDHOTEL"), Id(hotelId)}});
    else
        Exec({QStringLiteral(
                 "DELETE FROM hotel_userallowhotels WHERE IDUSER = :IDUSER AND IDHOTEL = :IDHOTEL")},
             {{QStringLiteral("IDUSER"), Id(userId)}, {QStringLiteral("IDHOTEL"), Id(hotelId)}});
    return QString();
}

QString TAdminRights::SetRoleMember(qint64 userId, qint64 roleId, bool member) const
{
    // Adding a membership cannot take a right away, so it runs unguarded. Only removal may meet
    // the refusal about one's own administration.
    if (member) {
        Exec({QStringLiteral("INSERT INTO hotel_userbygroups (ID, IDUSER, IDGROUP) VALUES (:ID, :IDUSER, "
                             ":IDGROUP)")},
             {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_userbygroups")))},
              {QStringLiteral("IDUSER"), Id(userId)},
              {QStringLiteral("IDGROUP"), Id(roleId)}});
        return QString();
    }
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_userbygroups WHERE IDUSER = :IDUSER AND IDGROUP = :IDGROUP")},
             {{QStringLiteral("IDUSER"), Id(userId)}, {QStringLiteral("IDGROUP"), Id(roleId)}});
    });
}

void TAdminRights::AddRole(const QString &name) const
{
    Exec({QStringLiteral("INSERT INTO hotel_usergroups (ID, NAME) VALUES (:ID, :NAME)")},
         {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_usergroups")))},
          {QStringLiteral("NAME"), name}});
}

QString TAdminRights::DeleteRole(qint64 roleId) const
{
    // Deleting a role may strip the administrator's own rights, so the refusal is caught here as
    // well.
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_usergroups WHERE ID = :IDROLE")},
             {{QStringLiteral("IDROLE"), Id(roleId)}});
    });
}

void TAdminRights::AddFunctionToRole(qint64 roleId, qint64 functionId) const
{
    // A role holds a function once (the database refuses a second row): adding it again does nothing.
    auto given =
        Query(FSession,
              {QStringLiteral("SELECT COUNT(*) AS N FROM hotel_userallowtasks WHERE IDUSERGROUP = "
                              ":IDUSERGROUP AND IDFUNCTION = :IDFUNCTION")},
              {{QStringLiteral("IDUSERGROUP"), Id(roleId)}, {QStringLiteral("IDFUNCTION"), Id(functionId)}});
    given->Open();
    // With a count above zero the role already holds the function, and no row is added.
    if (given->FieldByName(QStringLiteral("N")).AsInteger() > 0)
        return;
    Exec({QStringLiteral("INSERT INTO hotel_userallowtasks (ID, IDUSERGROUP, IDFUNCTION) VALUES (:ID, "
                         ":IDUSERGROUP, :IDFUNCTION)")},
         {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_userallowtasks")))},
          {QStringLiteral("IDUSERGROUP"), Id(roleId)},
          {QStringLiteral("IDFUNCTION"), Id(functionId)}});
}

QString TAdminRights::DeleteRoleFunction(qint64 allowId) const
{
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_userallowtasks WHERE ID = :ID")},
             {{QStringLiteral("ID"), Id(allowId)}});
    });
}

QString TAdminRights::AddTask(qint64 moduleId, const QString &moduleName, const QString &name,
                              qint64 code) const
{
    // The checks run in this order, and the first failure's text key is returned before anything
    // is written. Code 0 counts as missing, while a negative code passes.
    if (moduleId <= 0)
        return QStringLiteral("entermodulename");
    if (name.isEmpty())
        return QStringLiteral("entertaskname");
    if (code == 0)
        return QStringLiteral("entercodetask");
    // TASKNAME joins the two names with a period and space: module Rooms and task Cleaning give
    // Rooms. Cleaning.
    Exec({QStringLiteral(
             "INSERT INTO hotel_usertasks (ID, TASKNAME, IDMODULE, CODE, NAME) VALUES (:ID, :TASKNAME, "
             ":IDMODULE, :CODE, :NAME)")},
         {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_usertasks")))},
          {QStringLiteral("TASKNAME"), moduleName + QStringLiteral(". ") + name},
          {QStringLiteral("IDMODULE"), Id(moduleId)},
          {QStringLiteral("CODE"), Id(code)},
          {QStringLiteral("NAME"), name}});
    return QString();
}

QString TAdminRights::DeleteTask(qint64 taskId) const
{
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_usertasks WHERE ID = :ID")},
             {{QStringLiteral("ID"), Id(taskId)}});
    });
}

QString TAdminRights::AddTaskFunction(qint64 taskId, const QString &taskName, const QString &name,
                                      qint64 code) const
{
    // Same order of checks as AddTask. FUNCTIONNAME is built the same way from the task's name and
    // the function's name.
    if (taskId <= 0)
        return QStringLiteral("entertaskname");
    if (name.isEmpty())
        return QStringLiteral("enternamefunc");
    if (code == 0)
        return QStringLiteral("entercodefunc");
    Exec({QStringLiteral(
             "INSERT INTO hotel_usertaskfunctions (ID, IDTASK, CODE, NAME, FUNCTIONNAME) VALUES (:ID, "
             ":IDTASK, :CODE, :NAME, :FUNCTIONNAME)")},
         {{QStringLiteral("ID"), Id(NewId(QStringLiteral("hotel_usertaskfunctions")))},
          {QStringLiteral("IDTASK"), Id(taskId)},
          {QStringLiteral("CODE"), Id(code)},
          {QStringLiteral("NAME"), name},
          {QStringLiteral("FUNCTIONNAME"), taskName + QStringLiteral(". ") + name}});
    return QString();
}

QString TAdminRights::DeleteTaskFunction(qint64 functionId) const
{
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_usertaskfunctions WHERE ID = :ID")},
             {{QStringLiteral("ID"), Id(functionId)}});
    });
}

qint64 TAdminRights::GenUnique(const QList<qint64> &codes)
{
    // Starting at 0 means an empty list gives 1 and negative codes are ignored. The codes 3, 7 and
    // 5 give 8.
    qint64 largest = 0;
    for (qint64 code : codes)
        largest = qMax(largest, code);
    return largest + 1;
}

QString TAdminRights::SaveUser(TUser &user, const QString &password, const QString &repeat) const
{
    // The trimmed values are written back into the caller's user, and they are what gets checked
    // and stored.
    user.login = user.login.trimmed();
    user.fio = user.fio.trimmed();
    if (user.login.isEmpty())
        return QStringLiteral("enteruserlogin");
    if (user.fio.isEmpty())
        return QStringLiteral("enteruserfio");
    // A new user (id 0) must get a password. On an edit, an empty password keeps the stored one.
    if (user.id == 0 && password.isEmpty())
        return QStringLiteral("newpasswordneeded");
    if (!password.isEmpty() && password.size() < TfPasswordChange::MinPasswordLength)
        return QStringLiteral("paslengthmustbe4andabove");
    // Both fields must match exactly, so two empty fields pass.
    if (password != repeat)
        return QStringLiteral("pas1pas2notmatch");
    {
        // The login is compared without regard to case, and the user's own row is left out, so
        // saving a user under his unchanged login is not a clash.
        auto same =
            Query(FSession,
                  {QStringLiteral("SELECT COUNT(*) FROM hotel_users WHERE UPPER(USERLOGIN) = UPPER(:LOGIN) "
                                  "AND ID <> :ID")},
                  {{QStringLiteral("LOGIN"), user.login}, {QStringLiteral("ID"), Id(user.id)}});
        same->Open();
        if (same->Fields(0)->AsInteger() > 0)
            return QStringLiteral("userloginexists");
    }
    // An invalid birth date goes in as NULL, and so does a department ID of zero or below, through
    // IdOrNull.
    TParams params = {
        {QStringLiteral("USERLOGIN"), user.login},
        {QStringLiteral("FIO"), user.fio},
        {QStringLiteral("TABNUMBER"), user.tabNumber},
        {QStringLiteral("PHONE"), user.phone},
        {QStringLiteral("ADDRESS"), user.address},
        {QStringLiteral("GENDER"), user.gender},
        {QStringLiteral("BIRTHDATE"), user.birthDate.isValid() ? QVariant(user.birthDate) : QVariant()},
        {QStringLiteral("IDDEPARTMENT"), IdOrNull(user.idDepartment)}};
    if (user.id == 0) {
        const qint64 id = NewId(QStringLiteral("hotel_users"));
        // Only the digest of the password is stored, never the password itself.
        params << QPair<QString, QVariant>(QStringLiteral("ID"), Id(id))
               << QPair<QString, QVariant>(QStringLiteral("USERPASSWORD"),
                                           TfPasswordChange::PasswordDigest(password));
        // A new user is always created active (ISACTIVE 1).
        Exec({QStringLiteral(
                  "INSERT INTO hotel_users (ID, USERLOGIN, FIO, USERPASSWORD, ISACTIVE, TABNUMBER, PHONE, "
                  "ADDRESS, GENDER, BIRTHDATE, IDDEPARTMENT)"),
              QStringLiteral(
                  "VALUES (:ID, :USERLOGIN, :FIO, :USERPASSWORD, 1, :TABNUMBER, :PHONE, :ADDRESS, :GENDER, "
                  ":BIRTHDATE, :IDDEPARTMENT)")},
             params);
        // The new ID goes back to the caller only after the insert has run.
        user.id = id;
        return QString();
    }
    params << QPair<QString, QVariant>(QStringLiteral("ID"), Id(user.id));
    QStringList sql = {
        QStringLiteral("UPDATE hotel_users SET USERLOGIN = :USERLOGIN, FIO = :FIO, TABNUMBER = "
                       ":TABNUMBER, PHONE = :PHONE, ADDRESS = :ADDRESS, GENDER = :GENDER, BIRTHDATE = "
                       ":BIRTHDATE, IDDEPARTMENT = :IDDEPARTMENT")};
    if (!password.isEmpty()) {
        // The leading comma continues the SET list, and WHERE is appended after it, so the
        // password clause must come before WHERE.
        sql << QStringLiteral(", USERPASSWORD = :USERPASSWORD");
        params << QPair<QString, QVariant>(QStringLiteral("USERPASSWORD"),
                                           TfPasswordChange::PasswordDigest(password));
    }
    sql << QStringLiteral("WHERE ID = :ID");
    Exec(sql, params);
    return QString();
}

QString TAdminRights::SetUserActive(qint64 userId, bool active) const
{
    // Only switching oneself off is refused; switching oneself on passes through to the update.
    if (userId == FAdminId && !active)
        return QStringLiteral("admincanntdeactivateself");
    return Guarded([&] {
        Exec({QStringLiteral("UPDATE hotel_users SET ISACTIVE = :ISACTIVE WHERE ID = :ID")},
             {{QStringLiteral("ISACTIVE"), Id(active ? 1 : 0)}, {QStringLiteral("ID"), Id(userId)}});
    });
}

// A user who has worked keeps his row: the login log and the issued key cards name him.
QString TAdminRights::DeleteUser(qint64 userId) const
{
    // Self-deletion is refused first, before any counting.
    if (userId == FAdminId)
        return QStringLiteral("admincanntdeleteself");
    // Either a login log entry or a key card he issued is enough to keep the user's row.
    if (Count(QStringLiteral("SELECT COUNT(*) FROM HOTEL_AUTHLOG WHERE IDUSER = :ID"), userId) > 0 ||
        Count(QStringLiteral("SELECT COUNT(*) FROM hotel_lockallowkeys WHERE IDUSERCREATE = :ID"), userId) >
            0)
        return QStringLiteral("userhasworked");
    // The delete itself may still meet the refusal about one's own administration, which Guarded
    // turns into OwnAdminKey.
    return Guarded([&] {
        Exec({QStringLiteral("DELETE FROM hotel_users WHERE ID = :ID")},
             {{QStringLiteral("ID"), Id(userId)}});
    });
}
