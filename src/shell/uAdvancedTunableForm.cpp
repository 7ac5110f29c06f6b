/*
 * Saves and restores the values of a form's named editors in the control-state element.
 * StateKindOf sorts each widget into a kind, and StateComponents picks the editors that belong
 * directly to this form. GetState writes one child element per kind, in StateKindNames order, with
 * one attribute per editor keyed by its object name. SetState walks those children, finds editors
 * by name and writes each attribute back through WriteStateValue, but only when the editor is
 * still of the same kind. Values travel as text: positions or integer item data for combos,
 * "1"/"0" for buttons, DateTimeToStr text for dates, and the shown text for spin boxes.
 */
#include "uAdvancedTunableForm.h"

#include "dataaccess/ovDateUtils.h"
#include "ovCheckComboBox.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

// Each name's index must equal its TovStateKind value, because GetState and SetState turn the loop
// index straight into a kind with TovStateKind(kind); a new kind needs its name at the same
// position.
const QStringList &StateKindNames()
{
    static const QStringList names{
        QStringLiteral("ComboBox"),      QStringLiteral("CheckBox"),    QStringLiteral("DateEdit"),
        QStringLiteral("DateNavigator"), QStringLiteral("MaskEdit"),    QStringLiteral("TextEdit"),
        QStringLiteral("CalcEdit"),      QStringLiteral("RadioButton"), QStringLiteral("CheckComboBox")};
    return names;
}

// The first test that matches wins; TovCheckComboBox is tested before QComboBox, so a multi-check
// box is never kept as a plain lookup.
TovStateKind StateKindOf(const QWidget *widget)
{
    if (qobject_cast<const TovCheckComboBox *>(widget))
        return TovStateKind::CheckComboBox;
    if (qobject_cast<const QComboBox *>(widget))
        return TovStateKind::ComboBox;
    if (qobject_cast<const QCheckBox *>(widget))
        return TovStateKind::CheckBox;
    if (qobject_cast<const QRadioButton *>(widget))
        return TovStateKind::RadioButton;
    if (qobject_cast<const QDateTimeEdit *>(widget))
        return TovStateKind::DateEdit;
    if (qobject_cast<const QCalendarWidget *>(widget))
        return TovStateKind::DateNavigator;
    // A QLineEdit with any input mask counts as MaskEdit, so setting or clearing a mask moves its
    // saved value to the other child element.
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->inputMask().isEmpty() ? TovStateKind::TextEdit : TovStateKind::MaskEdit;
    if (qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget))
        return TovStateKind::TextEdit;
    if (qobject_cast<const QSpinBox *>(widget) || qobject_cast<const QDoubleSpinBox *>(widget))
        return TovStateKind::CalcEdit;
    return TovStateKind::None;
}

// For a text "D T", the split is at the first blank: D must read with TryStrToDate and T with the
// long time format, or the result is false. With no blank, the time is midnight.
bool ReadStateDateTime(const QString &text, QDateTime *dateTime)
{
    const qsizetype blank = text.trimmed().indexOf(u' ');
    const QString datePart = blank < 0 ? text.trimmed() : text.trimmed().left(blank);
    ovutil::TDateTime day = 0;
    if (!ovutil::TryStrToDate(datePart, day))
        return false;
    QTime time(0, 0);
    if (blank >= 0) {
        time = QTime::fromString(text.trimmed().mid(blank + 1).trimmed(),
                                 ovutil::formatSettings().longTimeFormat);
        if (!time.isValid())
            return false;
    }
    *dateTime = QDateTime(ovutil::DayNumberToDate(day), time);
    // The output is written before this check, so a false result here still leaves the invalid
    // value in dateTime.
    return dateTime->isValid();
}

namespace
{

// Returns false for a combo with no current item, so that combo gets no attribute. Without item
// data, the position itself is saved; for example, the third item gives "2". With item data, the
// data must convert to an integer, or the combo is skipped as well.
bool ReadComboValue(const QComboBox *combo, QString *text)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return false;
    const QVariant data = combo->itemData(index);
    if (!data.isValid()) {
        *text = QString::number(index);
        return true;
    }
    bool ok = false;
    const qlonglong id = data.toLongLong(&ok);
    if (ok)
        *text = QString::number(id);
    return ok;
}

bool ComboHasData(const QComboBox *combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).isValid())
            return true;
    }
    return false;
}

// When any item has data, the data decides: the first item whose data reads as the same text is
// chosen. Otherwise the text is taken as a position. A text that is not a number, or that points
// past the last item, sets -1, which clears the selection instead of keeping the old one.
void WriteComboValue(QComboBox *combo, const QString &text)
{
    int index = -1;
    if (ComboHasData(combo)) {
        for (int i = 0; i < combo->count() && index < 0; ++i) {
            if (combo->itemData(i).toString() == text)
                index = i;
        }
    } else {
        bool ok = false;
        index = text.toInt(&ok);
        if (!ok || index >= combo->count())
            index = -1;
    }
    combo->setCurrentIndex(index);
}

// The saved text is the spin box's shown text, so the prefix, suffix and group separators must go
// before the locale can parse it. Example: with prefix "$", suffix " kg" and a locale grouping
// with ",", "$1,234 kg" gives "1234".
QString SpinNumberText(const QAbstractSpinBox *spin, const QString &prefix, const QString &suffix,
                       const QString &text)
{
    QString number = text;
    if (!prefix.isEmpty() && number.startsWith(prefix))
        number.remove(0, prefix.size());
    if (!suffix.isEmpty() && number.endsWith(suffix))
        number.chop(suffix.size());
    number = number.trimmed();
    return spin->locale().groupSeparator().isEmpty() ? number
                                                     : number.remove(spin->locale().groupSeparator());
}

// A text that does not parse leaves the value as it was; a parsed one goes through setValue, which
// clamps it into the spin box's range.
void WriteCalcValue(QWidget *widget, const QString &text)
{
    bool ok = false;
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        const int value =
            spin->locale().toInt(SpinNumberText(spin, spin->prefix(), spin->suffix(), text), &ok);
        if (ok)
            spin->setValue(value);
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        const double value =
            spin->locale().toDouble(SpinNumberText(spin, spin->prefix(), spin->suffix(), text), &ok);
        if (ok)
            spin->setValue(value);
    }
}

// QTextEdit content is read as plain text, so formatting is not kept, and WriteTextValue writes it
// back as plain text.
QString TextEditValue(const QWidget *widget)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    return QString();
}

void WriteTextValue(QWidget *widget, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        edit->setPlainText(text);
    else if (auto *edit = qobject_cast<QTextEdit *>(widget))
        edit->setPlainText(text);
}

QString CheckText(bool checked)
{
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}

// Only the exact texts "1" and "0" change the button; any other text leaves it untouched.
void WriteCheckValue(QAbstractButton *button, const QString &text)
{
    if (text == QLatin1String("1"))
        button->setChecked(true);
    else if (text == QLatin1String("0"))
        button->setChecked(false);
}

// The calendar takes only the date part; a text that ReadStateDateTime rejects changes nothing.
void WriteDateValue(QWidget *widget, const QString &text)
{
    QDateTime value;
    if (!ReadStateDateTime(text, &value))
        return;
    if (auto *edit = qobject_cast<QDateTimeEdit *>(widget))
        edit->setDateTime(value);
    else if (auto *calendar = qobject_cast<QCalendarWidget *>(widget))
        calendar->setSelectedDate(value.date());
}

// The thrown message has the form UserErrorText turns into its not-an-integer text. The exception
// leaves SetState at once: editors written before it keep their new values, and later ones are not
// touched.
void WriteCheckComboValue(TovCheckComboBox *combo, const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw TovStateError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    combo->SetEditValue(value);
}

} // namespace

// kind must be the one StateKindOf gives for widget, because each case casts without checking.
// Dates are written with DateTimeToStr so that ReadStateDateTime can read them back; a calendar is
// saved as its selected date at midnight.
bool ReadStateValue(TovStateKind kind, const QWidget *widget, QString *text)
{
    switch (kind) {
    case TovStateKind::ComboBox:
        return ReadComboValue(static_cast<const QComboBox *>(widget), text);
    case TovStateKind::CheckBox:
    case TovStateKind::RadioButton:
        *text = CheckText(static_cast<const QAbstractButton *>(widget)->isChecked());
        return true;
    case TovStateKind::DateEdit:
        *text = ovutil::DateTimeToStr(static_cast<const QDateTimeEdit *>(widget)->dateTime());
        return true;
    case TovStateKind::DateNavigator:
        *text = ovutil::DateTimeToStr(
            QDateTime(static_cast<const QCalendarWidget *>(widget)->selectedDate(), QTime(0, 0)));
        return true;
    case TovStateKind::MaskEdit:
    case TovStateKind::TextEdit:
        *text = TextEditValue(widget);
        return true;
    // This is the shown text, prefix, suffix and group separators included; SpinNumberText strips
    // them again on restore.
    case TovStateKind::CalcEdit:
        *text = static_cast<const QAbstractSpinBox *>(widget)->text();
        return true;
    case TovStateKind::CheckComboBox:
        *text = QString::number(static_cast<const TovCheckComboBox *>(widget)->EditValue());
        return true;
    case TovStateKind::None:
        break;
    }
    return false;
}

// The same precondition as ReadStateValue applies. How a text that cannot be used is handled
// depends on the kind's writer: it may be ignored, clear a combo's selection, or throw.
void WriteStateValue(TovStateKind kind, QWidget *widget, const QString &text)
{
    switch (kind) {
    case TovStateKind::ComboBox:
        WriteComboValue(static_cast<QComboBox *>(widget), text);
        break;
    case TovStateKind::CheckBox:
    case TovStateKind::RadioButton:
        WriteCheckValue(static_cast<QAbstractButton *>(widget), text);
        break;
    case TovStateKind::DateEdit:
    case TovStateKind::DateNavigator:
        WriteDateValue(widget, text);
        break;
    case TovStateKind::MaskEdit:
    case TovStateKind::TextEdit:
        WriteTextValue(widget, text);
        break;
    case TovStateKind::CalcEdit:
        WriteCalcValue(widget, text);
        break;
    case TovStateKind::CheckComboBox:
        WriteCheckComboValue(static_cast<TovCheckComboBox *>(widget), text);
        break;
    case TovStateKind::None:
        break;
    }
}

TAdvancedTunableForm::TAdvancedTunableForm(QWidget *parent) : TAdvancedForm(parent) {}

TAdvancedTunableForm::TAdvancedTunableForm(TovSession &session, QWidget *parent)
    : TAdvancedForm(session, parent)
{
}

// findChildren searches the whole widget tree, so the ancestor walk drops editors that sit inside
// another editor or inside a nested TAdvancedForm; the walk stops at this form. Unnamed widgets
// and qt_-prefixed ones are left out because the object name is the attribute key.
QList<QWidget *> TAdvancedTunableForm::StateComponents() const
{
    QList<QWidget *> components;
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            StateKindOf(widget) == TovStateKind::None)
            continue;
        // Parts of an editor (a spin box's line, a combo's edit) and editors of a nested form
        // belong to that editor or form.
        bool inner = false;
        for (QWidget *p = widget->parentWidget(); p && p != this && !inner; p = p->parentWidget())
            inner = StateKindOf(p) != TovStateKind::None || qobject_cast<TAdvancedForm *>(p);
        if (!inner)
            components << widget;
    }
    return components;
}

// Every kind gets a child element, even an empty one. When two editors of one kind share a name,
// they write the same attribute, and the later one in StateComponents order wins.
QDomElement TAdvancedTunableForm::GetState()
{
    QDomElement state = NewStateElement();
    QDomDocument document = state.ownerDocument();
    const QList<QWidget *> components = StateComponents();
    for (int kind = 0; kind < StateKindNames().size(); ++kind) {
        QDomElement child = document.createElement(StateKindNames().at(kind));
        for (QWidget *widget : components) {
            QString text;
            if (StateKindOf(widget) == TovStateKind(kind) &&
                ReadStateValue(TovStateKind(kind), widget, &text))
                child.setAttribute(widget->objectName(), text);
        }
        state.appendChild(child);
    }
    return state;
}

// Where names repeat, only the first editor found is kept in the lookup. Missing child elements
// and attributes with no matching editor are ignored. An editor whose kind changed since the state
// was saved, such as a line edit that gained a mask, is left alone.
void TAdvancedTunableForm::SetState(const QDomElement &state)
{
    QHash<QString, QWidget *> byName;
    const QList<QWidget *> components = StateComponents();
    for (QWidget *widget : components) {
        if (!byName.contains(widget->objectName()))
            byName.insert(widget->objectName(), widget);
    }
    for (int kind = 0; kind < StateKindNames().size(); ++kind) {
        const QDomElement child = state.firstChildElement(StateKindNames().at(kind));
        if (child.isNull())
            continue;
        const QDomNamedNodeMap attributes = child.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            QWidget *widget = byName.value(attribute.name());
            if (widget && StateKindOf(widget) == TovStateKind(kind))
                WriteStateValue(TovStateKind(kind), widget, attribute.value());
        }
    }
}
