// The appointment book's writing operations: create, edit, move, delete, renumber and undo a move.
// Each goes through the one-row writing query and is followed by a reload of the group.

#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "TfAppointment.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"
#include "TfAppointmentEventEditor.h"
#include "TSchedulerModel.h"

#include <QCursor>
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
    editor->move(QCursor::pos());
    return editor;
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
    const QDateTime finish = start.addSecs(SlotLength() * 60);
    run([&] {
        auto editor = makeEditor(TextByKey(QStringLiteral("createappointment")) + QStringLiteral(" (") +
                                 GroupName() + QLatin1Char(')'));
        const bool accepted = ExecEditor(*editor) == QDialog::Accepted;
        const qint64 resource = editor->ResourceId();
        FReentryGuard->start();
        if (accepted && resource != 0 && placeIsFree(0, resource, start, finish))
            writeItem(resource, start, finish, editor->Comment(), editor->Phone());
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
        editor->SetResourceId(event.resourceId);
        editor->SetComment(event.message);
        editor->SetPhone(event.hint);
        FOpenEditor = editor.get();
        FEdited = event;
        const bool accepted = ExecEditor(*editor) == QDialog::Accepted;
        FOpenEditor = nullptr;
        const qint64 resource = editor->ResourceId();
        if (accepted) {
            if (!openItem(id))
                FSession.Dialogs().Notice(TextByKey(QStringLiteral("recordisempty")), true);
            else if (resource != 0 && itemAsShown(id, &event) &&
                     placeIsFree(id, resource, event.start, event.finish)) {
                qItem->Edit();
                qItem->FieldByName(QStringLiteral("IDRESOURCE")).SetAsInteger(resource);
                qItem->FieldByName(QStringLiteral("NAME")).SetAsString(editor->Comment());
                qItem->FieldByName(QStringLiteral("PHONE")).SetAsString(editor->Phone());
                qItem->Post();
                qItem->Resolve();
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
    run([&] {
        if (!itemAsShown(id) || !placeIsFree(id, resource, start, finish))
            return;
        qItem->Edit();
        qItem->FieldByName(QStringLiteral("DATESTART")).SetAsDateTime(start);
        qItem->FieldByName(QStringLiteral("DATEEND")).SetAsDateTime(finish);
        qItem->Post();
        qItem->Resolve();
        moved = true;
        RefreshGroup();
    });
    if (moved)
        FLastMove = move;
    return moved;
}

// Ctrl+Z: the last move made in this window goes back, unless the row has changed since.
void TfAppointment::UndoLastMove()
{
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
    if (!FModel->FindEvent(id) || !Confirm(TextByKey(QStringLiteral("deleteappointment?"))))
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
