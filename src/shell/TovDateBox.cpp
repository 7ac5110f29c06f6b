/*
 * A one-line date editor with tool buttons beside it. The edit's text is the only stored value:
 * Value parses it on demand with the date or date-and-time format, and SetValue writes it back
 * formatted. Each button made through AddButton is kept in FButtons, which serves both Button
 * lookup and SetReadOnly. The calendar sits inside a QMenu that drops from the calendar button;
 * its selection is seeded each time the menu opens, and a clicked or activated day comes back
 * through PickFromCalendar. When the edit is left holding text that does not parse, the event
 * filter passes that text to OnBadText and leaves it in place.
 */
#include "TovDateBox.h"

#include "text/TextLoading.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

namespace
{
// The edit's maximum length comes from these, so a date box takes 10 characters and a
// date-and-time box 19.
const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kDateTime = QStringLiteral("dd.MM.yyyy hh:mm:ss");
} // namespace

TovDateBox::TovDateBox(bool withTime, bool required, QWidget *parent) : QWidget(parent), FWithTime(withTime)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FEdit = new QLineEdit(this);
    FEdit->setMaxLength(Format().size());
    FEdit->setPlaceholderText(TextByKey(QLatin1String(withTime ? "kartdatetimehint" : "kartdatehint")));
    // The validator admits only digits, dots, colons and spaces; it does not check their order,
    // which is checked only when the box is left.
    FEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.: ]*")), FEdit));
    FEdit->installEventFilter(this);
    setFocusProxy(FEdit);
    row->addWidget(FEdit, 1);
    // Fires for every text change, including those made by SetValue, the clear button and the
    // calendar.
    connect(FEdit, &QLineEdit::textChanged, this, &TovDateBox::changed);

    QToolButton *drop = AddButton(QStringLiteral("calendar"), QStringLiteral("kartdatecalendar"));
    // InstantPopup opens the menu on press, and the style sheet hides the menu indicator so that
    // only the arrow text shows.
    drop->setText(QStringLiteral("▾"));
    drop->setPopupMode(QToolButton::InstantPopup);
    drop->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(drop);
    FCalendar = new QCalendarWidget(menu);
    FCalendar->setGridVisible(true);
    auto *holder = new QWidgetAction(menu);
    holder->setDefaultWidget(FCalendar);
    menu->addAction(holder);
    drop->setMenu(menu);
    // The calendar opens on the current value, or on today when the text is empty or does not
    // parse.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const QDateTime now = Value();
        FCalendar->setSelectedDate(now.isValid() ? now.date() : QDate::currentDate());
    });
    connect(FCalendar, &QCalendarWidget::activated, this, [this, menu](const QDate &d) {
        PickFromCalendar(d);
        menu->close();
    });
    connect(FCalendar, &QCalendarWidget::clicked, this, [this, menu](const QDate &d) {
        PickFromCalendar(d);
        menu->close();
    });
    // Only a box that is not required gets a clear button.
    if (!required)
        connect(AddButton(QStringLiteral("clear"), QStringLiteral("kartdateclear")), &QToolButton::clicked,
                this, [this] { FEdit->clear(); });
    connect(AddButton(QStringLiteral("today"), QStringLiteral("kartdatetoday")), &QToolButton::clicked, this,
            [this] { SetValue(QDateTime(QDate::currentDate(), QTime(0, 0))); });
    if (withTime) {
        connect(AddButton(QStringLiteral("now"), QStringLiteral("kartdatenow")), &QToolButton::clicked, this,
                [this] {
                    const QDateTime now = QDateTime::currentDateTime();
                    // Milliseconds are dropped so that the value holds whole seconds, as the
                    // format does.
                    SetValue(now.addMSecs(-now.time().msec()));
                });
    }
}

// Each button is appended to the row after what is already there, so the order of calls sets the
// order on screen: edit, calendar, clear, today, now.
QToolButton *TovDateBox::AddButton(const QString &name, const QString &textKey)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(TextByKey(textKey));
    b->setToolTip(TextByKey(textKey));
    b->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(b);
    FButtons << b;
    return b;
}

// Returns null for a name never added, such as "clear" on a required box or "now" on a date-only
// box.
QToolButton *TovDateBox::Button(const QString &name) const
{
    for (QToolButton *b : FButtons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QString TovDateBox::Format() const
{
    return FWithTime ? kDateTime : kDate;
}

QString TovDateBox::Text() const
{
    return FEdit->text();
}

void TovDateBox::SetText(const QString &text)
{
    FEdit->setText(text);
}

QDateTime TovDateBox::Value() const
{
    // Surrounding spaces are ignored. Parsing is strict, so a date alone typed into a
    // date-and-time box gives an invalid value.
    const QString text = FEdit->text().trimmed();
    if (FWithTime)
        return QDateTime::fromString(text, kDateTime);
    const QDate d = QDate::fromString(text, kDate);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

void TovDateBox::SetValue(const QDateTime &value)
{
    // An invalid value empties the text.
    FEdit->setText(value.isValid() ? value.toString(Format()) : QString());
}

bool TovDateBox::IsValidText() const
{
    // Empty text counts as valid here whether or not the box is required.
    return FEdit->text().trimmed().isEmpty() || Value().isValid();
}

void TovDateBox::SetReadOnly(bool readOnly)
{
    FEdit->setReadOnly(readOnly);
    for (QToolButton *b : std::as_const(FButtons))
        b->setEnabled(!readOnly);
}

// A day picked keeps the time of day already typed.
void TovDateBox::PickFromCalendar(const QDate &date)
{
    const QDateTime was = Value();
    // A date-only box, or text that did not parse, gets midnight, so a malformed time is lost.
    SetValue(QDateTime(date, FWithTime && was.isValid() ? was.time() : QTime(0, 0)));
    FEdit->setFocus();
}

bool TovDateBox::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only when the edit loses focus to something other than a popup, so opening the calendar
    // menu does not report. The box must also be editable, its text must not parse, and a callback
    // must be set. The text is left as it is, and the event still goes on.
    if (watched == FEdit && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && !FEdit->isReadOnly() &&
        !IsValidText() && OnBadText)
        OnBadText(FEdit->text());
    return QWidget::eventFilter(watched, event);
}
