#pragma once

#include <QString>

class QLineEdit;
class TovDataSet;
class TovDBGrid;

// What the search boxes beside a list share: LIKE patterns, the quoted literal of a local filter,
// the search field read off a statement, and switching the data set a grid shows.
namespace ovgrid
{

// Apostrophes never take effect in a search term.
QString WithoutApostrophes(const QString &text);
// The term with "*" standing for "%", a "%" appended (only when it does not end in one already
// with `onlyWhenMissing`), upper-cased.
QString LikePattern(const QString &text, bool onlyWhenMissing);
// A text as a literal of the local filter: any text, apostrophes included, stays inside it.
QString FilterLiteral(const QString &text);
// The field a narrowing statement searches: the token before its first "LIKE " when it has a
// WHERE, without table prefix and UPPER( ); empty when none can be read.
QString SearchFieldFromStatement(const QString &sql);
// Every search term is upper case, typed or pasted.
void KeepUpperCase(QLineEdit *edit);
// Makes the grid show the data set; true when that changed what it showed.
bool ShowDataSet(TovDBGrid *grid, TovDataSet *dataSet);

} // namespace ovgrid
