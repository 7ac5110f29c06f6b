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
constexpr int kWriteAttempts = 3;

// The database's no-overlap rule refused a row: a booking was made meanwhile at another desk.
bool refusedAsBusy(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.contains(QLatin1String("OV_RESOURCE_BUSY")) ||
           text.contains(QLatin1String("already booked"), Qt::CaseInsensitive);
}

QString nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QString() : text;
}
} // namespace

bool TfAppointment::createSeries(const TfAppointmentEventEditor &editor)
{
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
    if (!run([&] { change = FSeries->PlanCreate(row, editor.gbRepeat->Rule().ToRRule(), &error); }))
        return false;
    if (change.IsEmpty()) {
        FSession.Dialogs().Message(error);
        return false;
    }
    bool written = false;
    run([&] { written = writeChange(change, int(change.itemsAfter.size())); });
    return written;
}

bool TfAppointment::changeSeries(const TBookingRow &item, const TBookingRow &wanted)
{
    const int scope =
        AskScope(TextByKey(QStringLiteral("seriesscopechange")), wanted.start.date() != item.start.date());
    if (scope < 0)
        return false;
    QString error;
    const TBookingChange change = FSeries->PlanEdit(item, wanted, TBookingSeries::Scope(scope), &error);
    if (!error.isEmpty()) {
        FSession.Dialogs().Message(error);
        return false;
    }
    return writeChange(change, int(change.itemsAfter.size()));
}

bool TfAppointment::deleteSeriesItem(const TBookingRow &item)
{
    const int scope = AskScope(TextByKey(QStringLiteral("seriesscopedelete")), false);
    if (scope < 0)
        return false;
    const TBookingChange change = FSeries->PlanDelete(item, TBookingSeries::Scope(scope));
    FSeries->Write(change);
    FLastChange = change;
    FLastMove.reset();
    return true;
}

// Checked against the bookings first; when another desk books one of the dates between that check
// and the write, the database refuses the whole write and the dates are shown again as they are now.
bool TfAppointment::writeChange(TBookingChange change, int occurrences)
{
    for (int attempt = 1;; ++attempt) {
        const QList<TBookingSeries::Collision> collisions = FSeries->Collisions(change);
        if (!collisions.isEmpty()) {
            if (ChooseOnCollisions(collisions, occurrences) != QDialog::Accepted)
                return false;
            change = TBookingSeries::Skipping(change, collisions);
            if (change.IsEmpty()) {
                FSession.Dialogs().Message(TextByKey(QStringLiteral("seriesnothingleft")));
                return false;
            }
        }
        try {
            FSeries->Write(change);
            FLastChange = change;
            FLastMove.reset();
            return true;
        } catch (const std::exception &error) {
            if (!refusedAsBusy(error) || attempt >= kWriteAttempts)
                throw;
        }
    }
}

// Ctrl+Z after a series operation: the rows go back as they were, unless changed since.
void TfAppointment::undoChange()
{
    const TBookingChange change = *FLastChange;
    FLastChange.reset();
    run([&] {
        if (!FSeries->StillAsWritten(change))
            FSession.Dialogs().Message(TextByKey(QStringLiteral("appointmentchanged")));
        else
            FSeries->Write(change.Reversed());
        RefreshGroup();
    });
}
