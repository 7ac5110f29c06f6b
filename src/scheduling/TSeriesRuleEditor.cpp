/*
 * Builds a checkable group box whose body, hidden while unchecked, holds the frequency and
 * interval, the weekday or month-day choice, the end choice (count or until date) and a summary
 * label. Each control's change runs updateSummary. updateSummary expands the current rule from the
 * first start the rule gives, then shows the count with the first and last dates, or the error
 * text. Until SetFirst has supplied a valid first start, updateSummary only enables the end
 * controls. Rule reads the controls into a TSeriesRule, and FirstStart and Starts build on it.
 */
#include "TSeriesRuleEditor.h"

#include "text/TextLoading.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

TSeriesRuleEditor::TSeriesRuleEditor(QWidget *parent)
    : QGroupBox(TextByKey(QStringLiteral("seriesrepeat")), parent)
{
    setObjectName(QStringLiteral("gbRepeat"));
    setCheckable(true);
    setChecked(false);
    cbFrequency = new QComboBox(this);
    cbFrequency->setObjectName(QStringLiteral("cbFrequency"));
    cbFrequency->addItem(TextByKey(QStringLiteral("seriesbydays")), int(TSeriesRule::Frequency::Daily));
    cbFrequency->addItem(TextByKey(QStringLiteral("seriesbyweeks")), int(TSeriesRule::Frequency::Weekly));
    cbFrequency->addItem(TextByKey(QStringLiteral("seriesbymonths")), int(TSeriesRule::Frequency::Monthly));
    // Index 1 is Weekly, in the order the items were added above.
    cbFrequency->setCurrentIndex(1);
    seInterval = new QSpinBox(this);
    seInterval->setObjectName(QStringLiteral("seInterval"));
    seInterval->setRange(1, 52);
    FUnit = new QLabel(this);
    auto *every = new QHBoxLayout;
    auto *everyCaption = new QLabel(TextByKey(QStringLiteral("seriesevery")), this);
    everyCaption->setBuddy(seInterval);
    every->addWidget(cbFrequency);
    every->addWidget(everyCaption);
    every->addWidget(seInterval);
    every->addWidget(FUnit, 1);

    FWeekdays = new QWidget(this);
    auto *days = new QHBoxLayout(FWeekdays);
    days->setContentsMargins(0, 0, 0, 0);
    // Box d - 1 stands for Qt weekday d, Monday first; SetFirst and Rule depend on this order.
    for (int d = 1; d <= 7; ++d) {
        auto *box = new QCheckBox(TextLocale().dayName(d, QLocale::ShortFormat), FWeekdays);
        box->setObjectName(QStringLiteral("cbWeekday%1").arg(d));
        cbWeekdays << box;
        days->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TSeriesRuleEditor::updateSummary);
    }
    days->addStretch();
    FMonthly = new QWidget(this);
    auto *monthly = new QHBoxLayout(FMonthly);
    monthly->setContentsMargins(0, 0, 0, 0);
    seMonthDay = new QSpinBox(FMonthly);
    seMonthDay->setObjectName(QStringLiteral("seMonthDay"));
    seMonthDay->setRange(1, 31);
    auto *dayCaption = new QLabel(TextByKey(QStringLiteral("seriesmonthday")), FMonthly);
    dayCaption->setBuddy(seMonthDay);
    monthly->addWidget(dayCaption);
    monthly->addWidget(seMonthDay);
    monthly->addStretch();

    rbUntil = new QRadioButton(TextByKey(QStringLiteral("seriesuntil")), this);
    rbUntil->setObjectName(QStringLiteral("rbUntil"));
    rbCount = new QRadioButton(TextByKey(QStringLiteral("seriestimes")), this);
    rbCount->setObjectName(QStringLiteral("rbCount"));
    // The button group makes count and until exclusive.
    auto *ends = new QButtonGroup(this);
    ends->addButton(rbUntil);
    ends->addButton(rbCount);
    rbCount->setChecked(true);
    deUntil = new QDateEdit(this);
    deUntil->setObjectName(QStringLiteral("deUntil"));
    deUntil->setCalendarPopup(true);
    deUntil->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    seCount = new QSpinBox(this);
    seCount->setObjectName(QStringLiteral("seCount"));
    // A count alone can never pass Expand's limit on starts, though the one-year limit can still
    // refuse it.
    seCount->setRange(1, TSeriesRule::kMaxOccurrences);
    seCount->setValue(10);
    auto *end = new QHBoxLayout;
    end->addWidget(rbCount);
    end->addWidget(seCount);
    end->addSpacing(12);
    end->addWidget(rbUntil);
    end->addWidget(deUntil);
    end->addStretch();
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);

    // Folded while off, so the editor of a single booking stays as small as before.
    FBody = new QWidget(this);
    auto *body = new QVBoxLayout(FBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->addLayout(every);
    body->addWidget(FWeekdays);
    body->addWidget(FMonthly);
    body->addLayout(end);
    body->addWidget(lbSummary);
    FBody->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FBody);
    // Resizes the surrounding window to fit the body as it folds or unfolds, unless the editor is
    // itself that window.
    connect(this, &QGroupBox::toggled, this, [this](bool on) {
        FBody->setVisible(on);
        if (window() != this)
            window()->adjustSize();
    });
    connect(cbFrequency, &QComboBox::currentIndexChanged, this, &TSeriesRuleEditor::frequencyChanged);
    for (QSpinBox *spin : {seInterval, seMonthDay, seCount})
        connect(spin, &QSpinBox::valueChanged, this, &TSeriesRuleEditor::updateSummary);
    connect(deUntil, &QDateEdit::dateChanged, this, &TSeriesRuleEditor::updateSummary);
    connect(rbUntil, &QRadioButton::toggled, this, &TSeriesRuleEditor::updateSummary);
    connect(this, &QGroupBox::toggled, this, &TSeriesRuleEditor::updateSummary);
    // Runs once to set the rows and unit for the initial Weekly choice.
    frequencyChanged();
}

// Only the first start's own weekday is ticked. The until date is limited to less than a year
// after the start, matching Expand's one-year limit, and defaults to three months later.
void TSeriesRuleEditor::SetFirst(const QDateTime &start, int minutes)
{
    Q_UNUSED(minutes);
    FFirst = start;
    for (QCheckBox *box : cbWeekdays)
        box->setChecked(cbWeekdays.indexOf(box) + 1 == start.date().dayOfWeek());
    seMonthDay->setValue(start.date().day());
    deUntil->setDateRange(start.date(), start.date().addYears(1).addDays(-1));
    deUntil->setDate(start.date().addMonths(3));
    updateSummary();
}

// Monthly forces interval 1, because the interval box is disabled then. Weekdays and month day are
// read whatever the frequency. Only count or until is set, following the chosen radio button.
TSeriesRule TSeriesRuleEditor::Rule() const
{
    TSeriesRule rule;
    rule.frequency = TSeriesRule::Frequency(cbFrequency->currentData().toInt());
    rule.interval = rule.frequency == TSeriesRule::Frequency::Monthly ? 1 : seInterval->value();
    for (int d = 1; d <= 7; ++d)
        if (cbWeekdays[d - 1]->isChecked())
            rule.weekdays << d;
    rule.monthDay = seMonthDay->value();
    if (rbCount->isChecked())
        rule.count = seCount->value();
    else
        rule.until = deUntil->date();
    return rule;
}

// Keeps the wanted time of day on the date FirstDate finds. It is invalid when FirstDate finds no
// date within its scan.
QDateTime TSeriesRuleEditor::FirstStart() const
{
    const QDate first = Rule().FirstDate(FFirst.date());
    return first.isValid() ? QDateTime(first, FFirst.time()) : QDateTime();
}

// `error` is written without a null check here, so callers must pass one.
QList<QDateTime> TSeriesRuleEditor::Starts(QString *error) const
{
    const QDateTime first = FirstStart();
    if (!first.isValid()) {
        *error = TextByKey(QStringLiteral("seriesruleunreadable"));
        return {};
    }
    // Expand insists the rule gives `first` as its first start, and FirstStart supplies a start
    // the rule gives.
    return TSeriesRule::Expand(Rule().ToRRule(), first, error);
}

// Shows only the row the frequency uses and disables the interval for monthly, then refreshes the
// summary.
void TSeriesRuleEditor::frequencyChanged()
{
    const auto frequency = TSeriesRule::Frequency(cbFrequency->currentData().toInt());
    FWeekdays->setVisible(frequency == TSeriesRule::Frequency::Weekly);
    FMonthly->setVisible(frequency == TSeriesRule::Frequency::Monthly);
    seInterval->setEnabled(frequency != TSeriesRule::Frequency::Monthly);
    FUnit->setText(TextByKey(frequency == TSeriesRule::Frequency::Daily    ? QStringLiteral("seriesdays")
                             : frequency == TSeriesRule::Frequency::Weekly ? QStringLiteral("seriesweeks")
                                                                           : QStringLiteral("seriesmonths")));
    updateSummary();
}

void TSeriesRuleEditor::updateSummary()
{
    // Done before the FFirst check, so the end controls follow the radio buttons even before
    // SetFirst.
    deUntil->setEnabled(rbUntil->isChecked());
    seCount->setEnabled(rbCount->isChecked());
    if (!FFirst.isValid())
        return;
    QString error;
    const QList<QDateTime> starts = Starts(&error);
    // The error text replaces the summary when the rule is refused.
    if (starts.isEmpty()) {
        lbSummary->setText(error);
        return;
    }
    // The text's placeholders take the number of starts, then the first and last dates.
    lbSummary->setText(
        TextByKey(QStringLiteral("seriessummary"))
            .arg(starts.size())
            .arg(TextLocale().toString(starts.first().date(), QStringLiteral("ddd dd.MM.yyyy")),
                 TextLocale().toString(starts.last().date(), QStringLiteral("ddd dd.MM.yyyy"))));
}
