/*
 * Searches for free stretches and books one. Search reads the criteria boxes, asks
 * TReservesData::FindFree, keeps the result in FFound and lists it row for row in tvFound, so a
 * table row's index is its index in FFound. ReserveRow books that stretch for the typed customer.
 * When the stretch is no longer free it searches again; on success it records the resource and day
 * for the opener and returns the form.
 */
#include "TfFindFree.h"
#include "dataaccess/TovDialogs.h"

#include "SchedulingRun.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"
#include "TfDoReserve.h"
#include "TReservationList.h"
#include "TReservesData.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The default search spans seven days inclusive: the end box starts at the from date plus six
// days.
constexpr int DefaultDays = 7;
constexpr int DefaultMinutes = 60;

// Date boxes with a popup calendar, shown as day.month.year.
QDateEdit *dateBox(const QDate &date, QWidget *parent)
{
    auto *box = new QDateEdit(date, parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return box;
}
} // namespace

TfFindFree::TfFindFree(TReservesData *data, const QDate &from, QWidget *parent)
    : TAdvancedForm(parent), FData(data)
{
    setObjectName(QStringLiteral("fFindFree"));
    setWindowTitle(TextByKey(QStringLiteral("::TfFindFree")));
    setAttribute(Qt::WA_DeleteOnClose);
    deFrom = dateBox(from, this);
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deTo = dateBox(from.addDays(DefaultDays - 1), this);
    deTo->setObjectName(QStringLiteral("deTo"));
    // Three columns: resource, date and the free period.
    tvFound = new QTableWidget(0, 3, this);
    tvFound->setObjectName(QStringLiteral("tvFound"));
    tvFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFound->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFound->verticalHeader()->hide();
    tvFound->horizontalHeader()->setStretchLastSection(true);
    tvFound->setHorizontalHeaderLabels({TextByKey(QStringLiteral("resource")),
                                        TextByKey(QStringLiteral("::date")),
                                        TextByKey(QStringLiteral("::choosetheavailableperiod"))});
    btRent = new QPushButton(QStringLiteral("::rentresource"), this);
    btRent->setObjectName(QStringLiteral("btRent"));
    btRent->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("AddRent")));
    btExit = new QPushButton(QStringLiteral("::goexit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("ModalBack")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btRent);
    buttons->addWidget(btExit);
    auto *results = new QVBoxLayout;
    results->addWidget(tvFound, 1);
    results->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildCriteria());
    layout->addLayout(results, 1);
    // Activating a result row, for example by double-click or Enter, books it at once. The button
    // books the current row, which is -1 when none is current; ReserveRow refuses that.
    connect(tvFound, &QTableWidget::cellActivated, this, [this](int row, int) { ReserveRow(row); });
    connect(btRent, &QPushButton::clicked, this, [this] { ReserveRow(tvFound->currentRow()); });
    connect(btExit, &QPushButton::clicked, this, &TfFindFree::ModalReturn);
}

QWidget *TfFindFree::buildCriteria()
{
    auto *box = new QGroupBox(QStringLiteral("::findfreecriteria"), this);
    auto *form = new QFormLayout(box);
    seMinutes = new QSpinBox(box);
    seMinutes->setObjectName(QStringLiteral("seMinutes"));
    // From one minute to a whole day, in quarter-hour steps.
    seMinutes->setRange(1, 24 * 60);
    seMinutes->setSingleStep(15);
    seMinutes->setValue(DefaultMinutes);
    lbResources = new QListWidget(box);
    lbResources->setObjectName(QStringLiteral("lbResources"));
    // Several resources can be chosen; each item carries its resource id for chosenResources.
    lbResources->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const TSchedulerResource &r : FData->Resources()) {
        auto *item = new QListWidgetItem(r.name, lbResources);
        item->setData(Qt::UserRole, r.id);
    }
    edCustomer = new QLineEdit(box);
    edCustomer->setObjectName(QStringLiteral("edCustomer"));
    // The same customer length limit as the reserve form.
    edCustomer->setMaxLength(TfDoReserve::CustomerLength);
    btSearch = new QPushButton(QStringLiteral("::findfreesearch"), box);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    btSearch->setDefault(true);
    form->addRow(QStringLiteral("::findfreefrom"), deFrom);
    form->addRow(QStringLiteral("::findfreeto"), deTo);
    form->addRow(QStringLiteral("::findfreeminutes"), seMinutes);
    form->addRow(QStringLiteral("::findfreeresources"), lbResources);
    form->addRow(QStringLiteral("::entercustomer"), edCustomer);
    form->addRow(btSearch);
    connect(btSearch, &QPushButton::clicked, this, &TfFindFree::Search);
    return box;
}

QList<qint64> TfFindFree::chosenResources() const
{
    QList<qint64> ids;
    // Empty when nothing is selected; FindFree receives the empty list as it is.
    for (const QListWidgetItem *item : lbResources->selectedItems())
        ids << item->data(Qt::UserRole).toLongLong();
    return ids;
}

void TfFindFree::Search()
{
    try {
        // The boxes' dates and minimum length are passed unchanged; an error is shown and leaves
        // the result empty.
        FFound = FData->FindFree(deFrom->date(), deTo->date(), chosenResources(), seMinutes->value());
    } catch (const std::exception &error) {
        FFound.clear();
        SchedulingRun::ShowError(FData->Dialogs(), error);
    }
    tvFound->setRowCount(int(FFound.size()));
    for (int i = 0; i < FFound.size(); ++i) {
        const TReservePeriods::FreeStretch &f = FFound[i];
        // The date column shows the stretch's start day at midnight through DateTimeText; the
        // period column shows the span itself.
        const QStringList cells{FData->ResourceName(f.resourceId),
                                TReservationList::DateTimeText(f.span.start.date().startOfDay()),
                                TReservePeriods::PeriodText(f.span)};
        for (int c = 0; c < cells.size(); ++c)
            tvFound->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    tvFound->resizeColumnsToContents();
    // The first row is selected so the button has a row to book.
    if (!FFound.isEmpty())
        tvFound->selectRow(0);
    else
        FData->Dialogs().Message(TextByKey(QStringLiteral("findfreenothing")));
}

bool TfFindFree::ReserveRow(int row)
{
    if (row < 0 || row >= FFound.size())
        return false;
    // Copied because the Search calls below replace FFound.
    const TReservePeriods::FreeStretch f = FFound[row];
    try {
        const TReservesData::Outcome outcome = FData->Reserve(f.resourceId, f.span, edCustomer->text());
        // Any outcome other than Reserved is reported as nothing free.
        if (outcome.kind != TReservesData::Outcome::Reserved) {
            FData->Dialogs().Message(TextByKey(QStringLiteral("reservenothingfree")));
            Search(); // taken meanwhile: show what is free now
            return false;
        }
    } catch (const std::exception &error) {
        SchedulingRun::ShowError(FData->Dialogs(), error);
        Search();
        return false;
    }
    FReserved = true;
    // Kept for the opener, which reloads and selects the new rows of this resource and day.
    FResourceId = f.resourceId;
    FDay = f.span.start.date();
    ModalReturn();
    return true;
}
