/*
 * Runs the appointment book form. The constructor builds the queries, the layout and the scheduler
 * wiring, then opens the groups and shows the first one. The current row of qGroups is the
 * selected group: SelectGroup moves that row, and GroupId, GroupName, TimeSize and groupText read
 * it, giving empty or zero when there are no groups. RefreshGroup reopens the resources and
 * appointments for that group and passes them to TSchedulerModel, while ReloadDay rereads only the
 * appointments. Live notifications on the shown day's resources trigger ReloadDay, and run wraps
 * each action so that a thrown error is shown and the group is refreshed.
 */
#include "TfAppointment.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/TovLiveSubscription.h"
#include "SchedulingRun.h"
#include "shell/FormRegistry.h"
#include "shell/GlyphLoading.h"
#include "shell/ovMsgQuest.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"
#include "TfAppointmentEventEditor.h"
#include "TfCalendarExport.h"
#include "TfCalendarFeeds.h"
#include "TfSeriesCollisions.h"
#include "TSchedulerDateNavigator.h"
#include "TSchedulerModel.h"
#include "TSchedulerView.h"

#include <QButtonGroup>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Fixed pixel height shared by the group toggle buttons and the create button.
constexpr int ButtonHeight = 32;
// The re-entry guard is started each time a create editor is accepted; for this many milliseconds
// afterwards, a cell double-click, an Enter or an event double-click opens no new editor.
constexpr int ReentryMs = 10;
} // namespace

TfAppointment::TfAppointment(TovSession &session, QWidget *parent)
    : TAdvancedForm(session, parent), FSession(session), FSettings(&session.Settings())
{
    setObjectName(QStringLiteral("fAppointment"));
    setWindowTitle(TextByKey(QStringLiteral("::TfAppointment")));
    qGroups = makeQuery({QStringLiteral("select"),
                         QStringLiteral("g.id, g.name, g.timesize, g.workstart, g.workfinish, g.commentname, "
                                        "g.resourcename"),
                         QString(), QStringLiteral("from"), QStringLiteral("hotel_resourcegroups g")});
    // The appointments of the group bound to :FGROUP; EVENTTYPE and OPTIONS are selected as the
    // constant 0 for every row, for SchedulingRun::EventColumns.
    qAppointments = makeQuery(
        {QStringLiteral("select"), QStringLiteral("i.id, i.name,"), QStringLiteral("i.DATESTART, i.DATEEND,"),
         QStringLiteral("r.name as RESOURCENAME, i.idresource as IDRESOURCE, i.PHONE,"),
         QStringLiteral("0 as EVENTTYPE, 0 as OPTIONS"), QString(), QStringLiteral("from"),
         QStringLiteral("hotel_resourceitems i, hotel_resources r, hotel_resourcegroups g"), QString(),
         QStringLiteral("where"), QStringLiteral("i.idresource = r.id AND r.idresourcegroup = g.id"),
         QString(), QStringLiteral("AND g.id = :FGROUP")});
    qResources = makeQuery(
        {QStringLiteral("select"), QStringLiteral("r.id, r.name"), QString(), QStringLiteral("from"),
         QStringLiteral("hotel_resources r, hotel_resourcegroups g"), QString(), QStringLiteral("where"),
         QStringLiteral("r.idresourcegroup = g.id"), QString(), QStringLiteral("AND g.id = :FGROUP")});
    // The one-row query that every write goes through: Append, Edit or Delete, then Post and
    // Resolve, on the row selected by :FID.
    qItem = makeQuery(
        {QStringLiteral("select"),
         QStringLiteral("i.id, i.name, i.idresource as IDRESOURCE, i.DATESTART, i.DATEEND, i.PHONE"),
         QString(), QStringLiteral("from"), QStringLiteral("hotel_resourceitems i"), QString(),
         QStringLiteral("where"), QStringLiteral("i.id = :FID")});
    qItem->SetTableName(QStringLiteral("HOTEL_RESOURCEITEMS"));
    qItem->SetKeyFields(QStringLiteral("ID;IDRESOURCE;NAME;PHONE"));
    // The resources whose holiday range covers :FDATE; makeEditor binds it to the selection start
    // before each editor opens.
    qHolidays =
        makeQuery({QStringLiteral("select h.resourceid"), QStringLiteral("from hotel_resourceholidays h"),
                   QStringLiteral("where h.datefrom <= :FDATE AND h.dateto >= :FDATE")});
    FReentryGuard = new QTimer(this);
    FReentryGuard->setSingleShot(true);
    FReentryGuard->setInterval(ReentryMs);
    // The default hooks show real dialogs; tests replace these members to answer without a user.
    ExecEditor = [](TfAppointmentEventEditor &editor) { return editor.exec(); };
    Confirm = [](const QString &question) {
        // The first button deletes (positions count from 1).
        return AskButtons(TextByKey(QStringLiteral("::TfAppointment")), question,
                          TextByKey(QStringLiteral("deleteappointmentbuttons"))) == 1;
    };
    AskScope = [](const QString &question, bool onlyThisOne) {
        return SchedulingRun::AskSeriesScope(TextByKey(QStringLiteral("::TfAppointment")), question,
                                             onlyThisOne);
    };
    // AskOver builds the collision chooser with this form as the parent of its dialog.
    ChooseOnCollisions = TfSeriesCollisions::AskOver(this);
    FSeries = std::make_unique<TBookingSeries>(*FSettings->Client(), FSettings->GenId());
    FLive = new TovLiveSubscription(FSettings->Client(), this);
    // Only the shown day's resources are watched: whatever comes is one reload.
    connect(FLive, &TovLiveSubscription::notified, this, [this] { run([this] { ReloadDay(); }); });
    // FModel only exists after buildLayout, so the dateChanged connection below must come after
    // this call.
    buildLayout();
    // The book holds the group's every day but hears only of the shown one: another day is read
    // again when it is shown.
    connect(FModel, &TSchedulerModel::dateChanged, this, [this] {
        // The subscription follows the newly shown date. The reload is skipped while qAppointments
        // is still closed, which is the case during construction before RefreshGroup has run.
        watchDay();
        if (qAppointments->Active())
            run([this] { ReloadDay(); });
    });
    // Groups must be open before buildGroups reads their rows; buildGroups leaves the cursor on
    // the first row, which RefreshGroup then shows.
    qGroups->Open();
    buildGroups();
    RefreshGroup();
}

TovQuery *TfAppointment::makeQuery(const QStringList &sql)
{
    // Every query is parented to this form and bound to the session's settings.
    return SchedulingRun::BoundQuery(this, *FSettings, sql);
}

void TfAppointment::buildLayout()
{
    gbGroups = new QGroupBox(TextByKey(QStringLiteral("appointmentgroups")), this);
    gbGroups->setObjectName(QStringLiteral("gbGroups"));
    new QHBoxLayout(gbGroups);
    FGroupSet = new QButtonGroup(this);
    FGroupSet->setExclusive(true);
    FModel = new TSchedulerModel(this);
    FModel->SetTimeScale(15);
    FScheduler = new TSchedulerView(FModel, this);
    FScheduler->setObjectName(QStringLiteral("schAppointments"));
    FScheduler->AllowMoveToOtherResource = false; // a move writes the times only
    FNavigator = new TSchedulerDateNavigator(FModel, this);
    FNavigator->setObjectName(QStringLiteral("dnAppointments"));
    FNavigator->setFocusPolicy(Qt::StrongFocus);
    auto *days = new QHBoxLayout;
    days->addWidget(FScheduler, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(FNavigator);
    // Becomes the print button when the form is initialised; it prints the day as shown.
    side->addWidget(CreatePrintButton(this));
    auto *exportButton = new QPushButton(TextByKey(QStringLiteral("calexport")), this);
    exportButton->setObjectName(QStringLiteral("btCalendarExport"));
    connect(exportButton, &QPushButton::clicked, this, &TfAppointment::ExportCalendar);
    side->addWidget(exportButton);
    auto *feedButton = new QPushButton(TextByKey(QStringLiteral("calfeed")), this);
    feedButton->setObjectName(QStringLiteral("btCalendarFeeds"));
    connect(feedButton, &QPushButton::clicked, this, [this] {
        // With no group there is nothing to feed.
        if (GroupId() == 0)
            return;
        TfCalendarFeeds dialog(*FSettings->Client(), FSession.Dialogs(), GroupId(),
                               TextByKey(QStringLiteral("calexportgroup")).arg(GroupName()),
                               FModel->Resources(), FModel->SelectionResource(), this);
        dialog.exec();
    });
    side->addWidget(feedButton);
    CurrentGridToPrint = FScheduler;
    side->addStretch();
    days->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(gbGroups);
    layout->addLayout(days, 1);
    connectScheduler();
}

void TfAppointment::connectScheduler()
{
    // A double-click books only on an empty cell and not just after an accepted editor;
    // double-clicking an event goes to eventDoubleClicked instead.
    connect(FScheduler, &TSchedulerView::cellDoubleClicked, this, [this] {
        if (!ReentryGuardArmed() && FModel->SelectedEvent() == 0)
            CreateAppointment();
    });
    connect(FScheduler, &TSchedulerView::eventDoubleClicked, this, &TfAppointment::EditAppointment);
    connect(FScheduler, &TSchedulerView::activated, this, &TfAppointment::activated);
    // The view's second argument is ignored: the appointment keeps its shown resource and only its
    // times are written.
    connect(FScheduler, &TSchedulerView::eventMoved, this,
            [this](qint64 id, qint64, const QDateTime &start, const QDateTime &finish) {
                MoveAppointment(id, start, finish);
            });
    connect(FScheduler, &TSchedulerView::moveRefused, this,
            [this] { FSession.Dialogs().Notice(TextByKey(QStringLiteral("slotisbusy")), true); });
    connect(FScheduler, &TSchedulerView::deleteRequested, this, &TfAppointment::DeleteAppointment);
    connect(FScheduler, &TSchedulerView::undoRequested, this, &TfAppointment::UndoLastMove);
}

// One toggle button per group, in the order the server returns them, then the bold create button.
void TfAppointment::buildGroups()
{
    // The group box's layout is the QHBoxLayout made in buildLayout, so the cast further down
    // holds.
    QLayout *row = gbGroups->layout();
    int index = 0;
    // The loop index is both the button's id in FGroupSet and the row offset that SelectGroup
    // walks in qGroups.
    for (qGroups->First(); !qGroups->Eof(); qGroups->Next(), ++index) {
        auto *button = new QPushButton(qGroups->FieldByName(QStringLiteral("NAME")).AsString(), gbGroups);
        button->setCheckable(true);
        button->setProperty("groupId", qGroups->FieldByName(QStringLiteral("ID")).AsInteger());
        button->setFixedSize(button->sizeHint().width() + 30, ButtonHeight);
        FGroupSet->addButton(button, index);
        row->addWidget(button);
        FGroupButtons << button;
        connect(button, &QPushButton::clicked, this, [this, index] { SelectGroup(index); });
    }
    // Checking the first button matches the First() at the end, so the checked button and the
    // query cursor agree.
    if (!FGroupButtons.isEmpty())
        FGroupButtons.first()->setChecked(true);
    btNewAppointment = new QPushButton(TextByKey(QStringLiteral("newappointment")), gbGroups);
    btNewAppointment->setObjectName(QStringLiteral("btNewAppointment"));
    btNewAppointment->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("AddRent")));
    QFont bold = btNewAppointment->font();
    bold.setBold(true);
    btNewAppointment->setFont(bold);
    btNewAppointment->setFixedSize(btNewAppointment->sizeHint().width() + 80, ButtonHeight);
    row->addWidget(btNewAppointment);
    static_cast<QHBoxLayout *>(row)->addStretch();
    connect(btNewAppointment, &QPushButton::clicked, this, &TfAppointment::CreateAppointment);
    qGroups->First();
}

QString TfAppointment::groupText(const char *field) const
{
    // An empty string when there are no groups, so callers such as ParseTimeOfDay get no field
    // read on an empty set.
    return qGroups->IsEmpty() ? QString() : qGroups->FieldByName(QLatin1String(field)).AsString();
}

qint64 TfAppointment::GroupId() const
{
    return qGroups->IsEmpty() ? 0 : qGroups->FieldByName(QStringLiteral("ID")).AsInteger();
}

QString TfAppointment::GroupName() const
{
    return groupText("NAME");
}

int TfAppointment::TimeSize() const
{
    // Zero with no groups, and IsQueue treats zero as a queue group.
    return qGroups->IsEmpty() ? 0 : int(qGroups->FieldByName(QStringLiteral("TIMESIZE")).AsInteger());
}

void TfAppointment::SelectGroup(int index)
{
    // Steps forward index rows from the first and stops at the end of the set, so the group
    // getters read the chosen row.
    qGroups->First();
    for (int i = 0; i < index && !qGroups->Eof(); ++i)
        qGroups->Next();
    if (QAbstractButton *button = FGroupSet->button(index))
        button->setChecked(true);
    FLastMove.reset(); // an undo belongs to the day it was made on
    run([this] { RefreshGroup(); });
}

void TfAppointment::RefreshGroup()
{
    // Closes, rebinds :FGROUP to the current GroupId and reopens; changing a parameter on an open
    // query would not reread it.
    const auto reopen = [this](TovQuery *query) {
        query->Close();
        query->ParamByName(QStringLiteral("FGROUP")).SetAsInteger(GroupId());
        query->Open();
    };
    // Resources go into the model before watchDay, which subscribes for FModel->Resources().
    reopen(qResources);
    FModel->SetWorkTime(TAppointmentSlots::ParseTimeOfDay(groupText("WORKSTART")),
                        TAppointmentSlots::ParseTimeOfDay(groupText("WORKFINISH")));
    QList<TSchedulerResource> resources;
    for (qResources->First(); !qResources->Eof(); qResources->Next())
        resources.append({qResources->FieldByName(QStringLiteral("ID")).AsInteger(),
                          qResources->FieldByName(QStringLiteral("NAME")).AsString()});
    FModel->SetResources(resources);
    // Queue groups hide the event messages in the view.
    FScheduler->ShowMessages = !IsQueue();
    watchDay(); // before reading: a booking committed meanwhile is read or announced
    reopen(qAppointments);
    FModel->SetEvents(readEvents());
}

void TfAppointment::watchDay()
{
    QList<qint64> ids;
    for (const TSchedulerResource &r : FModel->Resources())
        ids << r.id;
    FLive->WatchBookings(ids, FModel->Date());
    FLive->SubscribeNow();
}

void TfAppointment::ReloadDay()
{
    // The scroll positions are saved here and restored after SetEvents, so a live reload leaves
    // the user's view where it was.
    QScrollBar *h = FScheduler->horizontalScrollBar(), *v = FScheduler->verticalScrollBar();
    const int left = h->value(), top = v->value();
    qAppointments->Close();
    qAppointments->ParamByName(QStringLiteral("FGROUP")).SetAsInteger(GroupId());
    qAppointments->Open();
    FModel->SetEvents(readEvents());
    h->setValue(left);
    v->setValue(top);
    // Compared after the new events are in the model, so the editor is warned only about the
    // server's current row.
    checkOpenEditor();
    emit dayReloaded();
}

void TfAppointment::checkOpenEditor()
{
    if (!FOpenEditor)
        return;
    // FEdited is the copy EditAppointment gave the editor. Any difference in start, finish,
    // resource, name or phone warns, and WarnChanged(true) means the appointment is gone.
    const TSchedulerEvent *now = FModel->FindEvent(FEdited.id);
    if (!now || now->start != FEdited.start || now->finish != FEdited.finish ||
        now->resourceId != FEdited.resourceId || now->message != FEdited.message || now->hint != FEdited.hint)
        FOpenEditor->WarnChanged(!now);
}

QList<TSchedulerEvent> TfAppointment::readEvents() const
{
    QList<TSchedulerEvent> events;
    TovQuery &q = *qAppointments;
    // The column lookups are made once; EventOfRow then reads the current row on each pass.
    const SchedulingRun::EventColumns columns(q);
    const TovField &resourceName = q.FieldByName(QStringLiteral("RESOURCENAME"));
    const TovField &name = q.FieldByName(QStringLiteral("NAME"));
    const TovField &phone = q.FieldByName(QStringLiteral("PHONE"));
    for (q.First(); !q.Eof(); q.Next()) {
        TSchedulerEvent e = SchedulingRun::EventOfRow(columns);
        // message and hint carry NAME and PHONE, and itemAsShown and checkOpenEditor compare
        // against exactly these fields.
        e.caption = resourceName.AsString();
        e.message = name.AsString();
        e.hint = phone.AsString();
        e.extra.insert(QStringLiteral("IDRESOURCE"), e.resourceId);
        e.extra.insert(QStringLiteral("PHONE"), phone.Value());
        events << e;
    }
    return events;
}

QList<TAppointmentSlots::Item> TfAppointment::dayItems() const
{
    QList<TAppointmentSlots::Item> items;
    // The id, start and finish of each event the model holds, as input for TAppointmentSlots'
    // queue placing and renumbering.
    for (const TSchedulerEvent &e : FModel->Events())
        items.append({e.id, e.start, e.finish});
    return items;
}

bool TfAppointment::ReentryGuardArmed() const
{
    return FReentryGuard->isActive();
}

// Enter on the scheduler: the selected appointment is edited, an empty cell is booked.
void TfAppointment::activated()
{
    // A selected event is edited even while the guard is armed; only creation is held back.
    if (FModel->SelectedEvent() != 0)
        EditAppointment(FModel->SelectedEvent());
    else if (!ReentryGuardArmed())
        CreateAppointment();
}

// Data operations throw; the book shows the error in the user's words and reloads the day, so the
// screen never keeps a change the server refused.
bool TfAppointment::run(const std::function<void()> &action)
{
    // Returns RunOrReload's result; CreateAppointment and DeleteAppointment stop when it is false.
    return SchedulingRun::RunOrReload(FSession.Dialogs(), action, [this] { RefreshGroup(); });
}

void TfAppointment::ExportCalendar()
{
    if (GroupId() == 0)
        return;
    // The export dialog starts at the first of the shown month, so a shown date of the 17th of
    // some month proposes the 1st of that month.
    const QDate shown = FModel->Date();
    TfCalendarExport dialog(*FSettings->Client(), FSession.Dialogs(), GroupId(),
                            TextByKey(QStringLiteral("calexportgroup")).arg(GroupName()), FModel->Resources(),
                            FModel->SelectionResource(), QDate(shown.year(), shown.month(), 1), this);
    dialog.exec();
}

void RegisterAppointmentBook()
{
    // Registers the form class with the shell's form registry.
    RegisterFormClass<TfAppointment>();
}
