/*
 * Builds a number box from a field length. The part after the first dot or comma gives the
 * decimals, a leading minus allows negatives, and a validator built for the locale's decimal mark
 * limits what can be typed. Plain turns the typed text into a dot-decimal number without groups,
 * and Shown writes a double back in the locale's form with the decimals. Focus-out and the
 * calculator both go through these two. The calculator sits in a drop-down menu, starts from Plain
 * when the menu opens, and writes an accepted value back through Shown.
 */
#include "TovNumberBox.h"

#include "text/TextLoading.h"
#include "TovCalculator.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

TovNumberBox::TovNumberBox(const QString &fieldLength, int maxLength, QWidget *parent) : QWidget(parent)
{
    const qsizetype dot = fieldLength.indexOf(QRegularExpression(QStringLiteral("[.,]")));
    // Only two characters after the mark are read, bounded to 0..9: "15.2" gives 2, "15.12" gives
    // 12 and so 9, and "15." gives 0.
    FDecimals = dot < 0 ? 0 : qBound(0, fieldLength.mid(dot + 1, 2).toInt(), 9);
    FNegative = fieldLength.trimmed().startsWith(u'-');
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    FEdit = new QLineEdit(this);
    FEdit->setMaxLength(maxLength);
    FEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Russian groups with spaces and takes either mark as the decimal one; English groups with commas.
    const bool commaDecimal = TextLocale().decimalPoint() == QLatin1String(",");
    const QString number =
        commaDecimal ? QStringLiteral("[0-9 \\x{A0}]*([.,][0-9]*)?") : QStringLiteral("[0-9,]*(\\.[0-9]*)?");
    // The pattern must match the whole text, so the minus, when allowed, can only lead. An empty
    // text matches too, which is why Plain checks the form again.
    FEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression((FNegative ? QStringLiteral("-?") : QString()) + number), FEdit));
    // The filter catches focus-out, so a number can be rewritten in the mask's form.
    FEdit->installEventFilter(this);
    setFocusProxy(FEdit);
    row->addWidget(FEdit, 1);
    connect(FEdit, &QLineEdit::textChanged, this, &TovNumberBox::changed);

    FDrop = new QToolButton(this);
    FDrop->setObjectName(QStringLiteral("calculator"));
    FDrop->setText(QStringLiteral("▾"));
    FDrop->setToolTip(TextByKey(QStringLiteral("kartcalculator")));
    // Tab-only focus lets a click open the calculator without taking focus from the edit.
    FDrop->setFocusPolicy(Qt::TabFocus);
    FDrop->setPopupMode(QToolButton::InstantPopup);
    FDrop->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(FDrop);
    FCalculator = new TovCalculator(menu);
    auto *holder = new QWidgetAction(menu);
    holder->setDefaultWidget(FCalculator);
    menu->addAction(holder);
    FDrop->setMenu(menu);
    row->addWidget(FDrop);
    // The calculator starts from the typed number, or empty when the text is no number. Plain
    // gives a dot, which is turned back into a comma for comma locales: "1 234,5" becomes "1234.5"
    // and then "1234,5".
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const auto plain = Plain();
        QString shown = plain.value_or(QString());
        if (TextLocale().decimalPoint() == QLatin1String(","))
            shown.replace(u'.', u',');
        FCalculator->SetExpression(shown);
        FCalculator->setFocus();
    });
    FCalculator->OnAccept = [this, menu](double value) {
        if (value < 0 && !FNegative)
            return; // the box takes no negative number; the calculator keeps it shown
        FEdit->setText(Shown(value));
        menu->close();
        FEdit->setFocus();
    };
}

QString TovNumberBox::Text() const
{
    return FEdit->text();
}

void TovNumberBox::SetText(const QString &text)
{
    FEdit->setText(text);
}

void TovNumberBox::SetValue(const QVariant &value)
{
    bool ok = false;
    // A null value leaves ok false, so it ends as an empty box rather than 0. So does a text that
    // is no double.
    const double v = value.isNull() ? 0 : value.toString().toDouble(&ok);
    FEdit->setText(ok ? Shown(v) : QString());
}

std::optional<QString> TovNumberBox::Plain() const
{
    QString text = FEdit->text();
    const QLocale locale = TextLocale();
    // Spaces and non-breaking spaces are dropped in every locale. Otherwise only the locale's
    // group separator is dropped: "1,234.50" becomes "1234.50".
    text.remove(u' ').remove(QChar(0xA0));
    if (locale.decimalPoint() == QLatin1String(","))
        text.replace(u',', u'.');
    else
        text.remove(locale.groupSeparator());
    // Digits are needed on both sides of a dot, so "12.", ".5" and an empty text give none.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return text;
}

QString TovNumberBox::Shown(double value) const
{
    // 1234.567 with 2 decimals gives "1,234.57" under an English locale.
    return TextLocale().toString(value, 'f', FDecimals);
}

void TovNumberBox::SetReadOnly(bool readOnly)
{
    FEdit->setReadOnly(readOnly);
    // Read-only also disables the calculator button, so its accept cannot write a value.
    FDrop->setEnabled(!readOnly);
}

// Left with a number: written again in the mask's form (rounded to its decimals).
bool TovNumberBox::eventFilter(QObject *watched, QEvent *event)
{
    // The popup reason is skipped, so opening the calculator menu does not rewrite the text, and a
    // read-only box is never rewritten.
    if (watched == FEdit && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && !FEdit->isReadOnly()) {
        if (const auto plain = Plain()) {
            const QString shown = Shown(plain->toDouble());
            // The text is set only when it differs, which avoids a textChanged and so an extra
            // changed signal.
            if (shown != FEdit->text())
                FEdit->setText(shown);
        }
    }
    return QWidget::eventFilter(watched, event);
}
