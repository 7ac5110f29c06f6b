// TfEntityListForm: live updates. A row changed at another desk is read again in place (the user's
// row stays current); what would need the whole list read again (a new row, a row the list has not
// loaded, or the user in the middle of an edit) only marks the list as stale.

#include "dataaccess/TovSession.h"
#include "TfEntityListForm.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovLiveSubscription.h"
#include "net/LiveEventNames.h"
#include "text/TextLoading.h"

#include <QLabel>
#include <QVBoxLayout>

namespace live = ovnet::live;

void TfEntityListForm::BuildLive()
{
    FStaleBar = new QLabel(TextByKey(QStringLiteral("liststale")), this);
    FStaleBar->setObjectName(QStringLiteral("lbStale"));
    FStaleBar->setWordWrap(true);
    FStaleBar->setContentsMargins(6, 3, 6, 3);
    FStaleBar->setStyleSheet(QStringLiteral("background: #fff3c4; color: #5a4500;"));
    FStaleBar->hide();
    FLayout->insertWidget(1, FStaleBar); // under the tool bar
    FLive = new TovLiveSubscription(FSession.Settings().Client(), this);
    connect(FLive, &TovLiveSubscription::notified, this, &TfEntityListForm::LiveChanged);
}

bool TfEntityListForm::IsStale() const
{
    return !FStaleBar->isHidden();
}

// The table's own event before the rows are read: a change committed while they are read is read
// or announced (and every change posts the table's event).
void TfEntityListForm::WatchTableBeforeReading()
{
    if (TableName.isEmpty())
        return;
    if (!FLive->Names().contains(live::tableEvent(TableName)))
        FLive->WatchTable(TableName);
    FLive->SubscribeNow();
}

// The table and the rows loaded, up to a bound: past it a change of an unwatched row marks stale.
void TfEntityListForm::WatchRows()
{
    FStaleBar->hide();
    const TovField *id = qSpr->Active() ? qSpr->FindField(QStringLiteral("ID")) : nullptr;
    if (TableName.isEmpty() || !id)
        return;
    QList<qint64> ids;
    for (int row = 0; row < qMin(qSpr->RecordCount(), kLiveRows); ++row)
        ids << qSpr->valueAt(row, id->Index()).toLongLong();
    FLive->WatchTable(TableName, ids);
}

bool TfEntityListForm::ShowsEveryRow()
{
    if (!qSpr->Active() || qSpr->state() != TovDataSet::State::Browse)
        return false;
    try {
        TovStringList tables = S_TableList;
        const QStringList lines = StatementParts().Build(tables, QStringLiteral("1 = 1"));
        const auto from = std::find_if(lines.begin(), lines.end(),
                                       [](const QString &l) { return l.startsWith(QLatin1String("FROM ")); });
        if (from == lines.end())
            return false;
        std::unique_ptr<TovQuery> count(CreateQuery(FSession, nullptr));
        count->SetSQL(QStringList{QStringLiteral("SELECT COUNT(*)")} + QStringList(from, lines.end()));
        count->Open();
        return count->Fields(0)->AsInteger() == qSpr->RecordCount();
    } catch (const std::exception &) {
        return false; // when in doubt, the banner
    }
}

void TfEntityListForm::LiveChanged(const QStringList &names)
{
    const QString table = live::tableEvent(TableName);
    QList<qint64> rows;
    for (const QString &n : names)
        if (live::tableOf(n) == table && live::rowOf(n) != 0)
            rows << live::rowOf(n);
    // A row added: announced unless the list already shows every row (the desk's own new record,
    // or one the list's filter leaves out).
    const bool elsewhere = rows.isEmpty() && names.contains(table) && !ShowsEveryRow();
    if (elsewhere || AdvModalForm() || qSpr->state() != TovDataSet::State::Browse) {
        FStaleBar->show();
        return;
    }
    const TovField *id = qSpr->FindField(QStringLiteral("ID"));
    const qint64 current = id && !qSpr->IsEmpty() ? id->AsInteger() : 0;
    if (qSpr->Windowed() && !rows.isEmpty()) {
        RefreshKeepingRow();
        return;
    }
    for (qint64 row : std::as_const(rows))
        RefreshOneRecord(row);
    if (current != 0)
        qSpr->Locate(QStringLiteral("ID"), {current});
}
