#pragma once

// The number box's drop-down calculator: an expression typed or clicked ("1200*3+15,5"),
// "=" works it out, Enter or "OK" hands the result to the box.

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

class TovCalculator : public QWidget
{
    Q_OBJECT

public:
    explicit TovCalculator(QWidget *parent = nullptr);

    QLineEdit *Display() const { return FDisplay; }
    void SetExpression(const QString &text);
    // The value of an expression of numbers (decimal comma or point), + - * / and brackets;
    // none when it is no expression or divides by zero.
    static std::optional<double> Evaluate(const QString &expression);

    std::function<void(double value)> OnAccept;

private:
    void Press(const QString &key);
    QLineEdit *FDisplay;
};
