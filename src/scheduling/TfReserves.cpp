#include "TfReserves.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovLiveSubscription.h"
#include "net/LiveEventNames.h"
#include "SchedulingRun.h"
#include "shell/FormRegistry.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"
#include "TfCalendarExport.h"
#include "TfCancelReserve.h"
#include "TfDoReserve.h"
#include "TfFindFree.h"
#include "TfSeriesCollisions.h"
#include "TReservationList.h"
#include "TReservesData.h"
#include "TSchedulerModel.h"
#include "TSchedulerMonthsNavigator.h"
#include "TSchedulerView.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace
{
const QDate EmptyDate(1900, 1, 1); // shown as an empty box
constexpr int ListRowHeight = 20;
constexpr int ListWidths[] = {94, 93, 136, 127};
const char *const ListHeadings[] = {"contact", "resource", "startrent", "finishrent"};
constexpr int RulerMinutes = 30;
constexpr int ResourceListWidth = 200;
constexpr int ResourcesPerPage = 5;
constexpr int NameColumnLimit = 220; // longer names are cut, and read in full from the tip
} // namespace

TfReserves::TfReserves(TovSession &session, QWidget *parent)
    : TAdvancedForm(session, parent), FData(new TReservesData(session, this))
{
    setObjectName(QStringLiteral("fReserves"));
    AskScope = [](const QString &question, bool onlyThisOne) {
        return SchedulingRun::AskSeriesScope(TextByKey(QStringLiteral("::TfReserves")), question,
                                             onlyThisOne);
    };
    ChooseOnCollisions = TfSeriesCollisions::AskOver(this);
    setWindowTitle(TextByKey(QStringLiteral("::TfReserves")));
    FModel = new TSchedulerModel(this);
    FModel->SetTimeScale(RulerMinutes);
    FModel->SetWorkTime(QTime(0, 0), QTime(23, 59, 59)); // every hour of every day is bookable
    FModel->SetDate(QDate::currentDate());
    FScheduler = new TSchedulerView(FModel, this);
    CurrentGridToPrint = FScheduler;
    FScheduler->setObjectName(QStringLiteral("schReserves"));
    FScheduler->AllowMoveToOtherResource = false;
    FScheduler->AllowDelete = false;
    FScheduler->AllowResize = true;
    FScheduler->ColumnsPerPage = ResourcesPerPage;
    FScheduler->ShowMessages = false;
    FScheduler->HeaderLines = 3;
    FScheduler->MinimumColumnWidth = 80; // a page of resources beside the calendars at 1000 pixels
    FNavigator = new TSchedulerMonthsNavigator(FModel, this);
    FNavigator->setObjectName(QStringLiteral("dnReserves"));

    auto *corner = new QWidget(this);
    auto *right = new QVBoxLayout(corner);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(FNavigator);
    right->addWidget(buildReservationList(), 1);
    // The user shares the width out: long names want a wide list, many resources a wide scheduler.
    spBody = new QSplitter(Qt::Horizontal, this);
    spBody->setObjectName(QStringLiteral("spReserves"));
    spBody->setChildrenCollapsible(false);
    spBody->addWidget(buildResourceSide());
    spBody->addWidget(FScheduler);
    spBody->addWidget(corner);
    spBody->setStretchFactor(1, 1);
    connect(spBody, &QSplitter::splitterMoved, this, &TfReserves::fitListColumns);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildTopBar());
    layout->addWidget(spBody, 1);
    connectScheduler();

    FLive = new TovLiveSubscription(session.Settings().Client(), this);
    // Reservations of every resource and day are listed here: any booking change is worth a reload.
    FLive->WatchTable(QString(ovnet::live::kBookings));
    FLive->SubscribeNow(); // before reading: a booking committed meanwhile is read or announced
    connect(FLive, &TovLiveSubscription::notified, this, [this] { run([this] { ReloadReservations(); }); });

    run([this] {
        FData->LoadResources();
        for (const TSchedulerResource &r : FData->Resources()) {
            lbResources->addItem(r.name);
            lbResources->item(lbResources->count() - 1)->setToolTip(r.name);
        }
        LoadReservations();
    });
    ShowAllResources();
}

QWidget *TfReserves::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("::atdate"), bar);
    deAtDate = new QDateEdit(bar);
    deAtDate->setObjectName(QStringLiteral("deAtDate"));
    deAtDate->setCalendarPopup(true);
    deAtDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    deAtDate->setMinimumDate(EmptyDate);
    deAtDate->setSpecialValueText(QStringLiteral(" "));
    deAtDate->setDate(QDate::currentDate()); // before the signal is connected: no reload yet
    caption->setBuddy(deAtDate);
    auto *clear = new QToolButton(bar);
    clear->setObjectName(QStringLiteral("btClearDate"));
    clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear->setToolTip(TextByKey(QStringLiteral("sprpanelclear")));
    btRent = new QPushButton(QStringLiteral("::rentresource"), bar);
    btRent->setObjectName(QStringLiteral("btRent"));
    btRent->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("AddRent")));
    btDeleteRent = new QPushButton(QStringLiteral("::deleterent"), bar);
    btDeleteRent->setObjectName(QStringLiteral("btDeleteRent"));
    btDeleteRent->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("DelRent")));
    btFindFree = new QPushButton(QStringLiteral("::findfree"), bar);
    btFindFree->setObjectName(QStringLiteral("btFindFree"));
    btPrint = CreatePrintButton(bar); // the print button's menu prints the scheduler
    auto *btExport = new QPushButton(TextByKey(QStringLiteral("calexport")), bar);
    btExport->setObjectName(QStringLiteral("btCalendarExport"));
    connect(btExport, &QPushButton::clicked, this, [this] {
        const QDate from = deAtDate->date() > EmptyDate ? deAtDate->date() : QDate::currentDate();
        TfCalendarExport dialog(*FData->Session().Settings().Client(), FData->Dialogs(), -1,
                                TextByKey(QStringLiteral("calexportall")), FData->Resources(), 0,
                                QDate(from.year(), from.month(), 1), this);
        dialog.exec();
    });
    for (QWidget *w : std::initializer_list<QWidget *>{caption, deAtDate, clear, btRent, btDeleteRent,
                                                       btFindFree, btPrint, btExport})
        row->addWidget(w);
    row->addStretch();
    connect(deAtDate, &QDateEdit::dateChanged, this, [this] { run([this] { LoadReservations(); }); });
    connect(clear, &QToolButton::clicked, this, [this] { SetAtDate({}); });
    connect(btRent, &QPushButton::clicked, this, &TfReserves::OpenReserve);
    connect(btDeleteRent, &QPushButton::clicked, this, &TfReserves::OpenCancel);
    connect(btFindFree, &QPushButton::clicked, this, &TfReserves::OpenFindFree);
    return bar;
}

QWidget *TfReserves::buildResourceSide()
{
    auto *side = new QWidget(this);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    btAllResources = new QPushButton(QStringLiteral("::all_resources"), side);
    btAllResources->setObjectName(QStringLiteral("btAllResources"));
    QFont bold = btAllResources->font();
    bold.setBold(true);
    btAllResources->setFont(bold);
    lbResources = new QListWidget(side);
    lbResources->setObjectName(QStringLiteral("lbResources"));
    // A long name wraps onto a second line rather than running under the edge.
    lbResources->setWordWrap(true);
    lbResources->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbResources->setTextElideMode(Qt::ElideRight);
    column->addWidget(btAllResources);
    column->addWidget(lbResources, 1);
    connect(btAllResources, &QPushButton::clicked, this, &TfReserves::ShowAllResources);
    connect(lbResources, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ShowOnlyResource(lbResources->row(item)); });
    return side;
}

QWidget *TfReserves::buildReservationList()
{
    tvReserves = new QTableWidget(1, 4, this);
    tvReserves->setObjectName(QStringLiteral("tvReserves"));
    tvReserves->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvReserves->setSelectionMode(QAbstractItemView::ExtendedSelection); // a split's pieces together
    tvReserves->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvReserves->verticalHeader()->hide();
    tvReserves->verticalHeader()->setDefaultSectionSize(ListRowHeight);
    QStringList headings;
    for (int i = 0; i < 4; ++i) {
        tvReserves->setColumnWidth(i, ListWidths[i]);
        headings << TextByKey(QLatin1String(ListHeadings[i]));
    }
    tvReserves->setHorizontalHeaderLabels(headings);
    connect(tvReserves, &QTableWidget::cellClicked, this, [this](int row, int) { ChooseListRow(row); });
    connect(tvReserves, &QTableWidget::cellActivated, this, [this](int row, int) { ChooseListRow(row); });
    return tvReserves;
}

void TfReserves::connectScheduler()
{
    connect(FScheduler, &TSchedulerView::eventMoved, this,
            [this](qint64 id, qint64, const QDateTime &start, const QDateTime &finish) {
                MoveReservation(id, start, finish);
            });
    connect(FScheduler, &TSchedulerView::undoRequested, this, &TfReserves::UndoSeries);
    connect(FScheduler, &TSchedulerView::moveRefused, this,
            [this] { FData->Dialogs().Message(TextByKey(QStringLiteral("slotisbusy"))); });
    connect(FModel, &TSchedulerModel::layoutChanged, this, &TfReserves::rebuildList);
    connect(FModel, &TSchedulerModel::selectionChanged, this, &TfReserves::rebuildList);
    connect(FModel, &TSchedulerModel::dateChanged, this, &TfReserves::navigatorMoved);
}

// The design widths at least, wider where a text would be cut; in a narrow list the two names share
// what is in sight (cut names read in full from the tip) and the dates follow by scrolling.
void TfReserves::fitListColumns()
{
    const int nameLimit = std::min(NameColumnLimit, std::max(80, tvReserves->viewport()->width() / 2 - 2));
    for (int c = 0; c < 4; ++c) {
        const int wanted = std::max(ListWidths[c], FContentWidths[c]);
        tvReserves->setColumnWidth(c, c < 2 ? std::min(wanted, nameLimit) : wanted);
    }
}

// The texts are measured once a rebuild; moving the splitter only shares the width out again.
void TfReserves::measureListColumns()
{
    tvReserves->resizeColumnsToContents();
    for (int c = 0; c < 4; ++c)
        FContentWidths[c] = tvReserves->columnWidth(c);
    fitListColumns();
}

// Once the width is known: the list its design width, the scheduler the rest.
void TfReserves::showEvent(QShowEvent *event)
{
    TAdvancedForm::showEvent(event);
    if (FSplitPlaced)
        return;
    FSplitPlaced = true;
    QTimer::singleShot(0, this, [this] { // after the layout has given the splitter its width
        // The resources as wide as their names (within limits), the calendars and the list what the
        // calendars need or the list's design width where the window is wide, the scheduler the rest.
        const int width = spBody->width();
        int names = 0;
        for (int i = 0; i < lbResources->count(); ++i)
            names = qMax(names, lbResources->fontMetrics().horizontalAdvance(lbResources->item(i)->text()));
        const int resources = qBound(120, names + 30, qMin(ResourceListWidth, width / 7)); // long ones wrap
        const int design = ListWidths[0] + ListWidths[1] + ListWidths[2] + ListWidths[3];
        const int list = qMax(FNavigator->minimumSizeHint().width() + 12, qMin(design, width * 3 / 10));
        spBody->setSizes({resources, qMax(0, width - resources - list), list});
        fitListColumns();
    });
}

QDate TfReserves::AtDate() const
{
    return deAtDate->date() == EmptyDate ? QDate() : deAtDate->date();
}

void TfReserves::SetAtDate(const QDate &date)
{
    deAtDate->setDate(date.isValid() ? date : EmptyDate);
}

QWidget *TfReserves::PrintTarget() const
{
    return FScheduler;
}

void TfReserves::LoadReservations()
{
    FData->LoadReservations(AtDate());
    refreshScheduler();
}

void TfReserves::ReloadReservations()
{
    QScrollBar *h = FScheduler->horizontalScrollBar(), *v = FScheduler->verticalScrollBar();
    const int left = h->value(), top = v->value();
    LoadReservations();
    h->setValue(left);
    v->setValue(top);
}

// The box never shows a date after the day the scheduler moved to: earlier rows are loaded then.
void TfReserves::navigatorMoved(const QDate &date)
{
    if (AtDate().isValid() && date < AtDate())
        SetAtDate(date);
}

void TfReserves::ShowAllResources()
{
    showResources({});
}

void TfReserves::ShowOnlyResource(int row)
{
    if (row >= 0 && row < FData->Resources().size())
        showResources({FData->Resources().at(row).id});
}

void TfReserves::showResources(const QList<qint64> &ids)
{
    FVisible = ids;
    refreshScheduler();
}

void TfReserves::refreshScheduler()
{
    QList<TSchedulerResource> shown;
    for (const TSchedulerResource &r : FData->Resources())
        if (FVisible.isEmpty() || FVisible.contains(r.id))
            shown << r;
    FModel->SetResources(shown);
    FModel->SetEvents(FData->Reservations());
    markBusyDays();
}

// The navigator's bold days: every day a reservation of a shown resource touches.
void TfReserves::markBusyDays()
{
    QSet<qint64> shown;
    for (const TSchedulerResource &r : FModel->Resources())
        shown.insert(r.id);
    QSet<QDate> days;
    for (const TSchedulerEvent &e : FData->Reservations()) {
        if (!shown.contains(e.resourceId) || !e.start.isValid() || e.finish < e.start)
            continue;
        const QDate last = e.finish.addSecs(-1).date();
        for (QDate d = e.start.date(); d <= last && d.isValid(); d = d.addDays(1))
            days.insert(d);
        days.insert(e.start.date());
    }
    FNavigator->SetBoldDays(days);
}

void TfReserves::rebuildList()
{
    if (FRebuildingList)
        return;
    FRebuildingList = true;
    const QList<TReservationList::Row> rows =
        TReservationList::Rows(FData->Reservations(), FData->Resources());
    tvReserves->clearContents();
    tvReserves->setRowCount(qMax<qsizetype>(1, rows.size()));
    int selected = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TReservationList::Row &r = rows[i];
        const QStringList cells{r.customer, r.resource, TReservationList::DateTimeText(r.start),
                                TReservationList::DateTimeText(r.finish)};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            item->setData(Qt::UserRole, r.id);
            tvReserves->setItem(i, c, item);
        }
        if (r.id == FModel->SelectedEvent())
            selected = i;
    }
    measureListColumns();
    tvReserves->selectRow(selected);
    for (int i = 0; i < rows.size(); ++i) // the other pieces of a split reservation too
        if (i != selected && FModel->IsEventSelected(rows[i].id))
            tvReserves->selectionModel()->select(tvReserves->model()->index(i, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FRebuildingList = false;
}

void TfReserves::ChooseListRow(int row)
{
    const QTableWidgetItem *item = tvReserves->item(row, 0);
    if (!item)
        return;
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    if (const TSchedulerEvent *e = FModel->FindEvent(id))
        focusReservation(id, e->resourceId, e->start.date());
    else
        for (const TSchedulerEvent &r : FData->Reservations())
            if (r.id == id)
                focusReservation(id, r.resourceId, r.start.date());
}

// The reservation's resource is chosen in the list and shown beside those shown already, its day too,
// and it becomes the scheduler's selection, scrolled into view.
void TfReserves::focusReservation(qint64 id, qint64 resourceId, const QDate &day)
{
    focusResource(resourceId);
    showDay(day);
    if (!FVisible.isEmpty() && !FVisible.contains(resourceId))
        showResources(FVisible + QList<qint64>{resourceId});
    FModel->SetSelectedEvent(id);
    FScheduler->EnsureEventVisible(id);
}

void TfReserves::focusResource(qint64 resourceId)
{
    for (int i = 0; i < FData->Resources().size(); ++i)
        if (FData->Resources().at(i).id == resourceId)
            lbResources->setCurrentRow(i);
}

// A day already among the shown ones leaves them be; another starts as many days from it.
void TfReserves::showDay(const QDate &day)
{
    if (day.isValid() && (day < FModel->Date() || day > FModel->LastDate()))
        FModel->SetDays(day, FModel->DayCount());
}

bool TfReserves::MoveReservation(qint64 id, const QDateTime &start, const QDateTime &finish)
{
    const TSchedulerEvent *shown = FModel->FindEvent(id);
    if (!shown)
        return false;
    const qint64 resource = shown->resourceId;
    bool moved = false;
    run([&] {
        TovMainSettings &settings = FData->Session().Settings();
        TBookingSeries series(*settings.Client(), settings.GenId());
        if (const TBookingRow item = series.Item(id); item.series != 0) {
            moved = moveSeriesItem(series, item, start, finish);
            LoadReservations();
            return;
        }
        FLastChange.reset(); // Ctrl+Z undoes the last series operation only while it is the last
        moved = FData->Move(id, resource, start, finish);
        if (!moved)
            FData->Dialogs().Message(TextByKey(QStringLiteral("reservationgone")));
        LoadReservations();
    });
    return moved;
}

// A reservation of a series: this one, it and the following or the whole series move by the same
// time within their days; to another day only this one. Dates taken are asked about as when booking.
bool TfReserves::moveSeriesItem(TBookingSeries &series, const TBookingRow &item, const QDateTime &start,
                                const QDateTime &finish)
{
    const int scope =
        AskScope(TextByKey(QStringLiteral("seriesscopechange")), start.date() != item.start.date());
    if (scope < 0)
        return false;
    TBookingRow wanted = item;
    wanted.start = start;
    wanted.finish = finish;
    QString error;
    TBookingChange change = series.PlanEdit(item, wanted, TBookingSeries::Scope(scope), &error);
    if (!error.isEmpty()) {
        FData->Dialogs().Message(error);
        return false;
    }
    const auto outcome = series.WriteChecked(change, ChooseOnCollisions);
    if (outcome == TBookingSeries::Outcome::Written)
        FLastChange = change;
    if (outcome == TBookingSeries::Outcome::NothingLeft)
        FData->Dialogs().Message(TextByKey(QStringLiteral("seriesnothingleft")));
    return outcome == TBookingSeries::Outcome::Written;
}

void TfReserves::UndoSeries()
{
    if (!FLastChange)
        return;
    const TBookingChange change = *std::exchange(FLastChange, std::nullopt);
    run([&] {
        TovMainSettings &settings = FData->Session().Settings();
        TBookingSeries series(*settings.Client(), settings.GenId());
        if (series.StillAsWritten(change))
            series.Write(change.Reversed());
        else
            FData->Dialogs().Message(TextByKey(QStringLiteral("appointmentchanged")));
        LoadReservations();
    });
}

void TfReserves::OpenReserve()
{
    const qint64 resource = FModel->SelectionResource();
    const QSet<qint64> before = reservationIds();
    auto *sub = new TfDoReserve(FData, resource, {FModel->SelectionStart(), FModel->SelectionFinish()});
    ShowAdvModal(sub, [this, before](TAdvancedForm *sender) {
        auto *form = static_cast<TfDoReserve *>(sender);
        if (form->Reserved())
            FLastChange = form->WrittenSeries();
        if (form->Reserved())
            afterReserve(form->ResourceId(), form->Day(), before);
    });
}

void TfReserves::OpenFindFree()
{
    const QSet<qint64> before = reservationIds();
    auto *sub = new TfFindFree(FData, AtDate().isValid() ? AtDate() : QDate::currentDate());
    ShowAdvModal(sub, [this, before](TAdvancedForm *sender) {
        auto *form = static_cast<TfFindFree *>(sender);
        if (form->Reserved())
            afterReserve(form->ResourceId(), form->Day(), before);
    });
}

QSet<qint64> TfReserves::reservationIds() const
{
    QSet<qint64> ids;
    for (const TSchedulerEvent &e : FData->Reservations())
        ids.insert(e.id);
    return ids;
}

void TfReserves::afterReserve(qint64 resourceId, const QDate &day, const QSet<qint64> &before)
{
    run([this] { LoadReservations(); });
    focusResource(resourceId);
    showDay(day);
    // The rows that were not there when the sub-form opened: the new reservations (and any another
    // desk made), wherever the reload sorts them.
    const QList<TSchedulerEvent> &all = FData->Reservations();
    QList<qint64> made; // every piece of a split reservation
    for (const TSchedulerEvent &e : all)
        if (!before.contains(e.id) && e.resourceId == resourceId && e.start.date() == day)
            made << e.id;
    FModel->SetSelectedEvents(made);
    rebuildList();
}

void TfReserves::OpenCancel()
{
    auto *sub = new TfCancelReserve(FData, FData->Resources()); // hidden ones too
    ShowAdvModal(sub, [this](TAdvancedForm *sender) {
        auto *form = static_cast<TfCancelReserve *>(sender);
        if (!form->Cancelled())
            return;
        FLastChange = form->WrittenSeries();
        showDay(QDate::currentDate());
        run([this] { LoadReservations(); });
    });
}

// Data operations throw; the window shows the error in the user's words and reloads, so it never
// keeps a change the server refused.
bool TfReserves::run(const std::function<void()> &action)
{
    return SchedulingRun::RunOrReload(FData->Dialogs(), action, [this] {
        FData->LoadReservations(AtDate());
        refreshScheduler();
    });
}

void RegisterReserves()
{
    RegisterFormClass<TfReserves>();
}
