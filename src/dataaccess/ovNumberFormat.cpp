/*
 * Formats a number by a sectioned display pattern. FormatFloat picks the section by sign, and
 * applySection rewrites the section's first run of pattern characters, keeping any text before and
 * after it.
 */
#include "ovNumberFormat.h"

#include "text/TextLoading.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace
{
// One section applied to a value that is not negative.
QString applySection(const QString &section, double value)
{
    // In "Sum #,##0.00 rub" the pattern is "#,##0.00", with "Sum " before it and " rub" after it.
    const qsizetype first = section.indexOf(QRegularExpression(QStringLiteral("[0#,.]")));
    if (first < 0)
        return section; // no digits asked for (the "#"-less zero section, or a plain text)
    qsizetype last = first;
    while (last < section.size() && QStringLiteral("0#,.").contains(section[last]))
        ++last;
    const QString pattern = section.mid(first, last - first);
    const qsizetype dot = pattern.indexOf(u'.');
    const QString decimals = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int required = int(decimals.count(u'0'));
    const int optional = int(decimals.count(u'#'));
    const bool groups = pattern.left(dot < 0 ? pattern.size() : dot).contains(u',');
    const bool wholeOptional = !pattern.left(dot < 0 ? pattern.size() : dot).contains(u'0');
    const QLocale locale = TextLocale();
    QString text = locale.toString(value, 'f', required + optional);
    if (!groups)
        text.remove(locale.groupSeparator());
    const QString point = locale.decimalPoint();
    if (optional > 0 && text.contains(point)) {
        // Drops trailing zeros only up to the count of '#' places. With "0.0#", 2 is written with
        // two decimals, and one zero is dropped, leaving one decimal.
        int drop = 0;
        while (drop < optional && text.endsWith(u'0')) {
            text.chop(1);
            ++drop;
        }
        if (text.endsWith(point))
            text.chop(point.size());
    }
    if (wholeOptional && text.startsWith(u'0') && value < 1) // "#" whole part: no leading zero
        text.remove(0, 1);
    return section.left(first) + text + section.mid(last);
}
} // namespace

QString FormatFloat(const QString &format, double value)
{
    const QStringList sections = format.split(u';');
    // The negative section gets the magnitude, so its sign must be written literally; with one
    // section a '-' is prefixed.
    if (value == 0 && sections.size() > 2)
        return applySection(sections[2], 0);
    if (value < 0 && sections.size() > 1)
        return applySection(sections[1], std::fabs(value));
    const QString text = applySection(sections[0], std::fabs(value));
    return value < 0 ? u'-' + text : text;
}
