/*
 * Evaluates arithmetic typed or clicked into a line edit. Evaluate hands the text to TParser, a
 * recursive descent in which Sum calls Product, Product calls Unary, and Unary calls Sum again
 * inside brackets, all sharing one read position. Press inserts button keys at the cursor. On "="
 * or "ok" it replaces the text with the result, and only "ok" passes that result to OnAccept.
 */
#include "TovCalculator.h"

#include "text/TextLoading.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
// Recursive descent over the expression's characters.
class TParser
{
public:
    // Spaces go and commas become points before parsing, so "15,5" reads as 15.5 and "1 200" as
    // 1200.
    explicit TParser(const QString &text) : s(QString(text).remove(u' ').replace(u',', u'.')) {}
    std::optional<double> Run()
    {
        const auto v = Sum();
        // The whole text must be used: in "2+3)" Sum stops at the bracket with it unread, so the
        // result is none.
        return v && at == s.size() ? v : std::nullopt;
    }

private:
    std::optional<double> Sum()
    {
        auto v = Product();
        // Folds left to right, so "10-4-3" gives 3; in "1200*3+15,5" Product yields 3600, then
        // 15.5 is added, giving 3615.5.
        while (v && at < s.size() && (s[at] == u'+' || s[at] == u'-')) {
            const QChar op = s[at++];
            const auto r = Product();
            if (!r)
                return std::nullopt;
            v = op == u'+' ? *v + *r : *v - *r;
        }
        return v;
    }
    std::optional<double> Product()
    {
        auto v = Unary();
        while (v && at < s.size() && (s[at] == u'*' || s[at] == u'/')) {
            const QChar op = s[at++];
            const auto r = Unary();
            // A zero divisor, literal or computed as in "5/(1-1)", makes the whole expression
            // none.
            if (!r || (op == u'/' && *r == 0))
                return std::nullopt;
            v = op == u'*' ? *v * *r : *v / *r;
        }
        return v;
    }
    std::optional<double> Unary()
    {
        // Minus recurses, so "--2" is 2.
        if (at < s.size() && s[at] == u'-') {
            ++at;
            const auto v = Unary();
            return v ? std::optional<double>(-*v) : std::nullopt;
        }
        if (at < s.size() && s[at] == u'(') {
            ++at;
            const auto v = Sum();
            if (!v || at >= s.size() || s[at] != u')')
                return std::nullopt;
            ++at;
            return v;
        }
        const qsizetype from = at;
        while (at < s.size() && (s[at].isDigit() || s[at] == u'.'))
            ++at;
        bool ok = false;
        const double v = s.mid(from, at - from).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    QString s;
    qsizetype at = 0;
};
} // namespace

std::optional<double> TovCalculator::Evaluate(const QString &expression)
{
    return TParser(expression).Run();
}

TovCalculator::TovCalculator(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    FDisplay = new QLineEdit(this);
    FDisplay->setObjectName(QStringLiteral("display"));
    FDisplay->setAlignment(Qt::AlignRight);
    FDisplay->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,+*/() -]*")), FDisplay));
    grid->addWidget(FDisplay, 0, 0, 1, 4);
    const QStringList keys{"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ",", "=", "+"};
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys[i], this);
        // Buttons take no focus, so the display keeps the cursor position that insert in Press
        // uses.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(36);
        grid->addWidget(b, 1 + i / 4, i % 4);
        connect(b, &QPushButton::clicked, this, [this, key = keys[i]] { Press(key); });
    }
    auto *clear = new QPushButton(QStringLiteral("C"), this);
    clear->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(clear, 5, 0, 1, 2);
    connect(clear, &QPushButton::clicked, FDisplay, &QLineEdit::clear);
    auto *ok = new QPushButton(TextByKey(QStringLiteral("kartcalcok")), this);
    ok->setObjectName(QStringLiteral("ok"));
    grid->addWidget(ok, 5, 2, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { Press(QStringLiteral("ok")); });
    connect(FDisplay, &QLineEdit::returnPressed, this, [this] { Press(QStringLiteral("ok")); });
    setFocusProxy(FDisplay);
}

void TovCalculator::SetExpression(const QString &text)
{
    FDisplay->setText(text);
}

void TovCalculator::Press(const QString &key)
{
    if (key != QLatin1String("=") && key != QLatin1String("ok")) {
        FDisplay->insert(key);
        return;
    }
    const auto value = Evaluate(FDisplay->text());
    if (!value) {
        FDisplay->setStyleSheet(QStringLiteral("color: #B00000;")); // no expression: nothing handed over
        return;
    }
    FDisplay->setStyleSheet(QString());
    const QLocale locale = TextLocale();
    // The group separator is removed so the shown result can be evaluated again; in a locale with
    // a decimal comma, 3615.5 shows as "3615,5".
    FDisplay->setText(locale.toString(*value, 'g', 15).remove(locale.groupSeparator()));
    if (key == QLatin1String("ok") && OnAccept)
        OnAccept(*value);
}
