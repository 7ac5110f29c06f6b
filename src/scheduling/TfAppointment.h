#pragma once

// The appointment book: one toggle button per resource group, a bold button that books, and the day
// scheduler with the selected group's appointments between the group's working hours. Groups with a
// slot size book fixed slots at the selected cell; groups without one keep a queue of 30-minute
// places, renumbered whenever one is added or removed. Every change is written at once and followed
// by a reload, so the screen shows the server's rows.

#include "shell/uAdvancedForm.h"
#include "TAppointmentSlots.h"
#include "TBookingSeries.h"
#include "TfAppointmentEventEditor.h"
#include "TSchedulerEvent.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTimer;
class TovLiveSubscription;
class TovMainSettings;
class TovSession;
class TovQuery;
class TSchedulerDateNavigator;
class TSchedulerModel;
class TSchedulerView;

class TfAppointment : public TAdvancedForm
{
    Q_OBJECT

public:
    // The queries bind to `settings` (the program's when null): a test runs two desks side by side.
    explicit TfAppointment(TovSession &session, QWidget *parent = nullptr);

    void InitTask() override { IDTask = 1; }

    // The current group, read from the groups query.
    qint64 GroupId() const;
    QString GroupName() const;
    int TimeSize() const;
    bool IsQueue() const { return TimeSize() == 0; }
    int SlotLength() const { return TAppointmentSlots::SlotLength(TimeSize()); }

    void SelectGroup(int index);
    void RefreshGroup();
    void CreateAppointment();
    void EditAppointment(qint64 id);
    // False when the move was refused (the row is gone, changed elsewhere, or the place is taken).
    bool MoveAppointment(qint64 id, const QDateTime &start, const QDateTime &finish);
    void DeleteAppointment(qint64 id);
    void UndoLastMove();
    void ExportCalendar(); // the group's or a resource's bookings of a period as an .ics file
    void Renumber(const QDate &date);
    // The shown day's appointments read again, as another desk changed them: the selection, the
    // scroll position and an open editor stay; the editor warns when its appointment changed.
    void ReloadDay();
    TovLiveSubscription *Live() const { return FLive; }
    bool ReentryGuardArmed() const;

    // How the modal parts run; tests fill the editor and answer instead of a user.
    std::function<int(TfAppointmentEventEditor &)> ExecEditor;
    std::function<bool(const QString &question)> Confirm;
    // A booking of a series: which occurrences a change or deletion is for (0 this one, 1 it and the
    // following, 2 the whole series, -1 none); only this one when it goes to another day.
    std::function<int(const QString &question, bool onlyThisOne)> AskScope;
    // The dates a series would meet other bookings on: true leaves them out, false writes nothing.
    std::function<int(const QList<TBookingSeries::Collision> &collisions, int occurrences)>
        ChooseOnCollisions;
    TBookingSeries &Series() { return *FSeries; }

    TSchedulerView *Scheduler() const { return FScheduler; }
    TfAppointmentEventEditor *OpenEditor() const { return FOpenEditor; }
    TSchedulerModel *SchedulerModel() const { return FModel; }
    QList<QPushButton *> GroupButtons() const { return FGroupButtons; }
    QPushButton *NewButton() const { return btNewAppointment; }

signals:
    void dayReloaded(); // by ReloadDay

private:
    struct LastMove {
        qint64 id;
        QDateTime start, finish; // where it was
        QDateTime movedStart;    // where it went
    };
    TovQuery *makeQuery(const QStringList &sql);
    void buildGroups();
    void buildLayout();
    void connectScheduler();
    QString groupText(const char *field) const;
    QList<TSchedulerEvent> readEvents() const;
    QList<TAppointmentSlots::Item> dayItems() const;
    std::unique_ptr<TfAppointmentEventEditor> makeEditor(const QString &caption);
    void placeEditor(QWidget &editor, const QRect &target) const; // target: viewport coordinates
    QList<QDateTime> dayStarts(const QDate &date) const;
    bool tryWrite(qint64 resource, const QDateTime &start, const QString &comment, const QString &phone);
    bool openItem(qint64 id);
    bool itemAsShown(qint64 id, const TSchedulerEvent *expected = nullptr);
    void watchDay();
    void checkOpenEditor();
    void writeItem(qint64 resource, const QDateTime &start, const QDateTime &finish, const QString &comment,
                   const QString &phone);
    bool placeIsFree(qint64 ignoreId, qint64 resource, const QDateTime &start, const QDateTime &finish);
    bool run(const std::function<void()> &action);
    bool createSeries(const TfAppointmentEventEditor &editor);
    bool changeSeries(const TBookingRow &item, const TBookingRow &wanted);
    bool deleteSeriesItem(const TBookingRow &item);
    bool writeChange(TBookingChange change);
    void undoChange();
    void activated();

    TovSession &FSession;
    TovMainSettings *FSettings;
    TovQuery *qGroups;
    TovQuery *qAppointments;
    TovQuery *qResources;
    TovQuery *qItem;
    TovQuery *qHolidays;
    QGroupBox *gbGroups = nullptr;
    QButtonGroup *FGroupSet = nullptr;
    QList<QPushButton *> FGroupButtons;
    QPushButton *btNewAppointment = nullptr;
    TSchedulerModel *FModel = nullptr;
    TSchedulerView *FScheduler = nullptr;
    TSchedulerDateNavigator *FNavigator = nullptr;
    QTimer *FReentryGuard = nullptr;
    std::optional<LastMove> FLastMove;
    std::optional<TBookingChange> FLastChange; // a series operation: undone as one step
    std::unique_ptr<TBookingSeries> FSeries;
    TovLiveSubscription *FLive = nullptr;
    QPointer<TfAppointmentEventEditor> FOpenEditor;
    TSchedulerEvent FEdited; // the appointment as the open editor was given it
};

void RegisterAppointmentBook();
