/*
 * A small tool window for one appointment's time, resource, comment and phone, with an optional
 * repeat part. The caller fills it through the Set methods and reads the Start, ResourceId,
 * Comment and Phone getters back after it closes. Index 0 of the resource list is an empty entry
 * with id 0, meaning no resource. Holiday ids only change how entries look, but choosing such an
 * entry always falls back to the empty one. The popup path also shows a notice.
 */
#include "TfAppointmentEventEditor.h"
#include "dataaccess/TovDialogs.h"

#include "dataaccess/ovDataSet.h"
#include "shell/TransparentMessage.h"
#include "text/TextLoading.h"
#include "TSeriesRuleEditor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

TfAppointmentEventEditor::TfAppointmentEventEditor(TovDialogs &dialogs, QWidget *parent)
    : QDialog(parent, Qt::Tool), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("fAppointmentEventEditor"));
    cbTime = new QComboBox(this);
    cbTime->setObjectName(QStringLiteral("cbTime"));
    cbResource = new QComboBox(this);
    cbResource->setObjectName(QStringLiteral("cbResource"));
    cbResource->setMinimumWidth(260);
    edComment = new QLineEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setMaxLength(250);
    edPhone = new QLineEdit(this);
    edPhone->setObjectName(QStringLiteral("edPhone"));
    edPhone->setMaxLength(50);
    FResourceCaption = new QLabel(this);
    FCommentCaption = new QLabel(this);
    FResourceCaption->setBuddy(cbResource);
    FCommentCaption->setBuddy(edComment);
    Buttons = new QDialogButtonBox(this);
    // Made the default button, so Enter in a line edit accepts the dialog.
    QPushButton *ok = Buttons->addButton(TextByKey(QStringLiteral("::ok")), QDialogButtonBox::AcceptRole);
    Buttons->addButton(TextByKey(QStringLiteral("::cancel")), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    auto *timeCaption = new QLabel(TextByKey(QStringLiteral("appointmentwhen")), this);
    timeCaption->setBuddy(cbTime);
    form->addRow(timeCaption, cbTime);
    form->addRow(FResourceCaption, cbResource);
    form->addRow(FCommentCaption, edComment);
    form->addRow(TextByKey(QStringLiteral("::PHONE")), edPhone);
    FWarning = new QLabel(this);
    FWarning->setObjectName(QStringLiteral("lbWarning"));
    FWarning->setWordWrap(true);
    FWarning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    FWarning->hide();
    form->addRow(FWarning);
    gbRepeat = new TSeriesRuleEditor(this);
    gbRepeat->hide();
    form->addRow(gbRepeat);
    form->addRow(Buttons);
    // The repeat part's first occurrence follows the chosen slot only while the repeat part is
    // shown, that is after SetRepeatAllowed(true).
    connect(cbTime, &QComboBox::currentIndexChanged, this, [this] {
        if (!gbRepeat->isHidden())
            gbRepeat->SetFirst(Start(), FMinutes);
    });
    // The empty entry with id 0 stands for no resource; markHolidays and resourceChanged both skip
    // index 0.
    cbResource->addItem(QString(), qint64(0));
    connect(cbResource, &QComboBox::currentIndexChanged, this, &TfAppointmentEventEditor::resourceChanged);
    // A choice made in the drop-down list arrives after the list has closed; it counts as one.
    connect(cbResource, &QComboBox::activated, this, [this](int index) {
        // currentIndexChanged has already run silently and reset a holiday entry to 0. This second
        // pass sees the picked index, resets again (already 0, so no new signal) and, with the
        // flag set, shows the notice. A programmatic change never shows it.
        FFromPopup = true;
        resourceChanged(index);
        FFromPopup = false;
    });
}

void TfAppointmentEventEditor::SetResources(TovDataSet &resources)
{
    // Blocked so that clearing and refilling does not run resourceChanged. Adding to the emptied
    // box makes the empty entry current, so any earlier choice is dropped.
    const QSignalBlocker block(cbResource);
    cbResource->clear();
    cbResource->addItem(QString(), qint64(0));
    for (resources.First(); !resources.Eof(); resources.Next())
        cbResource->addItem(resources.FieldByName(QStringLiteral("NAME")).AsString(),
                            resources.FieldByName(QStringLiteral("ID")).AsInteger());
    // New entries carry no styling, so holidays are marked again; this lets SetResources and
    // SetHolidays be called in either order.
    markHolidays();
}

void TfAppointmentEventEditor::SetHolidays(TovDataSet &holidays)
{
    FHolidays.clear();
    for (holidays.First(); !holidays.Eof(); holidays.Next())
        FHolidays.insert(holidays.Fields(0)->AsInteger());
    markHolidays();
}

void TfAppointmentEventEditor::markHolidays()
{
    QFont italic = cbResource->font();
    italic.setItalic(true);
    // Starts at 1 to leave the empty entry plain. An empty QVariant removes the role, so a
    // resource no longer on holiday returns to the normal look.
    for (int i = 1; i < cbResource->count(); ++i) {
        const bool off = IsOnHoliday(cbResource->itemData(i).toLongLong());
        cbResource->setItemData(i, off ? QVariant(italic) : QVariant(), Qt::FontRole);
        cbResource->setItemData(i, off ? QVariant(QColor(Qt::gray)) : QVariant(), Qt::ForegroundRole);
    }
}

void TfAppointmentEventEditor::SetCaptions(const QString &resourceCaption, const QString &commentCaption)
{
    FResourceCaption->setText(resourceCaption);
    FCommentCaption->setText(commentCaption);
}

void TfAppointmentEventEditor::resourceChanged(int index)
{
    // Only a real resource on holiday is refused; the choice falls back to the empty entry.
    if (index <= 0 || !IsOnHoliday(cbResource->itemData(index).toLongLong()))
        return;
    cbResource->setCurrentIndex(0);
    if (FFromPopup)
        FDialogs.Notice(TextByKey(QStringLiteral("resourceisholyday")), true);
}

void TfAppointmentEventEditor::SetTimes(const QList<QDateTime> &starts, const QDateTime &current, int minutes,
                                        bool fixed)
{
    FMinutes = minutes;
    cbTime->clear();
    // Label example: a start at 14:00 with minutes 30 reads "dd.MM.yyyy, 14:00–14:30"; the item
    // data is the start itself.
    const auto add = [this, minutes](const QDateTime &start) {
        cbTime->addItem(QLocale().toString(start, QStringLiteral("dd.MM.yyyy, HH:mm")) + QStringLiteral("–") +
                            QLocale().toString(start.addSecs(minutes * 60), QStringLiteral("HH:mm")),
                        start);
    };
    if (!fixed)
        for (const QDateTime &start : starts)
            add(start);
    // A current start that is missing from the list, and every fixed one, is appended, so Start()
    // can always return it.
    if (cbTime->findData(current) < 0)
        add(current);
    cbTime->setCurrentIndex(cbTime->findData(current));
    cbTime->setEnabled(!fixed);
}

void TfAppointmentEventEditor::SetRepeatAllowed(bool allowed)
{
    gbRepeat->setVisible(allowed);
    // Unchecked on every call. Because SetFirst reads Start() and FMinutes, call this after
    // SetTimes.
    gbRepeat->setChecked(false);
    if (allowed)
        gbRepeat->SetFirst(Start(), FMinutes);
}

QDateTime TfAppointmentEventEditor::Start() const
{
    // An invalid QDateTime while no time is listed.
    return cbTime->currentData().toDateTime();
}

qint64 TfAppointmentEventEditor::ResourceId() const
{
    return cbResource->currentData().toLongLong();
}

void TfAppointmentEventEditor::SetResourceId(qint64 id)
{
    const int index = cbResource->findData(id);
    // An id that is not listed selects the empty entry. A holiday resource is then reset to 0 by
    // resourceChanged without any notice.
    cbResource->setCurrentIndex(index < 0 ? 0 : index);
}

QString TfAppointmentEventEditor::Comment() const
{
    return edComment->text();
}

void TfAppointmentEventEditor::SetComment(const QString &text)
{
    edComment->setText(text);
}

QString TfAppointmentEventEditor::Phone() const
{
    return edPhone->text();
}

void TfAppointmentEventEditor::SetPhone(const QString &text)
{
    edPhone->setText(text);
}

// What the user typed stays; writing it is refused on OK, as the row is no longer what was opened.
void TfAppointmentEventEditor::WarnChanged(bool vanished)
{
    // The key chosen depends on whether the row was deleted or only changed.
    FWarning->setText(TextByKey(vanished ? QStringLiteral("appointmentvanished")
                                         : QStringLiteral("appointmentchangedelsewhere")));
    FWarning->show();
}

QString TfAppointmentEventEditor::Warning() const
{
    return FWarning->isHidden() ? QString() : FWarning->text();
}
