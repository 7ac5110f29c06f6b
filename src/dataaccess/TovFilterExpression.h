#pragma once

#include "ovDataError.h"

#include <functional>
#include <memory>
#include <QString>
#include <QVariantList>
#include <stdexcept>

// A bad filter text, an unknown field or use before bind().
class TovFilterError : public TovDataError
{
public:
    using TovDataError::TovDataError;
};

// Local filter of the in-memory datasets: parsed once, fields resolved once to column indexes,
// then evaluated per row without re-parsing.
//
// Grammar: comparisons = <> != < > <= >=, AND / OR / NOT (NOT binds tighter than AND, AND tighter
// than OR), parentheses, integer / decimal / float literals, 'quoted' strings ('' inside is a quote),
// NULL, TRUE, FALSE, [NOT] LIKE with % and _, IS [NOT] NULL, Upper(...) and Lower(...), field names
// bare or in [square brackets]. Keywords and field names are case-insensitive. An empty text
// matches every row.
//
// Semantics are those of SQL where it matters: any comparison with NULL is false. Everything else
// is decided by the value core (ovValue.h, OvNumber.h) that Locate, indexes and ranges use too:
// numbers compare exactly across integer and decimal cells, a numeric string ("." or ",") compares
// as a number, dates and times compare with the strings the core reads as dates, booleans with
// TRUE / FALSE / 1 / 0 and 'true' / 'false'. Values that cannot be compared make the comparison false.
class TovFilterExpression
{
public:
    explicit TovFilterExpression(const QString &text, bool caseInsensitive = false);
    ~TovFilterExpression();
    TovFilterExpression(TovFilterExpression &&) noexcept;
    TovFilterExpression &operator=(TovFilterExpression &&) noexcept;

    // columnIndex returns the column of a field name, or a negative number when there is none.
    void bind(const std::function<int(const QString &fieldName)> &columnIndex);
    bool isBound() const;

    // Row cells: qlonglong / int, double, QString, QDate, QTime, QDateTime, bool, QByteArray,
    // ovnet::OvDecimal; an invalid QVariant (or a missing cell) is NULL.
    bool matches(const QVariantList &row) const;

    QString text() const;
    bool caseInsensitive() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
