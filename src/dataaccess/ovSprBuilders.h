#pragma once

#include "ovStringList.h"

#include <QString>

// Reference-target parsing and the SQL pieces built from a book's field lists.

// "kind;id" or "kind,id"; false for an unusable target (kind 4 excepted), of which the user is told
// UndefinedSprMessage.
bool ParseFieldSpr(const QString &FieldSpr, int &kind, int &id);
QString UndefinedSprMessage(const QString &FieldName);
QString NumericMask(const QString &FieldLength);
// Turns a typed search pattern into an SQL condition on FieldName; quotes in the pattern are doubled.
QString MakeFilterCondition(const QString &FieldName, const QString &Pattern);
QString BuildJoins(const TovStringList &S_FieldsFromSpr, const QString &OwnerAlias, const QString &OrderText,
                   const TovStringList &S_LookupFields);
QString BuildSubSelects(const TovStringList &S_FieldsFromSpr, const QString &OwnerAlias,
                        const QString &OrderText, const TovStringList &S_LookupFields, const QString &Suffix);
