// The administration form's commands: refresh, flags, grants and the maintenance of roles, tasks,
// functions, users and encoder workstations.

#include "AdminUserEdit.h"

#include "AdminUserManage.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "shell/AnyDialog.h"
#include "shell/TabManager.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"

#include "shell/uAdvancedForm.h"
#include <QDir>
#include <QFileDialog>
#include <QSysInfo>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace
{
// Every caption, question and notice key in this file passes through this lookup.
QString Key(const char *key)
{
    return TextByKey(QLatin1String(key));
}

// Opened the first time, re-read keeping the row later.
void Reopen(TovQuery *query)
{
    if (query->Active())
        query->RefreshKeepPosition();
    else
        query->Open();
}

// Sets the in-memory ISALLOWED column to 1 where the row's id is in allowed and to 0 elsewhere.
// Rows that already hold the right value are not edited. For example, with allowed {3, 7}, a row
// with id 7 and flag 0 becomes 1, and a row with id 5 and flag 0 is left alone. Controls are
// disabled and the bookmark is restored, so the grid neither scrolls nor reacts to the scan.
void SetFlags(TovQuery *query, const QString &idField, const QSet<qint64> &allowed)
{
    const TovDataSet::Bookmark place = query->GetBookmark();
    query->DisableControls();
    for (query->First(); !query->Eof(); query->Next()) {
        const int flag = allowed.contains(query->FieldByName(idField).AsInteger()) ? 1 : 0;
        if (query->FieldByName(QStringLiteral("ISALLOWED")).AsInteger() == flag)
            continue;
        query->Edit();
        query->FieldByName(QStringLiteral("ISALLOWED")).SetAsInteger(flag);
        query->Post();
    }
    query->ChangesResolved(); // flags live in memory only
    query->GotoBookmark(place);
    query->EnableControls();
}
} // namespace

bool TfAdminUserManage::Confirm(const char *captionKey, const char *questionKey, const QString &name)
{
    return FSession.Dialogs().AskYesNo(Key(captionKey),
                                       Key(questionKey) + QLatin1Char(' ') + name + QLatin1Char('?'));
}

bool TfAdminUserManage::Accepted(const QString &refusalKey)
{
    if (refusalKey.isEmpty())
        return true;
    FSession.Dialogs().Notice(TextByKey(refusalKey), true);
    return false;
}

// Only std::exception is caught; its text is shown as a message. Any other exception leaves the
// method.
bool TfAdminUserManage::Run(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &error) {
        FSession.Dialogs().Message(QString::fromStdString(error.what()));
        return false;
    }
}

// A closed or empty query gives 0, which callers treat as having no row. The method also reads
// integer flag and number fields such as ISALLOWED, ISACTIVE and PORT.
qint64 TfAdminUserManage::CurrentId(TovQuery *query, const QString &field) const
{
    if (!query->Active() || query->IsEmpty())
        return 0;
    return query->FieldByName(field).AsInteger();
}

// Gives an empty string under the same conditions as CurrentId.
QString TfAdminUserManage::CurrentText(TovQuery *query, const QString &field) const
{
    if (!query->Active() || query->IsEmpty())
        return QString();
    return query->FieldByName(field).AsString();
}

// Order matters here. The hotels query is given the administrator's id before it opens.
// FRecomputing stays set while hotels and roles reopen, so role moves do not reload the role's
// functions; they are reloaded once afterwards. Users must be open before RecomputeFlags reads the
// current user, lock parameters before ShowWorkstation, and modules and tasks before the pick
// lists are filled.
void TfAdminUserManage::Refresh()
{
    Run([this] {
        qHotels->ParamByName(QStringLiteral("IDUSER")).SetAsInteger(FRights->AdminId());
        FRecomputing = true;
        Reopen(qHotels);
        Reopen(qRoles);
        FRecomputing = false;
        ReloadRoleFunctions();
        Reopen(qModules);
        Reopen(qUsers);
        RecomputeFlags();
        Reopen(qTasks);
        Reopen(qTaskFunctions);
        Reopen(qAllFunctions);
        Reopen(qLockParams);
        ShowWorkstation();
        Reopen(qLockKeys);
        FillPickLists();
    });
    // The lock log goes back to needing an explicit load, and both tab sets return to their first
    // page.
    btLoadLockLogs->show();
    dbgLockLogs->hide();
    pcMain->setCurrentIndex(0);
    pcLocks->setCurrentIndex(0);
}

// Does nothing until users, hotels and roles are all open. A user id of 0, when there is no user
// row, is still passed to the rights queries.
void TfAdminUserManage::RecomputeFlags()
{
    if (!qUsers->Active() || !qHotels->Active() || !qRoles->Active())
        return;
    const qint64 user = CurrentId(qUsers);
    Run([&] {
        SetFlags(qHotels, QStringLiteral("IDHOTEL"), FRights->AllowedHotels(user));
        FRecomputing = true;
        SetFlags(qRoles, QStringLiteral("ID"), FRights->UserRoles(user));
        FRecomputing = false;
        ReloadRoleFunctions();
    });
    // Cleared again because an exception inside the role update skips the earlier reset.
    FRecomputing = false;
    // Only ISACTIVE equal to 1 offers blocking; 0, or no user row, offers unblocking.
    btActiveUser->setText(
        Key(CurrentId(qUsers, QStringLiteral("ISACTIVE")) == 1 ? "::blockuser" : "::unblockuser"));
}

void TfAdminUserManage::ReloadRoleFunctions()
{
    Run([this] {
        // With no role row the parameter is 0.
        qRoleFunctions->ParamByName(QStringLiteral("ID")).SetAsInteger(CurrentId(qRoles));
        Reopen(qRoleFunctions);
    });
}

void TfAdminUserManage::FillPickLists()
{
    // Each list starts with an empty item with null data. The earlier choice is found again by its
    // id; if it no longer exists, findData gives -1 and qMax falls back to the empty item.
    const auto fill = [](QComboBox *box, TovQuery *query, const QString &nameField) {
        const QVariant chosen = box->currentData();
        box->clear();
        box->addItem(QString(), QVariant());
        const TovDataSet::Bookmark place = query->GetBookmark();
        query->DisableControls();
        for (query->First(); !query->Eof(); query->Next())
            box->addItem(query->FieldByName(nameField).AsString(),
                         query->FieldByName(QStringLiteral("ID")).AsInteger());
        query->GotoBookmark(place);
        query->EnableControls();
        box->setCurrentIndex(qMax(0, box->findData(chosen)));
    };
    fill(cbModule, qModules, QStringLiteral("MODULENAME"));
    fill(cbTask, qTasks, QStringLiteral("NAME"));
}

void TfAdminUserManage::ToggleHotel()
{
    const qint64 user = CurrentId(qUsers);
    if (user == 0 || qHotels->IsEmpty())
        return;
    // The current state is read before the change, and the request asks for its opposite. Flags
    // are recomputed only when the rights layer returns no refusal.
    const bool allowed = CurrentId(qHotels, QStringLiteral("ISALLOWED")) == 1;
    Run([&] {
        if (Accepted(FRights->SetHotelAllowed(user, CurrentId(qHotels, QStringLiteral("IDHOTEL")), !allowed)))
            RecomputeFlags();
    });
}

void TfAdminUserManage::ToggleRole()
{
    const qint64 user = CurrentId(qUsers);
    if (user == 0 || qRoles->IsEmpty())
        return;
    const bool member = CurrentId(qRoles, QStringLiteral("ISALLOWED")) == 1;
    Run([&] {
        if (Accepted(FRights->SetRoleMember(user, CurrentId(qRoles), !member)))
            RecomputeFlags();
    });
}

void TfAdminUserManage::AddRole()
{
    // Only an empty name is skipped. After a successful add the whole form is refreshed, so the
    // new role appears in the roles list.
    if (edRoleName->text().isEmpty())
        return;
    if (Run([this] { FRights->AddRole(edRoleName->text()); }))
        Refresh();
}

void TfAdminUserManage::DeleteRole()
{
    // The question names the role being deleted. Nothing happens unless the answer is yes.
    if (qRoles->IsEmpty() ||
        !Confirm("deletingrole", "deleterole?", CurrentText(qRoles, QStringLiteral("ROLENAME"))))
        return;
    Run([this] {
        if (Accepted(FRights->DeleteRole(CurrentId(qRoles))))
            Refresh();
    });
}

void TfAdminUserManage::AddFunctionToRole()
{
    if (qRoles->IsEmpty() || qAllFunctions->IsEmpty())
        return;
    // The name is read before the add, so the notice names the function that was chosen.
    const QString name = CurrentText(qAllFunctions, QStringLiteral("FUNCTIONNAME"));
    if (!Run([this] { FRights->AddFunctionToRole(CurrentId(qRoles), CurrentId(qAllFunctions)); }))
        return;
    FSession.Dialogs().Notice(Key("newfuncforrolesucessfullyadded") + QStringLiteral("\n\r") + name, true);
    // The role's functions are reloaded for the still-current role before the cursor moves to
    // their last row.
    ReloadRoleFunctions();
    Run([this] { Reopen(qAllFunctions); });
    qRoleFunctions->Last();
}

void TfAdminUserManage::DeleteFunctionFromRole()
{
    if (qRoleFunctions->IsEmpty() || !Confirm("deletingrolefunc", "deletefuncfromrole?",
                                              CurrentText(qRoleFunctions, QStringLiteral("FUNCTIONNAME"))))
        return;
    Run([this] {
        if (Accepted(FRights->DeleteRoleFunction(CurrentId(qRoleFunctions)))) {
            ReloadRoleFunctions();
            Reopen(qAllFunctions);
        }
    });
}

// The scan neither moves the list nor fires its events.
void TfAdminUserManage::GenUnique()
{
    // Codes are read by row index, so the current row is untouched. A closed query gives an empty
    // list.
    QList<qint64> codes;
    if (qTasks->Active()) {
        for (int row = 0; row < qTasks->RecordCount(); ++row)
            codes << qTasks->valueAt(row, qTasks->FieldByName(QStringLiteral("CODE")).Index()).toLongLong();
    }
    edCodeTask->setValue(int(TAdminRights::GenUnique(codes)));
}

void TfAdminUserManage::AddTask()
{
    // The task's parent is the chosen module. Refusal keys are given in input order: module, then
    // name.
    AddCatalogueEntry(cbModule, edTaskName, edCodeTask, {"entermodulename", "entertaskname"},
                      "newtasksucessfullyadded",
                      [this](qint64 p, const QString &pn, const QString &n, qint64 c) {
                          return FRights->AddTask(p, pn, n, c);
                      });
}

// The checks fail in the order of the inputs, each one with its notice and the focus on its input.
void TfAdminUserManage::AddCatalogueEntry(QComboBox *pick, QLineEdit *name, QSpinBox *code,
                                          const QList<const char *> &refusalKeys, const char *noticeKey,
                                          const TCatalogueAdd &add)
{
    // The name is read once, so the success notice shows the same text that was submitted.
    const QString text = name->text();
    Run([&] {
        const QString refusal =
            add(pick->currentData().toLongLong(), pick->currentText(), text, code->value());
        if (!Accepted(refusal)) {
            // Picks the input for the focus: the first refusal key means the pick list, the second
            // means the name, and any other means the code. For example, when AddTask is refused
            // with "entertaskname", the focus goes to edTaskName.
            QWidget *input = refusal == QLatin1String(refusalKeys.value(0))   ? static_cast<QWidget *>(pick)
                             : refusal == QLatin1String(refusalKeys.value(1)) ? static_cast<QWidget *>(name)
                                                                              : static_cast<QWidget *>(code);
            input->setFocus();
            return;
        }
        FSession.Dialogs().Notice(Key(noticeKey) + QStringLiteral("\n\r") + pick->currentText() +
                                      QStringLiteral(". ") + text,
                                  true);
        // The inputs are reset before Refresh, so FillPickLists finds the empty item chosen and
        // keeps it.
        pick->setCurrentIndex(0);
        name->clear();
        code->setValue(0);
        Refresh();
    });
}

void TfAdminUserManage::DeleteTask()
{
    if (qTasks->IsEmpty() ||
        !Confirm("deletingmoduletask", "deletemoduletask?", CurrentText(qTasks, QStringLiteral("TASKNAME"))))
        return;
    Run([this] {
        if (Accepted(FRights->DeleteTask(CurrentId(qTasks))))
            Refresh();
    });
}

void TfAdminUserManage::AddTaskFunction()
{
    // The function's parent is the chosen task. Refusal keys are given in input order: task, then
    // function name.
    AddCatalogueEntry(cbTask, edFuncName, edCodeFunc, {"entertaskname", "enternamefunc"},
                      "newtaskfuncsucessfullyadded",
                      [this](qint64 p, const QString &pn, const QString &n, qint64 c) {
                          return FRights->AddTaskFunction(p, pn, n, c);
                      });
}

void TfAdminUserManage::DeleteTaskFunction()
{
    if (qTaskFunctions->IsEmpty() || !Confirm("deletingtaskfunc", "deletetaskfunc?",
                                              CurrentText(qTaskFunctions, QStringLiteral("FUNCTIONNAME"))))
        return;
    Run([this] {
        if (Accepted(FRights->DeleteTaskFunction(CurrentId(qTaskFunctions))))
            Refresh();
    });
}

void TfAdminUserManage::EditUser(bool isNew)
{
    // A new user keeps the default-built values; an edit copies every field of the current users
    // row.
    TAdminRights::TUser user;
    if (!isNew) {
        if (qUsers->IsEmpty())
            return;
        user.id = CurrentId(qUsers);
        user.login = CurrentText(qUsers, QStringLiteral("USERLOGIN"));
        user.fio = CurrentText(qUsers, QStringLiteral("FIO"));
        user.tabNumber = CurrentText(qUsers, QStringLiteral("TABNUMBER"));
        user.phone = CurrentText(qUsers, QStringLiteral("PHONE"));
        user.address = CurrentText(qUsers, QStringLiteral("ADDRESS"));
        user.gender = CurrentText(qUsers, QStringLiteral("GENDER"));
        user.birthDate = qUsers->FieldByName(QStringLiteral("BIRTHDATE")).AsDateTime().date();
        user.idDepartment = CurrentId(qUsers, QStringLiteral("IDDEPARTMENT"));
    }
    TfAdminUserEdit dialog(*FRights, FSession.Dialogs(), user, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Run([&] {
        // After the dialog, the users list is reread and moved to the id the dialog returns, so
        // the new or edited user is current before the flags are recomputed for them.
        Reopen(qUsers);
        qUsers->Locate(QStringLiteral("ID"), {dialog.User().id});
        RecomputeFlags();
    });
}

void TfAdminUserManage::ToggleUserActive()
{
    if (qUsers->IsEmpty())
        return;
    // The request asks for the opposite of the current ISACTIVE state.
    const bool active = CurrentId(qUsers, QStringLiteral("ISACTIVE")) == 1;
    Run([&] {
        if (Accepted(FRights->SetUserActive(CurrentId(qUsers), !active))) {
            Reopen(qUsers);
            RecomputeFlags();
        }
    });
}

void TfAdminUserManage::DeleteUser()
{
    // The question names the user by the FIO field.
    if (qUsers->IsEmpty() ||
        !Confirm("deletinguser", "deleteuser?", CurrentText(qUsers, QStringLiteral("FIO"))))
        return;
    Run([this] {
        if (Accepted(FRights->DeleteUser(CurrentId(qUsers)))) {
            Reopen(qUsers);
            RecomputeFlags();
        }
    });
}

void TfAdminUserManage::ShowWorkstation()
{
    // With no row yet the form offers this computer, the name a desk here logs in with.
    edWorkstation->setPlaceholderText(QSysInfo::machineHostName());
    edWorkstation->setText(qLockParams->IsEmpty() ? QSysInfo::machineHostName()
                                                  : CurrentText(qLockParams, QStringLiteral("WORKSTATION")));
    // With no row, the IP is empty and the port is 0, because CurrentText and CurrentId return
    // those values.
    edIp->setText(CurrentText(qLockParams, QStringLiteral("IP")));
    edPort->setValue(int(CurrentId(qLockParams, QStringLiteral("PORT"))));
}

void TfAdminUserManage::AddWorkstation()
{
    StoreWorkstation(true);
}

void TfAdminUserManage::SaveWorkstation()
{
    // Saving needs a current row; adding does not, and always appends one.
    if (!qLockParams->IsEmpty())
        StoreWorkstation(false);
}

// Each change is written back as soon as it is posted; a refused one leaves the list as the table is.
void TfAdminUserManage::StoreWorkstation(bool isNew)
{
    // A new row passes id 0, so every existing row is compared. An edit passes its own id, so
    // keeping its own name is not a duplicate.
    if (!WorkstationAcceptable(isNew ? 0 : CurrentId(qLockParams)))
        return;
    Run([&] {
        if (isNew) {
            // The id is taken from the generator for the table before the row is appended.
            const qint64 id = FSession.Settings().GenId().GetId(QStringLiteral("hotel_lockparams"));
            qLockParams->Append();
            qLockParams->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        } else {
            qLockParams->Edit();
        }
        qLockParams->FieldByName(QStringLiteral("WORKSTATION")).SetAsString(edWorkstation->text().trimmed());
        qLockParams->FieldByName(QStringLiteral("IP")).SetAsString(edIp->text().trimmed());
        qLockParams->FieldByName(QStringLiteral("PORT")).SetAsInteger(edPort->value());
        try {
            qLockParams->Post();
        } catch (...) {
            // A failed post cancels the pending insert or edit and reopens the list to match the
            // table. It then rethrows, so Run shows the server's message.
            if (qLockParams->state() != TovDataSet::State::Browse)
                qLockParams->Cancel();
            Reopen(qLockParams);
            throw;
        }
    });
}

// A name, an address, and no other row of the same workstation (the database refuses those too).
bool TfAdminUserManage::WorkstationAcceptable(qint64 ownId)
{
    const QString name = edWorkstation->text().trimmed();
    QString refusal;
    if (name.isEmpty() || edIp->text().trimmed().isEmpty())
        refusal = TextByKey(QStringLiteral("lockwsrequired"));
    // The scan stops at the first refusal and compares the trimmed names without regard to case.
    // For example, "Desk1 " and "desk1" count as the same workstation.
    for (int i = 0; refusal.isEmpty() && i < qLockParams->RecordCount(); ++i) {
        const qint64 id =
            qLockParams->valueAt(i, qLockParams->FieldByName(QStringLiteral("ID")).Index()).toLongLong();
        const QString other =
            qLockParams->valueAt(i, qLockParams->FieldByName(QStringLiteral("WORKSTATION")).Index())
                .toString();
        if (id != ownId && other.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            refusal = TextByKey(QStringLiteral("lockwsduplicate")).arg(name);
    }
    if (refusal.isEmpty())
        return true;
    FSession.Dialogs().Notice(refusal, true);
    return false;
}

void TfAdminUserManage::DeleteWorkstation()
{
    if (qLockParams->IsEmpty() || !Confirm("deletingworkstation", "deleteworkstation?",
                                           CurrentText(qLockParams, QStringLiteral("WORKSTATION"))))
        return;
    Run([this] {
        // The delete is written at once. On failure, reopening brings the row back and the error
        // reaches Run. On success, the inputs show whichever row is now current.
        qLockParams->Delete();
        try {
            qLockParams->Resolve();
        } catch (...) {
            Reopen(qLockParams);
            throw;
        }
        ShowWorkstation();
    });
}

void TfAdminUserManage::LoadLockLogs()
{
    // The button stays hidden until the next Refresh, and the grid is shown even when loading
    // fails.
    btLoadLockLogs->hide();
    Run([this] { Reopen(qLockLogs); });
    dbgLockLogs->show();
}

void TfAdminUserManage::LoadAudit()
{
    // The grid, the export button and the new caption appear only after a successful load.
    if (!Run([this] { Reopen(qAudit); }))
        return;
    dbgAudit->show();
    btExportAudit->setEnabled(true);
    btLoadAudit->setText(TextByKey(QStringLiteral("::refresh")));
}

bool TfAdminUserManage::ExportAudit(const QString &path)
{
    AuditExport::Columns columns;
    // Each caption key is translated here, so the file's header is in the user's language.
    for (const auto &[field, key] : AuditColumns())
        columns.append({field, TextByKey(key)});
    QString error;
    if (!AuditExport::Save(path, AuditExport::ToCsv(*qAudit, columns), &error)) {
        FSession.Dialogs().Notice(Key("auditnotsaved").arg(error), true);
        return false;
    }
    FSession.Dialogs().Notice(Key("auditsaved").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

void TfAdminUserManage::AskExportAudit()
{
    // Suggests a file in the home directory named with today's ISO date. Cancelling gives an empty
    // path, and nothing is written.
    const QString path = QFileDialog::getSaveFileName(
        this, TextByKey(QStringLiteral("::exportaudit")),
        QDir::home().filePath(QStringLiteral("audit-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))),
        TextByKey(QStringLiteral("auditfilter")));
    if (!path.isEmpty())
        ExportAudit(path);
}
