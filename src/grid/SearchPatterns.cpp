// Patterns, literals and statements of the search boxes beside a list.

#include "SearchPatterns.h"

#include "dataaccess/ovStrUtils.h"
#include "ovDbGrid.h"

#include <QLineEdit>

namespace ovgrid
{

QString WithoutApostrophes(const QString &text)
{
    QString t = text;
    return t.remove(u'\'');
}

QString LikePattern(const QString &text, bool onlyWhenMissing)
{
    QString pattern = text;
    // With onlyWhenMissing false, "ab*c" gives "AB%C%". With it true, "ab*" gives "AB%", since the
    // text already ends in %.
    pattern.replace(u'*', u'%');
    if (!onlyWhenMissing || !pattern.endsWith(u'%'))
        pattern += u'%';
    return pattern.toUpper();
}

QString FilterLiteral(const QString &text)
{
    QString t = text;
    // Apostrophes are doubled, so it's becomes 'it''s'.
    return u'\'' + t.replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
}

QString SearchFieldFromStatement(const QString &sql)
{
    const QString upper = sql.toUpper();
    const qsizetype like = upper.indexOf(QLatin1String("LIKE "));
    // Both WHERE and LIKE must occur, but their order is not checked.
    if (!upper.contains(QLatin1String("WHERE ")) || like < 0)
        return QString();
    qsizetype end = like;
    while (end > 0 && upper.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    // The token runs left while its characters could be part of a search term (brackets included,
    // so that UPPER(T.NAME) comes whole); blanks end it.
    while (start > 0 && !upper.at(start - 1).isSpace() && ovutil::IsSearchChar(QString(upper.at(start - 1))))
        --start;
    QString field = upper.mid(start, end - start);
    // Only the text after the first dot is kept, at most 40 characters. For example, UPPER(R.NAME)
    // becomes NAME) and then NAME.
    if (const qsizetype dot = field.indexOf(u'.'); dot >= 0)
        field = field.mid(dot + 1, 40);
    field.remove(QLatin1String("UPPER("));
    field.remove(u'(');
    field.remove(u')');
    return field.trimmed();
}

void KeepUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        // Text that is already upper case is left alone, so the caret is not moved needlessly.
        if (text == text.toUpper())
            return;
        // The caret position is saved because setText moves it to the end.
        const int caret = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(caret);
    });
}

bool ShowDataSet(TovDBGrid *grid, TovDataSet *dataSet)
{
    // A null grid, or the data set already shown, changes nothing.
    if (!grid || grid->DataSet() == dataSet)
        return false;
    grid->SetDataSource(dataSet);
    return true;
}

} // namespace ovgrid
