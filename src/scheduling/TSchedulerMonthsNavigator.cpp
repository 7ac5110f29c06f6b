/*
 * Paints several months in rows of Across, starting at FFirstMonth. Clicks and drags on day cells
 * become a range of shown days on the model through ChooseDays. Painting and hit testing both use
 * the same geometry helpers (cellSize, monthRect, DayRect), so a change there moves both together.
 * The model's layoutChanged brings its first day into view, SetFirstMonth reports the shown range
 * through monthsChanged, and SetBoldDays chooses which days are painted bold.
 */
#include "TSchedulerMonthsNavigator.h"

#include "TSchedulerModel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int Margin = 4;
constexpr int Gap = 10;
// Six weeks fit any month whose weeks start on Monday. Example: a 31-day month starting on Sunday
// puts its 31st at offset 36, which is in week row 5, the sixth.
constexpr int Weeks = 6;

QDate monthStart(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

// A weekday as the grid heads its column: two letters ("пн", "Mo") as calendars write them.
QString dayLabel(int day)
{
    // dayName counts 1 as Monday through 7 as Sunday, the same order as the grid's columns.
    return QLocale().dayName(day, QLocale::ShortFormat).left(2);
}

int widestDayLabel(const QFontMetrics &metrics)
{
    int widest = 0;
    // The widest of all seven labels is taken, so every heading fits the cell as well as the
    // digits do.
    for (int day = 1; day <= 7; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(dayLabel(day)));
    return widest;
}

QLocale programLocale()
{
    return QLocale(); // the program's language (Russian unless the desk chose another)
}
} // namespace

TSchedulerMonthsNavigator::TSchedulerMonthsNavigator(TSchedulerModel *model, QWidget *parent)
    : QWidget(parent), FModel(model), FFirstMonth(monthStart(model->Date()))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The scheduler's days moved elsewhere (its menu, the reservation list): they come into view here.
    connect(model, &TSchedulerModel::layoutChanged, this, &TSchedulerMonthsNavigator::showModelDays);
}

void TSchedulerMonthsNavigator::showModelDays()
{
    if (FModel->Date() < FFirstMonth || FModel->Date() > LastShownDate())
        SetFirstMonth(FModel->Date());
    update();
}

void TSchedulerMonthsNavigator::SetFirstMonth(const QDate &date)
{
    // An invalid date, or a date in the month already first, changes nothing and emits no signal.
    if (!date.isValid() || monthStart(date) == FFirstMonth)
        return;
    FFirstMonth = monthStart(date);
    update();
    emit monthsChanged(FFirstMonth, LastShownDate());
}

void TSchedulerMonthsNavigator::MoveMonths(int months)
{
    SetFirstMonth(FFirstMonth.addMonths(months));
}

void TSchedulerMonthsNavigator::SetBoldDays(const QSet<QDate> &days)
{
    FBold = days;
    update();
}

void TSchedulerMonthsNavigator::ChooseDays(const QDate &anchor, const QDate &day)
{
    // The range starts at the earlier of the two days and covers both, inclusive. Past MaxDays its
    // end is cut: anchor 1st and day 20th give 20 days, of which the 1st to the 14th are shown.
    const int count = int(std::min<qint64>(std::abs(anchor.daysTo(day)) + 1, TSchedulerModel::MaxDays));
    FModel->SetDays(std::min(anchor, day), count);
}

// --- geometry ------------------------------------------------------------------------------------

// Roomy cells where the width allows, down to the width of a bold "00" when the splitter is narrow.
QSize TSchedulerMonthsNavigator::cellSize(bool natural) const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int digits = std::max(metrics.horizontalAdvance(QStringLiteral("00")), widestDayLabel(metrics));
    // fits is the cell width when the months share the widget's width. It is clamped between two
    // and ten pixels wider than the widest label; the natural size always takes the wide end.
    const int fits = (width() - 2 * Margin - (Across - 1) * Gap) / (7 * Across);
    return {natural ? digits + 10 : std::clamp(fits, digits + 2, digits + 10), metrics.height() + 4};
}

int TSchedulerMonthsNavigator::titleHeight() const
{
    return fontMetrics().height() + 8;
}

// A month: its title, the weekday names, six weeks.
QRect TSchedulerMonthsNavigator::monthRect(int index, bool natural) const
{
    const QSize cell = cellSize(natural);
    // The height holds the title, the row of weekday names, and six weeks of cells.
    const QSize size(7 * cell.width(), titleHeight() + (Weeks + 1) * cell.height());
    const int column = index % Across, row = index / Across;
    const int grid = Across * size.width() + (Across - 1) * Gap; // centred in a wider widget
    // In a widget wider than the grid, the months are centred; otherwise they keep the left
    // margin.
    const int left = natural ? Margin : std::max(Margin, (width() - grid) / 2);
    return {left + column * (size.width() + Gap), Margin + row * (size.height() + Gap), size.width(),
            size.height()};
}

QSize TSchedulerMonthsNavigator::sizeHint() const
{
    // The hint is taken from the last month's natural rectangle, whose right and bottom edges
    // bound the whole grid.
    const QRect last = monthRect(Months - 1, true);
    return {last.right() + Margin + 1, last.bottom() + Margin + 1};
}

QSize TSchedulerMonthsNavigator::minimumSizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    const int digits = std::max(QFontMetrics(bold).horizontalAdvance(QStringLiteral("00")),
                                widestDayLabel(QFontMetrics(bold)));
    // The minimum width uses the narrowest cell that cellSize allows, so the clamp in cellSize
    // never has to squeeze cells below it.
    return {2 * Margin + (Across - 1) * Gap + 7 * Across * (digits + 2), sizeHint().height()};
}

QRect TSchedulerMonthsNavigator::DayRect(const QDate &date) const
{
    // The month index counts across years. Example: a first month of November and a date in
    // February of the next year give 1 × 12 + 2 − 11 = 3.
    const qint64 months = (date.year() - FFirstMonth.year()) * 12 + date.month() - FFirstMonth.month();
    if (!date.isValid() || months < 0 || months >= Months)
        return {};
    const QRect month = monthRect(int(months));
    const QSize cell = cellSize();
    // Example: a month starting on Wednesday (dayOfWeek 3) puts the 10th at offset 2 + 9 = 11,
    // which is column 4 (Friday) in week row 1. The extra 1 in the row count skips the weekday
    // names.
    const int offset = monthStart(date).dayOfWeek() - 1 + date.day() - 1; // weeks begin on Monday
    return {month.left() + offset % 7 * cell.width(),
            month.top() + titleHeight() + (1 + offset / 7) * cell.height(), cell.width(), cell.height()};
}

QDate TSchedulerMonthsNavigator::DateAt(const QPoint &pos) const
{
    for (int index = 0; index < Months; ++index) {
        const QDate first = FFirstMonth.addMonths(index);
        // A point outside a month's rectangle skips that month, so its days are never tested.
        if (!monthRect(index).contains(pos))
            continue;
        for (QDate d = first; d.month() == first.month(); d = d.addDays(1))
            if (DayRect(d).contains(pos))
                return d;
    }
    return {};
}

QRect TSchedulerMonthsNavigator::PreviousRect() const
{
    const QRect month = monthRect(0);
    // The arrows are squares as tall as the title. One sits at the left of the first month; the
    // other sits at the right of the last month in the first row.
    return {month.left(), month.top(), titleHeight(), titleHeight()};
}

QRect TSchedulerMonthsNavigator::NextRect() const
{
    const QRect month = monthRect(Across - 1);
    return {month.right() - titleHeight() + 1, month.top(), titleHeight(), titleHeight()};
}

// --- mouse ---------------------------------------------------------------------------------------

void TSchedulerMonthsNavigator::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (PreviousRect().contains(pos)) {
        MoveMonths(-1);
        return;
    }
    if (NextRect().contains(pos)) {
        MoveMonths(1);
        return;
    }
    const QDate day = DateAt(pos);
    if (!day.isValid())
        return;
    // Shift extends from the last day clicked, or from the first shown one when that was chosen elsewhere.
    const bool anchorShown = FAnchor >= FModel->Date() && FAnchor <= FModel->LastDate();
    // A plain click makes the day the anchor and so chooses that one day. With Shift, the range
    // runs from the kept anchor, or from the first shown day when the anchor has left the view.
    if (!(event->modifiers() & Qt::ShiftModifier))
        FAnchor = day;
    else if (!FAnchor.isValid() || !anchorShown)
        FAnchor = FModel->Date();
    ChooseDays(FAnchor, day);
}

void TSchedulerMonthsNavigator::mouseMoveEvent(QMouseEvent *event)
{
    const QDate day = DateAt(event->position().toPoint());
    // Dragging needs the anchor from the press; moves over the gaps between cells change nothing.
    if ((event->buttons() & Qt::LeftButton) && day.isValid() && FAnchor.isValid())
        ChooseDays(FAnchor, day);
}

void TSchedulerMonthsNavigator::wheelEvent(QWheelEvent *event)
{
    // One notch of the wheel is 120 units; rolling forward moves back in time. Deltas under a
    // notch are dropped, and the event is accepted either way.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        MoveMonths(-steps);
    event->accept();
}

void TSchedulerMonthsNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes the cell and title sizes, so the layout is asked to read the size hints
    // again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// --- painting ------------------------------------------------------------------------------------

void TSchedulerMonthsNavigator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    for (int index = 0; index < Months; ++index)
        paintMonth(p, index);
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(PreviousRect(), Qt::AlignCenter, QStringLiteral("◀"));
    p.drawText(NextRect(), Qt::AlignCenter, QStringLiteral("▶"));
}

void TSchedulerMonthsNavigator::paintMonth(QPainter &p, int index) const
{
    const QDate first = FFirstMonth.addMonths(index);
    const QRect month = monthRect(index);
    const QSize cell = cellSize();
    QFont bold = font();
    bold.setBold(true);
    QString title =
        programLocale().standaloneMonthName(first.month()) + QLatin1Char(' ') + QString::number(first.year());
    // The first letter is raised because some locales give standalone month names in lower case.
    title[0] = title[0].toUpper();
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(month.left(), month.top(), month.width(), titleHeight()), Qt::AlignCenter, title);
    p.setFont(font());
    p.setPen(palette().color(QPalette::PlaceholderText));
    for (int day = 1; day <= 7; ++day)
        p.drawText(QRect(month.left() + (day - 1) * cell.width(), month.top() + titleHeight(), cell.width(),
                         cell.height()),
                   Qt::AlignCenter, dayLabel(day));
    const QDate from = FModel->Date(), to = FModel->LastDate(), today = QDate::currentDate();
    for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
        const QRect r = DayRect(d);
        // A chosen day is filled first, so the outline for today and the number are drawn over the
        // highlight. The number is drawn in highlighted text colour, which takes the place of the
        // weekend red.
        const bool chosen = d >= from && d <= to;
        if (chosen)
            p.fillRect(r, palette().color(QPalette::Highlight));
        if (d == today) {
            p.setPen(QPen(palette().color(QPalette::Highlight).darker(130), 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        p.setFont(FBold.contains(d) ? bold : font());
        const bool weekend = d.dayOfWeek() >= 6;
        p.setPen(chosen    ? palette().color(QPalette::HighlightedText)
                 : weekend ? QColor(0xC0, 0x20, 0x20)
                           : palette().color(QPalette::Text));
        p.drawText(r, Qt::AlignCenter, QString::number(d.day()));
    }
}
