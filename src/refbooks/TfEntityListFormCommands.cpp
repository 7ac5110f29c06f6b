// TfEntityListForm: the toolbar and menu commands, the record card with its lock, deletion, unlock.

#include "dataaccess/baseMainSettings.h"

#include "dataaccess/ovQuery.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "grid/ovDbGrid.h"
#include "shell/ovCommonDialogs.h"
#include "shell/TovCommandBar.h"
#include "SprCommands.h"
#include "text/TextLoading.h"
#include "TfEntityListForm.h"
#include "TovRecordLock.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

#include <QToolButton>

QAction *TfEntityListForm::AddCommand(const QString &key, const QString &textKey,
                                      const QKeySequence &shortcut)
{
    auto *a = new QAction(TextByKey(textKey), this);
    a->setObjectName(QStringLiteral("act_") + key);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    FActions.insert(key, a);
    return a;
}

void TfEntityListForm::BuildCommands()
{
    ForEachSprCommand({{"reports", "sprreports", true},
                       {"print", "sprprint", false},
                       {"export", "sprexport", false},
                       {"showclosed", "sprshowclosed", true}},
                      [this](const TSprCommand &c) {
                          if (c.separator)
                              FToolBar->addSeparator();
                          FToolBar->addAction(AddCommand(QLatin1String(c.key), QLatin1String(c.text)));
                      });
    // Becomes the print button when the form is initialised; it prints the list as shown.
    QAction *first = FToolBar->actions().value(0);
    FToolBar->insertSeparator(first);
    FToolBar->insertWidget(FToolBar->actions().value(0), CreatePrintButton(FToolBar));
    CurrentGridToPrint = grd;
    // The grid menu shares Edit and Delete with the toolbar.
    FGridMenu->addAction(AddCommand(QStringLiteral("select"), QStringLiteral("sprselect"), Qt::Key_Return));
    FGridMenu->addAction(FActions.value(QStringLiteral("edit")));
    FGridMenu->addAction(
        AddCommand(QStringLiteral("unlock"), QStringLiteral("sprunlock"), Qt::CTRL | Qt::Key_U));
    FGridMenu->addAction(FActions.value(QStringLiteral("delete")));
    FGridMenu->addAction(AddCommand(QStringLiteral("exit"), QStringLiteral("sprexit"), Qt::Key_Escape));
    FGridMenu->addSeparator();
    for (const char *name : {"actGridExport", "actGridCopy"})
        if (auto *a = grd->findChild<QAction *>(QLatin1String(name)))
            FGridMenu->addAction(a);
    auto on = [this](const char *key, auto slot) {
        connect(FActions.value(QLatin1String(key)), &QAction::triggered, this, slot);
    };
    on("first", [this] { Move(-2); });
    on("prior", [this] { Move(-1); });
    on("next", [this] { Move(1); });
    on("last", [this] { Move(2); });
    on("add", [this] { OpenCard(cmAdd); });
    on("view", [this] { OpenCard(cmView); });
    on("copy", [this] { OpenCard(cmCopy); });
    on("edit", [this] { OpenCard(cmEdit); });
    on("refresh", [this] { RefreshData(); });
    on("delete", [this] { DeleteCurrent(); });
    on("unlock", [this] { UnlockCurrent(); });
    on("select", [this] { GridDblClick(); });
    // Reports and Print reach what the print button offers; the commands this list has nothing for
    // stay in their places, greyed, rather than doing nothing when pressed.
    on("reports", [this] {
        if (auto *button = findChild<QToolButton *>(QStringLiteral("btPrint")); button && button->menu())
            button->showMenu();
    });
    on("print", [this] {
        if (auto *item = findChild<QAction *>(QStringLiteral("itemPrintGrid")))
            item->trigger();
    });
    on("export", [this] { grd->ExportWithDialog(); });
    FActions.value(QStringLiteral("showclosed"))->setEnabled(false);
    on("exit", [this] {
        if (grd->EndActiveWork()) // Esc ends a search or an edit first
            return;
        if (!isModal || AdvModalForm() == nullptr)
            ModalReturn();
    });
}

void TfEntityListForm::Move(int step)
{
    if (!qSpr->Active())
        return;
    switch (step) {
    case -2:
        qSpr->First();
        break;
    case -1:
        qSpr->Prior();
        break;
    case 1:
        qSpr->Next();
        break;
    default:
        qSpr->Last();
        break;
    }
}

void TfEntityListForm::GridDblClick()
{
    OpenCard(cmView);
}

// Edit takes the record's lock first; whatever lock the card holds when it returns is this card's
// own and is released, and the row is read again.
void TfEntityListForm::OpenCard(int mode)
{
    TovMainSettings *ms = &FSession.Settings();
    if (FIdTypeSpr == 0)
        return;
    TCardRequest request;
    request.List = this;
    request.Mode = mode;
    request.EditVisible = FActions.value(QStringLiteral("edit"))->isVisible();
    if (mode != cmAdd && CurrentId() <= 0)
        return;
    const bool fresh = mode == cmAdd || mode == cmCopy;
    auto lock = std::make_unique<TovRecordLock>(*ms, TableName, fresh ? 0 : CurrentId());
    if (mode == cmEdit && !lock->Take(true))
        return;
    request.IdSource = mode == cmCopy ? CurrentId() : 0;
    request.IdRecord = fresh ? ms->GenId().GetId(TableName) : CurrentId();
    request.Lock = lock.get();
    RunCard(request, std::move(lock));
}

void TfEntityListForm::RunCard(TCardRequest &request, std::unique_ptr<TovRecordLock> lock)
{
    TAdvancedForm *card = CardFactory ? CardFactory(request) : nullptr;
    if (!card) {
        FSession.Dialogs().Notice(TextByKey(QStringLiteral("sprcardabsent")), true);
        return; // the lock, if taken, goes with it
    }
    card->setWindowTitle(windowTitle());
    const qint64 id = request.IdRecord;
    // A new or copied record holds no lock, yet once saved it belongs in the list at once.
    const bool fresh = request.Mode == cmAdd || request.Mode == cmCopy;
    auto *held = lock.release();
    ShowAdvModal(card, [this, held, id, fresh](TAdvancedForm *) {
        const std::unique_ptr<TovRecordLock> owned(held);
        if (id <= 0 || !(owned->Held() || fresh))
            return;
        owned->Release();
        RefreshOneRecord(id);
    });
}

void TfEntityListForm::DeleteCurrent()
{
    const qint64 id = CurrentId();
    TovMainSettings *ms = &FSession.Settings();
    if (id <= 0)
        return;
    QString reason;
    if (!ms->CanDelete(TableName, id, reason, FIdTypeSpr)) {
        FSession.Dialogs().Notice(TextByKey(QStringLiteral("sprcannotdelete")) + u' ' + reason, true);
        return;
    }
    if (!FSession.Dialogs().AskYesNo(windowTitle(), TextByKey(QStringLiteral("sprdeleteask"))))
        return;
    const int row = qSpr->RecNo();
    QString error;
    if (!ms->Deletion().DeleteRecord(TableName, FIdTypeSpr, id, false, error)) {
        if (!error.isEmpty()) // a refused statement has been reported already
            FSession.Dialogs().Message(error);
        return;
    }
    if (qSpr->Windowed())
        RefreshKeepingRow();
    else if (qSpr->Locate(QStringLiteral("ID"), {id}))
        qSpr->Delete();
    if (!grd->GridMode() && !qSpr->IsEmpty())
        qSpr->setCurrentRow(qMin(row, qSpr->RecordCount()) - 1);
}

// Another user's lock is removed only after the question that names him.
void TfEntityListForm::UnlockCurrent()
{
    const qint64 id = CurrentId();
    TovMainSettings *ms = &FSession.Settings();
    if (id <= 0)
        return;
    const TovRecordLock::THolder holder = TovRecordLock::Holder(*ms, TableName, id);
    if (!holder.Locked)
        return;
    const bool mine = holder.IdUser == ms->UserID && holder.Machine == ms->ComputerName.trimmed();
    if (!mine &&
        !FSession.Dialogs().AskYesNo(
            windowTitle(), TextByKey(QStringLiteral("sprunlockask")).arg(TovRecordLock::HolderText(holder))))
        return;
    ms->UnLockRecord(TableName, id);
}
