#pragma once

#include "uAdvancedForm.h"

#include "net/OvError.h"

#include <QStringList>

// A state attribute that cannot be applied (an integer value that does not parse).
class TovStateError : public ovnet::OvError
{
public:
    explicit TovStateError(const QString &message) : ovnet::OvError(message) {}
};

// The kinds of editors whose values the control-state element keeps, in the element's child order.
// QComboBox: lookup selection (item data, else the item's position); TovCheckComboBox: multi-check
// selection; QDateTimeEdit/QDateEdit: date editor; QCalendarWidget: calendar navigator; QLineEdit with
// an input mask: masked editor; QLineEdit, QPlainTextEdit, QTextEdit: text editor; QSpinBox and
// QDoubleSpinBox: calculator editor; QCheckBox and QRadioButton.
enum class TovStateKind {
    ComboBox,
    CheckBox,
    DateEdit,
    DateNavigator,
    MaskEdit,
    TextEdit,
    CalcEdit,
    RadioButton,
    CheckComboBox,
    None
};

// Child element names, in order.
const QStringList &StateKindNames();
// The kind an editor is saved as; None for widgets whose values are not kept.
TovStateKind StateKindOf(const QWidget *widget);
// Value of an editor as its attribute text; false when it is skipped (a lookup without value).
bool ReadStateValue(TovStateKind kind, const QWidget *widget, QString *text);
// Applies an attribute text; a date that does not read is skipped. Throws TovStateError when the
// multi-check value is not an integer.
void WriteStateValue(TovStateKind kind, QWidget *widget, const QString &text);
// Reads a text written by DateTimeToStr: the date in the program's format, optionally a blank and
// the time in the long time format.
bool ReadStateDateTime(const QString &text, QDateTime *dateTime);

// A form whose editor values travel with the saved session and with tab copies.
class TAdvancedTunableForm : public TAdvancedForm
{
    Q_OBJECT

public:
    explicit TAdvancedTunableForm(QWidget *parent = nullptr);
    explicit TAdvancedTunableForm(TovSession &session, QWidget *parent = nullptr);

    QDomElement GetState() override;
    void SetState(const QDomElement &state) override;

protected:
    // Named editors of the form in creation order; inner parts of editors and nested forms excluded.
    QList<QWidget *> StateComponents() const;
};
