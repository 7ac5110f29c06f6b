#pragma once

// The statements of user administration and the commands that change users, roles, tasks, task
// functions and hotels. Each command is one statement, so the server writes it in one transaction
// (the clean-up of dependent rows runs in the same transaction, in the database's triggers).
// A command that is refused before anything is sent answers the text key of its notice.

#include <functional>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TovQuery;
class TovSession;

class TAdminRights
{
public:
    // The administrator working with the form: he may not change his own hotels, block or delete
    // himself, nor take away his own administration right (the server refuses that last one too).
    explicit TAdminRights(const TovSession &session);
    qint64 AdminId() const { return FAdminId; }
    const TovSession &Session() const { return FSession; }

    static QStringList UsersSQL();
    static QStringList RolesSQL();
    static QStringList HotelsSQL(); // :IDUSER = the administrator
    static QStringList ModulesSQL();
    static QStringList TasksSQL();
    static QStringList TaskFunctionsSQL();
    static QStringList RoleFunctionsSQL(); // :ID = the role
    static QStringList AllFunctionsSQL();
    static QStringList LockParamsSQL();
    static QStringList IssuedKeysSQL();
    static QStringList LockLogSQL();
    // The newest entries of the audit trail (administrators only), actions and objects in the
    // desk's words from the text table.
    static QStringList AuditSQL();
    static constexpr int kAuditRows = 5000;

    // What the selected user has, for the flags of the lists.
    QSet<qint64> AllowedHotels(qint64 userId) const;
    QSet<qint64> UserRoles(qint64 userId) const;

    QString SetHotelAllowed(qint64 userId, qint64 hotelId, bool allowed) const;
    QString SetRoleMember(qint64 userId, qint64 roleId, bool member) const;

    void AddRole(const QString &name) const;
    QString DeleteRole(qint64 roleId) const;
    void AddFunctionToRole(qint64 roleId, qint64 functionId) const;
    QString DeleteRoleFunction(qint64 allowId) const;

    // moduleId 0: no module chosen.
    QString AddTask(qint64 moduleId, const QString &moduleName, const QString &name, qint64 code) const;
    QString DeleteTask(qint64 taskId) const;
    QString AddTaskFunction(qint64 taskId, const QString &taskName, const QString &name, qint64 code) const;
    QString DeleteTaskFunction(qint64 functionId) const;
    // The largest code plus 1 (1 for none).
    static qint64 GenUnique(const QList<qint64> &codes);

    struct TUser {
        qint64 id = 0; // 0: a new user
        QString login, fio, tabNumber, phone, address, gender;
        QDate birthDate;
        qint64 idDepartment = 0; // 0: none
    };
    // The password is written as its digest; on editing an empty password keeps the stored one.
    QString SaveUser(TUser &user, const QString &password, const QString &repeat) const;
    QString SetUserActive(qint64 userId, bool active) const;
    QString DeleteUser(qint64 userId) const;

    // Notice keys.
    static constexpr const char *OwnHotelKey = "admincanntdeleteownhotel";
    static constexpr const char *OwnAdminKey = "admincanntremoveownadmin";

private:
    void Exec(const QStringList &sql, const QList<QPair<QString, QVariant>> &params) const;
    qint64 NewId(const QString &table) const;
    qint64 Count(const QString &sql, qint64 id) const;
    // The server's refusal to take away the administrator's own right becomes its notice key.
    static QString Guarded(const std::function<void()> &command);

    const TovSession &FSession;
    qint64 FAdminId;
};
