#pragma once

// The repeat part of a booking editor: off by default; when on, how the booking repeats and until
// when, with a line saying how many times that makes and the last date, so the desk sees the
// series before it is written.

#include "TSeriesRule.h"

#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;

class TSeriesRuleEditor : public QGroupBox
{
    Q_OBJECT

public:
    explicit TSeriesRuleEditor(QWidget *parent = nullptr);

    // The booking's first wanted start and length: the rule's defaults and its summary follow them.
    void SetFirst(const QDateTime &start, int minutes);
    bool IsRepeating() const { return isChecked(); }
    TSeriesRule Rule() const;
    // The first start the rule gives on or after the wanted one (another weekday or day of month).
    QDateTime FirstStart() const;
    // The starts of the series; empty with *error when the rule asks for too much.
    QList<QDateTime> Starts(QString *error) const;

    QComboBox *cbFrequency = nullptr;
    QSpinBox *seInterval = nullptr;
    QList<QCheckBox *> cbWeekdays; // Monday first
    QSpinBox *seMonthDay = nullptr;
    QRadioButton *rbUntil = nullptr;
    QRadioButton *rbCount = nullptr;
    QDateEdit *deUntil = nullptr;
    QSpinBox *seCount = nullptr;
    QLabel *lbSummary = nullptr;

private:
    void frequencyChanged();
    void updateSummary();

    QDateTime FFirst;
    QLabel *FUnit = nullptr;
    QWidget *FWeekdays = nullptr;
    QWidget *FMonthly = nullptr;
    QWidget *FBody = nullptr;
};
