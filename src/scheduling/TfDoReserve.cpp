/*
 * Lets the user book one resource. The constructor builds the widgets, marks the busy days of the
 * shown month and picks a day, whose free periods fill the list. Choosing a period selects its
 * hours in a one-day scheduler model. Rent reads that model's selection and either writes one
 * reservation through TReservesData::Reserve or, with the repeat box on, plans and writes a series
 * through TBookingSeries, keeping the written change in FWritten. On failure the day is reloaded
 * and the form stays open; on success FReserved is set and ModalReturn closes the form.
 */
#include "TfDoReserve.h"
#include "dataaccess/TovDialogs.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovSession.h"
#include "SchedulingRun.h"
#include "shell/GlyphLoading.h"
#include "text/ErrorTexts.h"
#include "text/TextLoading.h"
#include "TfSeriesCollisions.h"
#include "TReservesData.h"
#include "TSchedulerDateNavigator.h"
#include "TSchedulerModel.h"
#include "TSchedulerView.h"
#include "TSeriesRuleEditor.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

using TReservePeriods::Span;

namespace
{
// The one-day scheduler's cells are an hour long, the same size as the extra hour ChoosePeriod
// adds.
constexpr int DayScaleMinutes = 60;

// Puts content in a group box titled with the given text key, so each part of the form carries a
// caption.
QGroupBox *captioned(const QString &key, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(key, parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}
} // namespace

TfDoReserve::TfDoReserve(TReservesData *data, qint64 resourceId, const Span &selection, QWidget *parent)
    : TAdvancedForm(parent), FData(data), FResourceId(resourceId)
{
    setObjectName(QStringLiteral("fDoReserve"));
    setWindowTitle(TextByKey(QStringLiteral("::TfDoReserve")));
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before anything can book, because rentSeries hands it to WriteChecked to ask about dates
    // that meet other reservations.
    ChooseOnCollisions = TfSeriesCollisions::AskOver(this);
    buildLayout();
    // When the passed selection has no start, the form opens on today.
    const QDate day = selection.start.isValid() ? selection.start.date() : QDate::currentDate();
    FNavigator->setSelectedDate(day);
    // Busy days are marked here once; after that, only a calendar page change or a failed Rent
    // marks them again.
    markBusyDays();
    ChooseDay(day);
    // Runs after ChooseDay, which selects the first free period, so a selection passed in from the
    // window replaces that default.
    if (selection.start.isValid())
        selectSpan(selection);
}

void TfDoReserve::buildLayout()
{
    lbPeriods = new QListWidget(this);
    lbPeriods->setObjectName(QStringLiteral("lbPeriods"));
    edCustomer = new QLineEdit(this);
    edCustomer->setObjectName(QStringLiteral("edCustomer"));
    // The same limit TfFindFree uses for its customer box.
    edCustomer->setMaxLength(CustomerLength);
    FDayModel = new TSchedulerModel(this);
    FDayModel->SetTimeScale(DayScaleMinutes);
    // The whole day is work time, so a free period at any hour has cells to select.
    FDayModel->SetWorkTime(QTime(0, 0), QTime(23, 59, 59));
    // The model holds only this form's resource, so selectSpan always selects in column 0.
    FDayModel->SetResources({{FResourceId, FData->ResourceName(FResourceId)}});
    FNavigator = new TSchedulerDateNavigator(FDayModel, this); // choosing a day shows it
    FNavigator->setObjectName(QStringLiteral("dnDate"));
    FNavigator->setSelectionMode(QCalendarWidget::SingleSelection);
    FDayView = new TSchedulerView(FDayModel, this);
    FDayView->setObjectName(QStringLiteral("schDay"));
    FDayView->AllowMove = false;
    FDayView->AllowDelete = false;
    FDayView->ShowMessages = false;
    btRent = new QPushButton(QStringLiteral("::rentresource"), this);
    btRent->setObjectName(QStringLiteral("btRent"));
    btRent->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("AddRent")));
    btRent->setDefault(true);
    btExit = new QPushButton(QStringLiteral("::goexit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setIcon(GlyphIcon(QStringLiteral("Buttons"), QStringLiteral("ModalBack")));

    auto *left = new QVBoxLayout;
    left->addWidget(captioned(QStringLiteral("::date"), FNavigator, this));
    left->addWidget(captioned(QStringLiteral("::choosetheavailableperiod"), lbPeriods, this), 1);
    left->addWidget(captioned(QStringLiteral("::entercustomer"), edCustomer, this));
    gbRepeat = new TSeriesRuleEditor(this);
    left->addWidget(gbRepeat);
    // The series starts with the time chosen in the day.
    connect(FDayModel, &TSchedulerModel::selectionChanged, this, [this] {
        // An invalid start means nothing is selected, and the rule's first date is left as it was.
        if (FDayModel->SelectionStart().isValid())
            gbRepeat->SetFirst(FDayModel->SelectionStart(), 0);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btRent);
    buttons->addWidget(btExit);
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(captioned(QStringLiteral("::choosethetime"), FDayView, this), 1);

    // Picking a day in the calendar refreshes the periods and the scheduler through ChooseDay.
    connect(FNavigator, &QCalendarWidget::selectionChanged, this,
            [this] { ChooseDay(FNavigator->selectedDate()); });
    // Turning the calendar's page marks the bold days again for the newly shown month.
    connect(FNavigator, &QCalendarWidget::currentPageChanged, this, &TfDoReserve::markBusyDays);
    connect(lbPeriods, &QListWidget::currentRowChanged, this, &TfDoReserve::ChoosePeriod);
    connect(btRent, &QPushButton::clicked, this, &TfDoReserve::Rent);
    connect(btExit, &QPushButton::clicked, this, &TfDoReserve::ModalReturn);
}

QDate TfDoReserve::Day() const
{
    return FNavigator->selectedDate();
}

// Days of the shown month (and the days around it the calendar shows) with rows of the resource.
void TfDoReserve::markBusyDays()
{
    // A null date clears the format of every day, so days from the previous page lose their bold.
    FNavigator->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(FNavigator->yearShown(), FNavigator->monthShown(), 1);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // For a shown month, the range runs from seven days before its first day to fourteen days
    // after the next month's first day, covering the neighbouring days the calendar grid shows.
    for (const QDate &d : FData->BusyDays(FResourceId, first.addDays(-7), first.addMonths(1).addDays(14)))
        FNavigator->setDateTextFormat(d, bold);
}

void TfDoReserve::ChooseDay(const QDate &day)
{
    // Setting the date emits selectionChanged, which calls ChooseDay again; that call finds the
    // date equal and does not set it again.
    if (FNavigator->selectedDate() != day)
        FNavigator->setSelectedDate(day);
    showDay(day);
    try { // the rows as they are now, whatever the window loaded
        FPeriods = TReservePeriods::FreePeriods(FData->DayTaken(FResourceId, day), day);
    } catch (const std::exception &error) {
        // After an error there are no periods, so the list stays empty and no period is chosen.
        FPeriods.clear();
        SchedulingRun::ShowError(FData->Dialogs(), error);
    }
    // Blocked so that refilling the list does not call ChoosePeriod on each row change; the first
    // period is chosen explicitly below instead.
    const QSignalBlocker block(lbPeriods);
    lbPeriods->clear();
    for (const Span &s : FPeriods)
        lbPeriods->addItem(TReservePeriods::PeriodText(s));
    // With no free period, nothing is selected here.
    if (!FPeriods.isEmpty()) {
        lbPeriods->setCurrentRow(0);
        ChoosePeriod(0);
    }
}

void TfDoReserve::showDay(const QDate &day)
{
    FDayModel->SetDate(day);
    QList<TSchedulerEvent> events;
    // The free periods are read fresh by ChooseDay, but the scheduler shows the window's loaded
    // reservations of this resource; the model's date picks which day appears.
    for (const TSchedulerEvent &e : FData->Reservations())
        if (e.resourceId == FResourceId)
            events << e;
    FDayModel->SetEvents(events);
}

// From the period's start to its end plus one hour: the hour cells around a period that does not
// begin or end on the hour still cover it; the split keeps only the free part.
void TfDoReserve::ChoosePeriod(int index)
{
    // An index outside the list, such as -1 when the list is emptied, does nothing.
    if (index >= 0 && index < FPeriods.size())
        selectSpan({FPeriods[index].start, FPeriods[index].finish.addSecs(3600)});
}

void TfDoReserve::selectSpan(const Span &span)
{
    // The last cell is the one holding the second before finish, so a span ending on the hour does
    // not take the next cell. With hour cells, 10:00 to 12:00 selects the cells of 10:00 and
    // 11:00. An empty or reversed span ends the selection at row 0.
    const int last = span.finish > span.start ? FDayModel->RowOf(span.finish.addSecs(-1)) : 0;
    FDayModel->SetSelection(0, FDayModel->RowOf(span.start), last);
    // Scrolls to the span's start so the chosen period is in sight.
    FDayView->EnsureRowVisible(FDayModel->RowOf(span.start));
}

bool TfDoReserve::Rent()
{
    // The user may have changed the selection after choosing a period, so it is read from the
    // model here rather than from FPeriods.
    const Span selection{FDayModel->SelectionStart(), FDayModel->SelectionFinish()};
    QString message;
    if (gbRepeat->IsRepeating()) {
        if (rentSeries(selection, &message)) {
            FReserved = true;
            ModalReturn();
            return true;
        }
        // An empty message means the user turned the series down or the plan gave no reason, so
        // nothing is shown.
        if (!message.isEmpty())
            FData->Dialogs().Message(message);
        return false;
    }
    try {
        // NoResource and NothingFree leave FReserved false and set the message shown below; any
        // other outcome counts as written.
        const TReservesData::Outcome outcome = FData->Reserve(FResourceId, selection, edCustomer->text());
        if (outcome.kind == TReservesData::Outcome::NoResource)
            message = TextByKey(QStringLiteral("reservenoresource"));
        else if (outcome.kind == TReservesData::Outcome::NothingFree)
            message = TextByKey(QStringLiteral("reservenothingfree"));
        else
            FReserved = true;
    } catch (const std::exception &error) {
        // A thrown error also leaves FReserved false, so it takes the same reload path.
        message = UserErrorText(QString::fromUtf8(error.what()));
    }
    if (!FReserved) {
        FData->Dialogs().Message(message);
        try { // another desk may have booked: show the day as it is now
            // Reloads from the same start the window last loaded from, so the loaded range stays
            // the one the window asked for.
            FData->LoadReservations(FData->LoadedFrom());
            markBusyDays();
            // Rebuilds this day's free periods and scheduler from the reloaded rows.
            ChooseDay(Day());
        } catch (const std::exception &error) {
            SchedulingRun::ShowError(FData->Dialogs(), error);
        }
        return false;
    }
    ModalReturn();
    return true;
}

// The selection's time on every date of the rule, in one transaction; dates taken are asked about.
bool TfDoReserve::rentSeries(const Span &selection, QString *message)
{
    // A zero id means no resource was chosen in the window.
    if (FResourceId == 0) {
        *message = TextByKey(QStringLiteral("reservenoresource"));
        return false;
    }
    // Moves the rule's first occurrence to the selection's start before FirstStart is read below.
    gbRepeat->SetFirst(selection.start, 0);
    const QDateTime first = gbRepeat->FirstStart();
    // An empty box is passed as a null QString.
    const QString customer = edCustomer->text().isEmpty() ? QString() : edCustomer->text();
    TovMainSettings &settings = FData->Session().Settings();
    TBookingSeries series(*settings.Client(), settings.GenId());
    try {
        // Each occurrence keeps the selection's length. For example, 10:00 to 11:30 is 5400
        // seconds, so an occurrence starting at 10:00 ends at 11:30. An empty change writes
        // nothing, and PlanCreate may leave a reason in message.
        TBookingChange change = series.PlanCreate({0,
                                                   FResourceId,
                                                   first,
                                                   first.addSecs(selection.start.secsTo(selection.finish)),
                                                   customer,
                                                   {},
                                                   0,
                                                   {}},
                                                  gbRepeat->Rule().ToRRule(), message);
        if (change.IsEmpty())
            return false;
        // WriteChecked asks ChooseOnCollisions about dates that meet other reservations; only
        // Written keeps the change for Ctrl+Z.
        switch (series.WriteChecked(change, ChooseOnCollisions)) {
        case TBookingSeries::Outcome::Written:
            FWritten = change;
            return true;
        case TBookingSeries::Outcome::NothingLeft:
            *message = TextByKey(QStringLiteral("seriesnothingleft"));
            return false;
        // The user backed out of the collision question, so no message is set and Rent shows
        // nothing.
        case TBookingSeries::Outcome::Cancelled:
            return false;
        }
    } catch (const std::exception &error) {
        *message = UserErrorText(QString::fromUtf8(error.what()));
    }
    // Reached after a caught error, whose text is left in message for Rent.
    return false;
}
