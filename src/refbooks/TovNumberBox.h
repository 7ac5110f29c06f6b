#pragma once

// The card's number box: digits with groups of thousands and the mask's decimal places, no minus
// unless the mask allows one, and a calculator drop-down. Left, a number is written again in the
// mask's form; a text that is no number stays for the user to correct.

#include <QVariant>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;
class TovCalculator;

class TovNumberBox : public QWidget
{
    Q_OBJECT

public:
    // The field length of the definition ("15.2", "-10"): decimals, sign and length.
    TovNumberBox(const QString &fieldLength, int maxLength, QWidget *parent = nullptr);

    QLineEdit *Edit() const { return FEdit; }
    QToolButton *CalculatorButton() const { return FDrop; }
    TovCalculator *Calculator() const { return FCalculator; }
    int Decimals() const { return FDecimals; }
    bool AllowsNegative() const { return FNegative; }
    QString Text() const;
    void SetText(const QString &text);
    void SetValue(const QVariant &value); // null: empty
    // The typed number as plain text ("-1234.5"); none when the text is no number.
    std::optional<QString> Plain() const;
    QString Shown(double value) const; // in the mask's form
    void SetReadOnly(bool readOnly);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int FDecimals = 0;
    bool FNegative = false;
    QLineEdit *FEdit;
    QToolButton *FDrop;
    TovCalculator *FCalculator;
};
