#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Text functions shared by the forms, the SQL builders and the report scripts.
// Positions are 1-based and lengths count UTF-16 code units, as the scripts expect.
namespace ovutil
{

// Removes every character with code 32 or less at both ends.
QString Trim(const QString &s);
// Up to `count` characters from position `from`; from < 1 counts as 1, count < 0 gives "".
QString Copy(const QString &s, qsizetype from, qsizetype count);
// Position of sub in s searched from position `from` (exact match); 0 when absent or sub is empty.
qsizetype Pos(const QString &sub, const QString &s, qsizetype from = 1);

QString SubStr(const QString &s, qsizetype n1, qsizetype n2);
// Throws std::length_error when the result would be longer than a text can be.
QString Replicate(const QString &s, qsizetype n);
// Like Replicate, but a failure gives the text built so far.
QString StrReplicate(const QString &s, qsizetype n);
bool Empty(const QString &s);
QString PadL(const QString &s, qsizetype n, const QString &c);
QString PadR(const QString &s, qsizetype n, const QString &c);
QString PadC(const QString &s, qsizetype n, const QString &c);
QString StrReplace(const QString &s, const QString &source, const QString &dest);
QString StrTran(const QString &source, const QString &s, const QString &dest);
// Replaces whole words only; StrTranWord ignores case and also counts "." as a word character.
QString StrTranWord(const QString &source, const QString &s, const QString &dest);
QString StrTranWordNoUpper(const QString &source, const QString &s, const QString &dest);
QString StrLeft(const QString &s, qsizetype n);
QString StrRight(const QString &s, qsizetype n);
// Latin a-z, Cyrillic а-я and ё only; every other character stays.
QString Upper(const QString &s);
QString Lower(const QString &s);
QString Pretty(const QString &s);
QString PrettyEveryWord(const QString &s);
QString StrPhone(const QString &s);
QString StrPhoneCode(const QString &s);
QString StrPhoneNumber(const QString &s);
// The value is taken as text: an optionally signed number with at most one "," or ".".
bool IsDigit(const QVariant &v);
bool IsAlpha(const QString &s);
qsizetype PosAt(const QString &substr, const QString &s, qsizetype n);
qsizetype At(const QString &substr, const QString &s);
qsizetype Occurs(const QString &substr, const QString &s);
// Words are runs of characters other than the first character of delim.
qsizetype WordCount(const QString &s, const QString &delim);
qsizetype WordPosition(qsizetype n, const QString &s, const QString &delim);
QString ExtractWord(qsizetype n, const QString &s, const QString &delim);

// "(F = v1 OR F = v2 ...)" from a ";" or "," separated list; "" when the list holds no value.
QString StrOrCondition(const QString &values, const QString &fieldName);
// Pieces between occurrences of sep (matched ignoring case); an empty text gives no pieces.
void StrToList(const QString &text, QChar sep, QStringList &list);
QStringList StrToList(const QString &text, QChar sep);
QString StrShorten(const QString &s, qsizetype n);
int StrToIntSafe(const QString &s);
QString StrDeleteAll(const QString &s, const QString &sub);
bool IsSearchChar(const QString &s);
// The upper-casing of form, grid, table and field names. Stored grid-layout keys were made with
// it, so it must stay byte-exact: only the first half of the text is touched.
QString UpperKey(const QString &s);

} // namespace ovutil
