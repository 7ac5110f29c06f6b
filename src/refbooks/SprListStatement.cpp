// Builds a reference book's list statement: own columns, added tables, look-ups by sub-select or
// join, the book's filter and the hiding of closed records.

#include "SprListStatement.h"

#include "dataaccess/ovSprBuilders.h"

namespace
{
bool isDotted(const QString &name)
{
    return name.indexOf(QLatin1Char('.'), 1) > 0;
}
} // namespace

QStringList TSprListStatement::Build(TovStringList &tableList, const QString &extraCondition) const
{
    const QString &a = AliasName;
    QStringList lines;
    lines << QStringLiteral("SELECT ");
    lines << a + QStringLiteral(".Id, ") + a + QStringLiteral(".Id AS ") + FieldsPrefix +
                 QStringLiteral("Id ");
    lines << QStringLiteral(",") + a + QStringLiteral(".Status AS ") + FieldsPrefix +
                 QStringLiteral("Status ");
    lines << QStringLiteral(",") + a + QStringLiteral(".RecordColor,") + a + QStringLiteral(".RecordFont ");
    for (int i = 0; i < S_AnyTableFields.Count(); ++i) {
        const QString name = S_AnyTableFields.Names(i);
        if (!isDotted(name)) {
            lines << QStringLiteral(", ") + a + QLatin1Char('.') + name + QStringLiteral(" AS ") +
                         FieldsPrefix + name;
            continue;
        }
        lines << QStringLiteral(", ") + name + QStringLiteral(" AS ") + QString(name).replace(u'.', u'_');
        tableList.AddUnique(name.section(u'.', 0, 0).toUpper());
    }
    const QString subSelects =
        BuildSubSelects(S_FieldsFromSpr, a, LookupOrderText, S_LookupFields, QString());
    if (!subSelects.isEmpty())
        lines << subSelects;
    lines << (a.compare(TableName, Qt::CaseInsensitive) != 0
                  ? QStringLiteral("FROM ") + TableName + QLatin1Char(' ') + a
                  : QStringLiteral("FROM ") + TableName);
    for (const QString &table : tableList.lines())
        lines << QStringLiteral("\tLEFT OUTER JOIN ") + table + QStringLiteral(" ON ") + table +
                     QStringLiteral(".Id = ") + a + QStringLiteral(".Id");
    const QString joins = BuildJoins(S_FieldsFromSpr, a, LookupOrderText, S_LookupFields);
    if (!joins.isEmpty())
        lines << joins;
    lines << WhereLine(extraCondition);
    if (extraCondition.isEmpty()) {
        const QString order = OrderByLine();
        if (!order.isEmpty())
            lines << order;
    }
    return lines;
}

// A filter with OR at its top level would otherwise escape the status condition.
QString TSprListStatement::WhereLine(const QString &extraCondition) const
{
    QString where = QStringLiteral("WHERE ");
    if (!FullFilterText.trimmed().isEmpty())
        where += QLatin1Char('(') + FullFilterText + QStringLiteral(") AND ");
    where += AliasName + QStringLiteral(".Status >= 0");
    if (!extraCondition.isEmpty())
        where += QStringLiteral(" AND ") + extraCondition;
    return where;
}

// A sort the grid shows is always the statement's order. Without one the list is ordered by the
// name column when it is one of the book's own fields, qualified so that joins do not make it
// ambiguous.
QString TSprListStatement::OrderByLine() const
{
    if (!SortOrder.isEmpty())
        return QStringLiteral("ORDER BY ") + SortOrder.join(u',');
    if (FieldName.isEmpty() || !S_AnyTableFields.HasName(FieldName))
        return QString();
    return QStringLiteral("ORDER BY ") + (isDotted(FieldName) ? FieldName : AliasName + u'.' + FieldName);
}
