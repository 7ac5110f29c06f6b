#pragma once

// The administrator's form: users with their roles and hotels, roles and the functions they allow,
// modules, tasks and task functions, encoder workstations, issued key cards and the lock log.

#include "AdminRights.h"
#include "AuditExport.h"
#include "shell/uAdvancedTunableForm.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TovDBGrid;
class TovQuery;

class TfAdminUserManage : public TAdvancedTunableForm
{
    Q_OBJECT

public:
    static constexpr const char *Sign = "AdminUserManage";

    explicit TfAdminUserManage(TovSession &session, QWidget *parent = nullptr);
    ~TfAdminUserManage() override;

    // On first showing: a second instance closes and shows the tab that holds the first one.
    void AfterShow() override;
    void LoadGlyphs() override;

    // The buttons' and grids' work, callable by tests. Refusals show their notice.
    void Refresh();
    void RecomputeFlags();
    void ToggleHotel();
    void ToggleRole();
    void AddRole();
    void DeleteRole();
    void AddFunctionToRole();
    void DeleteFunctionFromRole();
    void GenUnique();
    void AddTask();
    void DeleteTask();
    void AddTaskFunction();
    void DeleteTaskFunction();
    void EditUser(bool isNew);
    void ToggleUserActive();
    void DeleteUser();
    void AddWorkstation();
    void SaveWorkstation();
    void DeleteWorkstation();
    void LoadLockLogs();
    void LoadAudit();
    // The loaded audit trail into a file (CSV); false with a notice when it cannot be written.
    bool ExportAudit(const QString &path);

    TovQuery *qUsers, *qRoles, *qHotels, *qModules, *qTasks, *qTaskFunctions, *qRoleFunctions, *qAllFunctions,
        *qLockParams, *qLockKeys, *qLockLogs, *qAudit;
    TovDBGrid *dbgUsers, *dbgUserRoles, *dbgUserHotels, *dbgRoles, *dbgRoleFunctions, *dbgAllFunctions,
        *dbgModules, *dbgTasks, *dbgTaskFunctions, *dbgLockParams, *dbgLockKeys, *dbgLockLogs, *dbgAudit;
    QTabWidget *pcMain, *pcLocks;
    QPushButton *btRefresh, *btAddUser, *btEditUser, *btActiveUser, *btDeleteUser, *btAddRole, *btDeleteRole,
        *btAddFuncToRole, *btDelFuncFromRole, *btGenUnique, *btAddTask, *btDeleteTask, *btAddFunc,
        *btDeleteFunc, *btAddWorkstation, *btSaveWorkstation, *btDeleteWorkstation, *btLoadLockLogs,
        *btLoadAudit, *btExportAudit;
    QLineEdit *edRoleName, *edTaskName, *edFuncName, *edWorkstation, *edIp;
    QComboBox *cbModule, *cbTask;
    QSpinBox *edCodeTask, *edCodeFunc, *edPort;

private:
    TovQuery *NewQuery(const char *name, const QStringList &sql);
    TovDBGrid *NewGrid(const char *name, TovQuery *query, const QList<QPair<QString, QString>> &columns);
    QPushButton *NewButton(const char *name, const QString &caption);
    QWidget *BuildUsersPage();
    QWidget *BuildRolesPage();
    QWidget *BuildLocksPage();
    QWidget *BuildWorkstationsPage();
    QWidget *BuildAuditPage();
    static AuditExport::Columns AuditColumns(); // field and caption key
    void AskExportAudit();
    void ConnectGrids();
    void FillPickLists();
    using TCatalogueAdd =
        std::function<QString(qint64 parent, const QString &parentName, const QString &name, qint64 code)>;
    void AddCatalogueEntry(QComboBox *pick, QLineEdit *name, QSpinBox *code,
                           const QList<const char *> &refusalKeys, const char *noticeKey,
                           const TCatalogueAdd &add);
    void BuildCataloguePages(); // tasks and task functions
    // A list with a pick list, a name and a code under it, and its buttons.
    QWidget *BuildCataloguePage(TovDBGrid *grid, const QStringList &captions, QComboBox *&pick,
                                QLineEdit *&name, QSpinBox *&code, QList<QPushButton *> buttons);
    void ShowWorkstation();
    void StoreWorkstation(bool isNew);
    bool WorkstationAcceptable(qint64 ownId);
    void ReloadRoleFunctions();
    qint64 CurrentId(TovQuery *query, const QString &field = QStringLiteral("ID")) const;
    QString CurrentText(TovQuery *query, const QString &field) const;
    // Shows the notice of a refusal; true when there was none.
    bool Accepted(const QString &refusalKey);
    // Runs a command whose server errors reach the user; false when it failed.
    bool Run(const std::function<void()> &command);
    // "<text of key> <name>?" as the deleting questions put it.
    bool Confirm(const char *captionKey, const char *questionKey, const QString &name);

    TovSession &FSession;
    std::unique_ptr<TAdminRights> FRights;
    bool FShown = false;
    bool FRecomputing = false; // role moves then leave the role's functions alone
};

void RegisterAdminUserManage();
