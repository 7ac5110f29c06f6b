// The appointment book's series: made from the editor's repeat part, changed or deleted for one
// occurrence, it and the following ones or the whole series, and undone as one step.

#include "TfAppointment.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/TovDialogs.h"
#include "dataaccess/TovSession.h"
#include "SchedulingRun.h"
#include "text/TextLoading.h"
#include "TSeriesRuleEditor.h"

namespace
{
QString nullIfEmpty(const QString &text)
{
    // An empty but non-null string becomes a null QString, so the row carries a null text instead
    // of an empty one.
    return text.isEmpty() ? QString() : text;
}
} // namespace

bool TfAppointment::createSeries(const TfAppointmentEventEditor &editor)
{
    // The first occurrence comes from the repeat part, not from cbTime. The slot is SlotLength()
    // minutes long.
    const QDateTime first = editor.gbRepeat->FirstStart();
    const TBookingRow row{0,
                          editor.ResourceId(),
                          first,
                          first.addSecs(SlotLength() * 60),
                          nullIfEmpty(editor.Comment()),
                          nullIfEmpty(editor.Phone()),
                          0,
                          {}};
    QString error;
    TBookingChange change;
    // A false result from run ends the operation. An empty plan means nothing could be booked, and
    // the reason returned in error is shown.
    if (!run([&] { change = FSeries->PlanCreate(row, editor.gbRepeat->Rule().ToRRule(), &error); }))
        return false;
    if (change.IsEmpty()) {
        FSession.Dialogs().Message(error);
        return false;
    }
    bool written = false;
    run([&] { written = writeChange(change); });
    return written;
}

bool TfAppointment::changeSeries(const TBookingRow &item, const TBookingRow &wanted)
{
    // The second argument tells AskScope whether the wanted start lies on another day than the
    // occurrence. A negative answer means the user cancelled.
    const int scope =
        AskScope(TextByKey(QStringLiteral("seriesscopechange")), wanted.start.date() != item.start.date());
    if (scope < 0)
        return false;
    QString error;
    // Any planning error stops before anything is written.
    const TBookingChange change = FSeries->PlanEdit(item, wanted, TBookingSeries::Scope(scope), &error);
    if (!error.isEmpty()) {
        FSession.Dialogs().Message(error);
        return false;
    }
    return writeChange(change);
}

bool TfAppointment::deleteSeriesItem(const TBookingRow &item)
{
    const int scope = AskScope(TextByKey(QStringLiteral("seriesscopedelete")), false);
    if (scope < 0)
        return false;
    const TBookingChange change = FSeries->PlanDelete(item, TBookingSeries::Scope(scope));
    FSeries->Write(change);
    // Kept as the last change for Ctrl+Z; clearing the last move leaves this change as the one to
    // undo.
    FLastChange = change;
    FLastMove.reset();
    return true;
}

bool TfAppointment::writeChange(TBookingChange change)
{
    // Only a written change is recorded for undo. NothingLeft explains itself with a message,
    // while Cancelled returns quietly.
    switch (FSeries->WriteChecked(change, ChooseOnCollisions)) {
    case TBookingSeries::Outcome::Written:
        FLastChange = change;
        FLastMove.reset();
        return true;
    case TBookingSeries::Outcome::NothingLeft:
        FSession.Dialogs().Message(TextByKey(QStringLiteral("seriesnothingleft")));
        return false;
    case TBookingSeries::Outcome::Cancelled:
        break;
    }
    return false;
}

// Ctrl+Z after a series operation: the rows go back as they were, unless changed since.
void TfAppointment::undoChange()
{
    const TBookingChange change = *FLastChange;
    // Cleared before the check, so the change is dropped whether or not its rows are restored.
    FLastChange.reset();
    run([&] {
        if (!FSeries->StillAsWritten(change))
            FSession.Dialogs().Message(TextByKey(QStringLiteral("appointmentchanged")));
        else
            FSeries->Write(change.Reversed());
        RefreshGroup();
    });
}
