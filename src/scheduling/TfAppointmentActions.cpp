// The appointment book's writing operations: create, edit, move, delete, renumber and undo a move.
// Each goes through the one-row writing query and is followed by a reload of the group.

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "TfAppointment.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "SchedulingRun.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"
#include "TfAppointmentEventEditor.h"
#include "TSchedulerModel.h"
#include "TSchedulerView.h"
#include "TSeriesRuleEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

std::unique_ptr<TfAppointmentEventEditor> TfAppointment::makeEditor(const QString &caption)
{
    auto editor = std::make_unique<TfAppointmentEventEditor>(FSession.Dialogs(), this);
    editor->setWindowTitle(caption);
    editor->SetResources(*qResources);
    qHolidays->Close();
    qHolidays->ParamByName(QStringLiteral("FDATE")).SetAsDateTime(FModel->SelectionStart());
    qHolidays->Open();
    editor->SetHolidays(*qHolidays);
    editor->SetResourceId(0);
    editor->SetCaptions(groupText("RESOURCENAME"), groupText("COMMENTNAME"));
    return editor;
}

// Beside the cell or booking it is about (right, left, below or above: the first that fits), whether the
// command came from the mouse or the keyboard; centred over the book when that is out of sight.
void TfAppointment::placeEditor(QWidget &editor, const QRect &target) const
{
    editor.adjustSize();
    const QSize size = editor.sizeHint().expandedTo(editor.size());
    const QRect free = FScheduler->screen()->availableGeometry();
    const QRect shown = FScheduler->viewport()->rect();
    QPoint at;
    if (target.isEmpty() || !shown.intersects(target)) {
        at = FScheduler->mapToGlobal(FScheduler->rect().center()) -
             QPoint(size.width() / 2, size.height() / 2);
    } else {
        const QRect cell(FScheduler->viewport()->mapToGlobal(target.topLeft()), target.size());
        const QList<QPoint> sides = {{cell.right() + 8, cell.top()},
                                     {cell.left() - 8 - size.width(), cell.top()},
                                     {cell.left(), cell.bottom() + 8},
                                     {cell.left(), cell.top() - 8 - size.height()}};
        at = sides.first();
        for (const QPoint &side : sides)
            if (free.contains(QRect(side, size))) {
                at = side;
                break;
            }
    }
    at.setX(qBound(free.left(), at.x(), qMax(free.left(), free.right() - size.width())));
    at.setY(qBound(free.top(), at.y(), qMax(free.top(), free.bottom() - size.height() - 30)));
    editor.move(at);
}

// The cell starts of the date whose slot still ends within the working day.
QList<QDateTime> TfAppointment::dayStarts(const QDate &date) const
{
    QList<QDateTime> starts;
    const QDateTime finish(date, FModel->DayFinish().time());
    for (int row = 0; row < FModel->RowCount(); ++row) {
        const QDateTime start(date, FModel->RowStart(row).time());
        if (start.addSecs(SlotLength() * 60) <= finish)
            starts << start;
    }
    return starts;
}

// A refusal (the database's no-overlap rule, a lost connection) is shown and the book reloaded; the
// editor then opens again with what was typed.
bool TfAppointment::tryWrite(qint64 resource, const QDateTime &start, const QString &comment,
                             const QString &phone)
{
    try {
        writeItem(resource, start, start.addSecs(SlotLength() * 60), comment, phone);
        return true;
    } catch (const std::exception &error) {
        SchedulingRun::ShowError(FSession.Dialogs(), error);
    }
    RefreshGroup();
    return false;
}

// True when the row exists; the writing query then stands on it.
bool TfAppointment::openItem(qint64 id)
{
    qItem->Close();
    qItem->ParamByName(QStringLiteral("FID")).SetAsInteger(id);
    qItem->Open();
    return !qItem->IsEmpty();
}

// The open row still is what the book shows (or what an editor was opened with): not moved,
// re-assigned, re-written or deleted at another desk.
bool TfAppointment::itemAsShown(qint64 id, const TSchedulerEvent *expected)
{
    const TSchedulerEvent *shown = expected ? expected : FModel->FindEvent(id);
    const bool same = openItem(id) && shown &&
                      qItem->FieldByName(QStringLiteral("DATESTART")).AsDateTime() == shown->start &&
                      qItem->FieldByName(QStringLiteral("DATEEND")).AsDateTime() == shown->finish &&
                      qItem->FieldByName(QStringLiteral("IDRESOURCE")).AsInteger() == shown->resourceId &&
                      qItem->FieldByName(QStringLiteral("NAME")).AsString() == shown->message &&
                      qItem->FieldByName(QStringLiteral("PHONE")).AsString() == shown->hint;
    if (!same) {
        FSession.Dialogs().Message(TextByKey(QStringLiteral("appointmentchanged")));
        FLastMove.reset();
        RefreshGroup();
    }
    return same;
}

// The client's own check, for a friendly message before the write; the database refuses overlaps
// whatever the client thinks.
bool TfAppointment::placeIsFree(qint64 ignoreId, qint64 resource, const QDateTime &start,
                                const QDateTime &finish)
{
    if (!FModel->Overlaps(ignoreId, resource, start, finish))
        return true;
    FSession.Dialogs().Message(TextByKey(QStringLiteral("slotisbusy")));
    return false;
}

void TfAppointment::writeItem(qint64 resource, const QDateTime &start, const QDateTime &finish,
                              const QString &comment, const QString &phone)
{
    openItem(0);
    qItem->Append();
    qItem->FieldByName(QStringLiteral("ID"))
        .SetAsInteger(FSettings->GenId().GetId(QStringLiteral("HOTEL_RESOURCEITEMS")));
    qItem->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(start);
    qItem->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(finish);
    qItem->FieldByName(QStringLiteral("IDRESOURCE")).SetAsInteger(resource);
    qItem->FieldByName(QStringLiteral("NAME")).SetAsString(comment);
    qItem->FieldByName(QStringLiteral("PHONE")).SetAsString(phone);
    qItem->Post();
    qItem->Resolve();
}

void TfAppointment::CreateAppointment()
{
    if (GroupId() == 0)
        return;
    QDateTime start = FModel->SelectionStart();
    if (IsQueue()) {
        // The day is put in order first, whether or not the user books.
        const QDate date = start.date();
        if (!run([this, date] { Renumber(date); }))
            return;
        start = TAppointmentSlots::NextQueuePlace(dayItems(), date, FModel->WorkStart(), SlotLength());
        if (start.addSecs(SlotLength() * 60) > FModel->DayFinish()) {
            FSession.Dialogs().Message(TextByKey(QStringLiteral("queueisfull")));
            return;
        }
    }
    run([&] {
        auto editor = makeEditor(TextByKey(QStringLiteral("createappointment")) + QStringLiteral(" (") +
                                 GroupName() + QLatin1Char(')'));
        const qint64 selected = FModel->SelectionResource();
        if (!editor->IsOnHoliday(selected))
            editor->SetResourceId(selected);
        // Typing starts where the desk has something to type.
        (editor->ResourceId() != 0 ? static_cast<QWidget *>(editor->edComment) : editor->cbResource)
            ->setFocus();
        editor->SetTimes(dayStarts(start.date()), start, SlotLength(), IsQueue());
        editor->SetRepeatAllowed(!IsQueue()); // queue places are renumbered, a series is not
        placeEditor(*editor, FScheduler->CellRect(FModel->SelectionColumn(), FModel->RowOf(start)));
        // Until it is written or the user gives up: a taken time keeps the name and phone typed,
        // for another time or resource.
        while (ExecEditor(*editor) == QDialog::Accepted) {
            FReentryGuard->start();
            const qint64 resource = editor->ResourceId();
            const QDateTime from = editor->Start();
            if (resource == 0)
                break;
            if (editor->gbRepeat->IsRepeating()) {
                if (createSeries(*editor))
                    break;
                continue;
            }
            if (!placeIsFree(0, resource, from, from.addSecs(SlotLength() * 60)))
                continue;
            if (tryWrite(resource, from, editor->Comment(), editor->Phone()))
                break;
        }
        editor.reset();
        RefreshGroup();
    });
}

void TfAppointment::EditAppointment(qint64 id)
{
    const TSchedulerEvent *shown = FModel->FindEvent(id);
    if (ReentryGuardArmed() || !shown)
        return;
    const TSchedulerEvent event = *shown;
    run([&] {
        auto editor = makeEditor(TextByKey(QStringLiteral("editappointment")));
        editor->SetTimes({}, event.start, int(event.start.secsTo(event.finish) / 60), true);
        placeEditor(*editor, FScheduler->EventRect(id));
        editor->SetResourceId(event.resourceId);
        editor->SetComment(event.message);
        editor->SetPhone(event.hint);
        FOpenEditor = editor.get();
        FEdited = event;
        const bool accepted = ExecEditor(*editor) == QDialog::Accepted;
        FOpenEditor = nullptr;
        const qint64 resource = editor->ResourceId();
        if (accepted) {
            if (!openItem(id)) {
                FSession.Dialogs().Notice(TextByKey(QStringLiteral("recordisempty")), true);
            } else if (resource != 0 && itemAsShown(id, &event)) {
                const TBookingRow item = FSeries->Item(id);
                if (item.series != 0) {
                    TBookingRow wanted = item;
                    wanted.resource = resource;
                    wanted.name = editor->Comment().isEmpty() ? QString() : editor->Comment();
                    wanted.phone = editor->Phone().isEmpty() ? QString() : editor->Phone();
                    changeSeries(item, wanted);
                } else if (placeIsFree(id, resource, event.start, event.finish)) {
                    qItem->Edit();
                    qItem->FieldByName(QStringLiteral("IDRESOURCE")).SetAsInteger(resource);
                    qItem->FieldByName(QStringLiteral("NAME")).SetAsString(editor->Comment());
                    qItem->FieldByName(QStringLiteral("PHONE")).SetAsString(editor->Phone());
                    qItem->Post();
                    qItem->Resolve();
                }
            }
        }
        editor.reset();
        RefreshGroup();
    });
}

bool TfAppointment::MoveAppointment(qint64 id, const QDateTime &start, const QDateTime &finish)
{
    const TSchedulerEvent *shown = FModel->FindEvent(id);
    if (!shown)
        return false;
    const LastMove move{id, shown->start, shown->finish, start};
    const qint64 resource = shown->resourceId;
    bool moved = false;
    bool seriesMoved = false;
    run([&] {
        if (!itemAsShown(id))
            return;
        if (const TBookingRow item = FSeries->Item(id); item.series != 0) {
            TBookingRow wanted = item;
            wanted.start = start;
            wanted.finish = finish;
            seriesMoved = changeSeries(item, wanted);
            RefreshGroup();
            return;
        }
        if (!placeIsFree(id, resource, start, finish))
            return;
        qItem->Edit();
        qItem->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(start);
        qItem->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(finish);
        qItem->Post();
        qItem->Resolve();
        moved = true;
        RefreshGroup();
    });
    if (moved) {
        FLastMove = move;
        FLastChange.reset();
    }
    return moved || seriesMoved;
}

// Ctrl+Z: the last move made in this window goes back, unless the row has changed since.
void TfAppointment::UndoLastMove()
{
    if (FLastChange) {
        undoChange();
        return;
    }
    if (!FLastMove)
        return;
    const LastMove move = *FLastMove;
    FLastMove.reset();
    const TSchedulerEvent *shown = FModel->FindEvent(move.id);
    if (!shown || shown->start != move.movedStart) {
        FSession.Dialogs().Message(TextByKey(QStringLiteral("appointmentchanged")));
        run([this] { RefreshGroup(); });
        return;
    }
    if (MoveAppointment(move.id, move.start, move.finish))
        FLastMove.reset(); // undoing is not itself undone
}

void TfAppointment::DeleteAppointment(qint64 id)
{
    if (!FModel->FindEvent(id))
        return;
    TBookingRow item;
    if (!run([&] { item = FSeries->Item(id); }))
        return;
    if (item.series != 0) {
        run([&] {
            deleteSeriesItem(item);
            RefreshGroup();
        });
        return;
    }
    if (!Confirm(TextByKey(QStringLiteral("deleteappointment?"))))
        return;
    run([&] {
        if (!itemAsShown(id))
            return;
        const QDate date = qItem->FieldByName(QStringLiteral("DATESTART")).AsDateTime().date();
        qItem->Delete();
        qItem->Resolve();
        if (FLastMove && FLastMove->id == id)
            FLastMove.reset();
        RefreshGroup();
        if (IsQueue()) {
            Renumber(date);
            RefreshGroup();
        }
    });
}

// Only the day's queue appointments of this group take part; rows of other lengths (reservations of
// the same resources) stay where they are.
void TfAppointment::Renumber(const QDate &date)
{
    const QList<TAppointmentSlots::Item> moves =
        TAppointmentSlots::Renumber(dayItems(), date, FModel->WorkStart(), SlotLength());
    for (const TAppointmentSlots::Item &place : moves) {
        if (!openItem(place.id))
            continue; // deleted meanwhile: nothing to put in order
        qItem->Edit();
        qItem->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(place.start);
        qItem->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(place.finish);
        qItem->Post();
        qItem->Resolve();
    }
    if (!moves.isEmpty())
        RefreshGroup();
}
