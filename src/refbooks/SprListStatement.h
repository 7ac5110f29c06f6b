#pragma once

// The list statement of a reference book, built from its definition and field lists.

#include "dataaccess/ovStringList.h"

#include <QString>
#include <QStringList>

class TSprListStatement
{
public:
    QString TableName, AliasName, FieldsPrefix, FieldName;
    QString FullFilterText;
    // The grid's sort in force, each field already replaced by its full order text; empty: none.
    QStringList SortOrder;
    // What the look-ups decide joins by: the sort text, ",", the full order text of the name column.
    QString LookupOrderText;
    TovStringList S_AnyTableFields, S_FieldsFromSpr, S_LookupFields;

    // The statement's lines; the added tables met go to tableList. A non-empty extra condition is
    // added to the list's own (used to re-read one record); the order is then left out.
    QStringList Build(TovStringList &tableList, const QString &extraCondition = QString()) const;
    QString WhereLine(const QString &extraCondition = QString()) const;
    QString OrderByLine() const; // empty when the order is left to the grid
};
