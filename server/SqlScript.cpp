/*
 * Splits a script into statements by walking it one character at a time. Quoted runs and block
 * comments are copied whole, so a terminator inside them does not count, and line comments are
 * skipped. Each terminator hands the text gathered so far to finishStatement, which trims it,
 * drops empty and COMMIT statements, and turns SET TERM into a new terminator instead of a
 * statement, so the terminator can change partway through the walk.
 */
#include "SqlScript.h"

#include <QRegularExpression>

namespace
{
// Index just past a quoted run starting at i (doubled quotes stay inside).
qsizetype skipQuote(const QString &s, qsizetype i)
{
    // The opening quote character is also the closing one: for 'it''s' the doubled quote in the
    // middle is stepped over, and the index after the last quote is returned.
    const QChar q = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    // An unclosed quote runs to the end of the script.
    return s.size();
}

void finishStatement(QString stmt, QString *terminator, QStringList *out)
{
    stmt = stmt.trimmed();
    if (stmt.isEmpty())
        return;
    // Matched on the trimmed text with the terminator already cut off. "SET TERM ^ ;" arrives as
    // "SET TERM ^" and makes "^" the terminator; a later "SET TERM ; ^" restores ";".
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = setTerm.match(stmt);
    if (m.hasMatch()) {
        *terminator = m.captured(1);
        return;
    }
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (commit.match(stmt).hasMatch())
        return;
    out->append(stmt);
}
} // namespace

QStringList SqlScript::split(const QString &script)
{
    QStringList out;
    QString terminator = QStringLiteral(";");
    QString current;
    qsizetype i = 0;
    const qsizetype n = script.size();
    while (i < n) {
        const QChar c = script[i];
        qsizetype next = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            next = skipQuote(script, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            next = script.indexOf(QLatin1Char('\n'), i);
            i = next < 0 ? n : next;
            continue; // comments are not sent
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            // Block comments, unlike line comments, stay in the statement text; an unclosed one
            // runs to the end.
            next = script.indexOf(QLatin1String("*/"), i + 2);
            next = next < 0 ? n : next + 2;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            // "SET TERM ^ ;" ends with the old terminator: step over that one, not the new one.
            const qsizetype used = terminator.size();
            finishStatement(current, &terminator, &out);
            current.clear();
            i += used;
            continue;
        }
        current += QStringView(script).mid(i, next - i);
        i = next;
    }
    // The last statement needs no terminator.
    finishStatement(current, &terminator, &out);
    return out;
}
