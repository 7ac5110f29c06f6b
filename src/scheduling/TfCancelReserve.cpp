/*
 * A window for cancelling reservations: pick a resource on the left, then one or more of its
 * reservations on the right. CancelChosen gathers the selected ids and calls cancel. It sets
 * FCancelled and returns from the modal window only when cancel succeeds. Rows outside any series
 * go through FData->Cancel. When a chosen row belongs to a series, the user picks a scope, and one
 * combined TBookingChange is written and kept in FWritten.
 */
#include "TfCancelReserve.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovSession.h"
#include "TBookingSeries.h"

#include "TReservesData.h"

#include "SchedulingRun.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"
#include "TReservesData.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

TfCancelReserve::TfCancelReserve(TReservesData *data, const QList<TSchedulerResource> &resources,
                                 QWidget *parent)
    : TAdvancedForm(parent), FData(data), FEntries(TReservationList::ResourceEntries(resources))
{
    setObjectName(QStringLiteral("fCancelReserve"));
    setWindowTitle(TextByKey(QStringLiteral("::TfCancelReserve")));
    setAttribute(Qt::WA_DeleteOnClose);
    // Replaceable question; a negative answer abandons the cancellation.
    AskScope = [](const QString &question) {
        return SchedulingRun::AskSeriesScope(TextByKey(QStringLiteral("::TfCancelReserve")), question, false);
    };
    lbResources = new QListWidget(this);
    lbResources->setObjectName(QStringLiteral("lbResources"));
    lbReservations = new QListWidget(this);
    lbReservations->setObjectName(QStringLiteral("lbReservations"));
    // Several reservations may be selected and cancelled together.
    lbReservations->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btCancel = new QPushButton(QStringLiteral("::cancelreservation"), this);
    btCancel->setObjectName(QStringLiteral("btCancelReservation"));
    btCancel->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("DelRent")));
    btCancel->setDefault(true);
    btExit = new QPushButton(QStringLiteral("::goexit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("ModalBack")));

    auto *resourcesBox = new QGroupBox(QStringLiteral("::selectresource"), this);
    (new QVBoxLayout(resourcesBox))->addWidget(lbResources);
    auto *reservationsBox = new QGroupBox(QStringLiteral("::selectreservation"), this);
    (new QVBoxLayout(reservationsBox))->addWidget(lbReservations);
    auto *lists = new QHBoxLayout;
    lists->addWidget(resourcesBox);
    lists->addWidget(reservationsBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    for (const TReservationList::ResourceEntry &e : std::as_const(FEntries))
        lbResources->addItem(e.name);
    connect(lbResources, &QListWidget::currentRowChanged, this, &TfCancelReserve::ChooseEntry);
    connect(lbReservations, &QListWidget::itemSelectionChanged, this, &TfCancelReserve::updateButton);
    connect(btCancel, &QPushButton::clicked, this, &TfCancelReserve::CancelChosen);
    connect(btExit, &QPushButton::clicked, this, &TfCancelReserve::ModalReturn);
    // Selecting the first resource runs ChooseEntry, which fills the reservations list.
    if (!FEntries.isEmpty())
        lbResources->setCurrentRow(0);
    updateButton();
}

void TfCancelReserve::ChooseEntry(int index)
{
    lbReservations->clear();
    // -1 arrives when no resource is current; the reservations list then stays empty.
    if (index >= 0 && index < FEntries.size()) {
        for (const TSchedulerEvent &e :
             TReservationList::ReservationsOf(FEntries[index], FData->Reservations())) {
            auto *item = new QListWidgetItem(TReservationList::DateTimeText(e.start) + QStringLiteral(" - ") +
                                             TReservationList::DateTimeText(e.finish));
            // The reservation id is kept in UserRole for ChosenIds.
            item->setData(Qt::UserRole, e.id);
            lbReservations->addItem(item);
        }
    }
    // Selecting the first reservation enables the cancel button straight away.
    if (lbReservations->count() > 0)
        lbReservations->setCurrentRow(0);
    updateButton();
}

QList<qint64> TfCancelReserve::ChosenIds() const
{
    QList<qint64> ids;
    for (const QListWidgetItem *item : lbReservations->selectedItems())
        ids << item->data(Qt::UserRole).toLongLong();
    return ids;
}

void TfCancelReserve::updateButton()
{
    btCancel->setEnabled(!lbReservations->selectedItems().isEmpty());
}

bool TfCancelReserve::CancelChosen()
{
    const QList<qint64> ids = ChosenIds();
    if (ids.isEmpty())
        return false;
    try {
        if (!cancel(ids))
            return false;
    } catch (const std::exception &error) {
        SchedulingRun::ShowError(FData->Dialogs(), error);
        return false;
    }
    FCancelled = true;
    ModalReturn();
    return true;
}

// Rows of a series go as the user chooses, in one transaction: for each series its earliest chosen
// row decides where "the following" begin.
bool TfCancelReserve::cancel(const QList<qint64> &ids)
{
    TovMainSettings &settings = FData->Session().Settings();
    TBookingSeries series(*settings.Client(), settings.GenId());
    QList<TBookingRow> rows;
    // Only ids that Item resolves (row id not 0) are used to detect series and plan deletions.
    for (qint64 id : ids)
        if (const TBookingRow row = series.Item(id); row.id != 0)
            rows << row;
    const bool ofSeries =
        std::any_of(rows.cbegin(), rows.cend(), [](const TBookingRow &r) { return r.series; });
    // The scope question comes up only when a chosen row is part of a series; otherwise scope 0
    // cancels just the chosen ids.
    const int scope = ofSeries ? AskScope(TextByKey(QStringLiteral("seriesscopedelete"))) : 0;
    if (scope < 0)
        return false;
    if (scope == 0) {
        FData->Cancel(ids);
        return true;
    }
    // Sorted by start so that the earliest chosen row of each series is planned first. For
    // example, with rows of one series at 10:00 and 12:00, only the 10:00 row is planned with the
    // scope and the 12:00 row is skipped through done.
    std::sort(rows.begin(), rows.end(),
              [](const TBookingRow &a, const TBookingRow &b) { return a.start < b.start; });
    TBookingChange change;
    QSet<qint64> done;
    for (const TBookingRow &row : rows) {
        if (row.series == 0) {
            // A row outside any series is listed only among the items before.
            change.itemsBefore << row;
        } else if (!done.contains(row.series)) {
            done.insert(row.series);
            const TBookingChange part = series.PlanDelete(row, TBookingSeries::Scope(scope));
            change.itemsBefore << part.itemsBefore;
            change.itemsAfter << part.itemsAfter;
            change.seriesBefore << part.seriesBefore;
            change.seriesAfter << part.seriesAfter;
        }
    }
    // The whole combined change is written in one call and kept in FWritten.
    series.Write(change);
    FWritten = change;
    return true;
}
