/*
 * Builds SQL fragments that fetch reference-book names beside a query's key fields, plus small
 * parsers for reference targets, numeric masks and typed filters. BuildJoins and BuildSubSelects
 * each parse S_FieldsFromSpr into RefLine records in the same way and link lookup-through lines to
 * their parents, so a line gets the same table_N alias in both results. For each line, needsJoin
 * chooses between a LEFT OUTER JOIN and a correlated sub-select. Both builders make that choice
 * with the same test, so their output agrees when they get the same lists, owner alias and order
 * text.
 */
#include "ovSprBuilders.h"
#include "text/TextLoading.h"

namespace
{
// One line of S_FieldsFromSpr: field "=" table "," key "," name "," [added table] ["," lookup field].
struct RefLine {
    // Pieces missing from a line stay empty. parseLines fills in alias, which is distinct for each
    // line even when the same table is referenced twice.
    QString field, table, key, name, addedTable, lookupField, alias;
    int parent = -1; // line a lookup-through line joins from
};

QList<RefLine> parseLines(const TovStringList &s)
{
    QList<RefLine> out;
    for (int i = 0; i < s.Count(); ++i) {
        const QStringList v = s.ValueFromIndex(i).split(QLatin1Char(','));
        RefLine l;
        l.field = s.Names(i);
        l.table = v.value(0);
        l.key = v.value(1);
        l.name = v.value(2);
        l.addedTable = v.value(3);
        l.lookupField = v.value(4);
        // Example: the third line, naming table HOTELS, gets alias HOTELS_3. The number keeps
        // aliases apart when several lines use one table.
        l.alias = l.table + QLatin1Char('_') + QString::number(i + 1);
        out << l;
    }
    return out;
}

// Finds the table whose column holds the key. A lookup-through line uses its parent line's alias;
// other lines use their added table, or the query's own alias when none is given.
QString ownerOf(const RefLine &l, const QList<RefLine> &lines, const QString &ownerAlias)
{
    if (l.parent >= 0)
        return lines[l.parent].alias;
    return l.addedTable.isEmpty() ? ownerAlias : l.addedTable;
}

// A join is chosen in two cases. The first is when the order text names alias.name in any letter
// case, e.g. "order by hotels_2.name" for alias HOTELS_2 and name NAME. The second is when the
// lookup list has an entry named by the field followed by a dot.
bool needsJoin(const RefLine &l, const QString &orderText, const TovStringList &lookups)
{
    const QString upperOrder = orderText.toUpper();
    return upperOrder.contains((l.alias + QLatin1Char('.') + l.name).toUpper()) ||
           !lookups.Values(l.field + QLatin1Char('.')).isEmpty();
}

// Links lookup-through lines to their parents using the lookup list ("L=PARENT.COLUMN").
void linkParents(QList<RefLine> &lines, const TovStringList &lookups)
{
    for (RefLine &l : lines) {
        if (l.lookupField.isEmpty())
            continue;
        // A value "PARENT.COLUMN" gives PARENT. An absent lookup name gives an empty parent, which
        // can match only a line whose field is empty.
        const QString parentField = lookups.Values(l.lookupField).section(QLatin1Char('.'), 0, 0);
        // There is no break, so the last matching plain line wins. With no match, parent stays -1
        // and ownerOf falls back to the added table or the owner alias.
        for (int j = 0; j < lines.size(); ++j)
            if (lines[j].lookupField.isEmpty() &&
                lines[j].field.compare(parentField, Qt::CaseInsensitive) == 0)
                l.parent = j;
    }
}
} // namespace

bool ParseFieldSpr(const QString &FieldSpr, int &kind, int &id)
{
    // Both outputs are reset first, so a text with no separator yields kind 0, id 0 and false.
    kind = 0;
    id = 0;
    QChar sep;
    // ';' is preferred when both separators appear. For example, "2;3,4" splits at ';', and the id
    // part "3,4" fails to parse, so id becomes 0.
    if (FieldSpr.contains(QLatin1Char(';')))
        sep = QLatin1Char(';');
    else if (FieldSpr.contains(QLatin1Char(',')))
        sep = QLatin1Char(',');
    if (!sep.isNull()) {
        const qsizetype at = FieldSpr.indexOf(sep);
        bool ok = false;
        const int k = FieldSpr.left(at).trimmed().toInt(&ok);
        kind = ok ? k : 0;
        // At most 20 characters after the separator are read, and a piece that does not parse
        // becomes 0.
        const int n = FieldSpr.mid(at + 1, 20).trimmed().toInt(&ok);
        id = ok ? n : 0;
    }
    // Examples: "2;15" gives true; "-1;5" and "3;0" give false; "4;0" gives true because kind 4 is
    // accepted whatever its id.
    return !((kind < 0 || id <= 0) && kind != 4);
}

QString UndefinedSprMessage(const QString &FieldName)
{
    return TextByKey(QStringLiteral("sprdefinekind")) + FieldName + QStringLiteral(">");
}

// A decimal comma ("15,2") marks the decimals as the point does.
QString NumericMask(const QString &FieldLength)
{
    // Examples: "15.2" and "15,2" give "0.00". "10", "15.0" and "15.x" all give "#".
    qsizetype dot = FieldLength.indexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = FieldLength.indexOf(QLatin1Char(','));
    if (dot >= 0) {
        bool ok = false;
        const int d = FieldLength.mid(dot + 1).trimmed().toInt(&ok);
        if (ok && d > 0)
            return QStringLiteral("0.") + QString(d, QLatin1Char('0'));
    }
    return QStringLiteral("#");
}

QString MakeFilterCondition(const QString &FieldName, const QString &Pattern)
{
    // An empty pattern gives an empty condition, so callers can leave it out.
    if (Pattern.isEmpty())
        return QString();
    QString p = Pattern;
    // Only "=&", "=*" or "=~" at the start make an exact match. Just the '=' is removed; the
    // character after it is handled by the steps below.
    const bool exact = p.startsWith(QLatin1String("=&")) || p.startsWith(QLatin1String("=*")) ||
                       p.startsWith(QLatin1String("=~"));
    if (exact)
        p.remove(0, 1);
    // Operators or '%' at the end, and operators at the start, would produce empty terms. They are
    // cut off before the single trailing '%' of a prefix search is added.
    while (!p.isEmpty() &&
           (p.endsWith(QLatin1Char('&')) || p.endsWith(QLatin1Char('~')) || p.endsWith(QLatin1Char('%'))))
        p.chop(1);
    while (!p.isEmpty() && (p.startsWith(QLatin1Char('&')) || p.startsWith(QLatin1Char('~'))))
        p.remove(0, 1);
    if (!exact)
        p += QLatin1Char('%');
    p.replace(QLatin1Char('*'), QLatin1Char('%'));
    const QString op = exact ? QStringLiteral(" = '") : QStringLiteral(" like '");
    const QString wild = exact ? QString() : QStringLiteral("%");
    // Worked example: "ab&cd" gives " (F like 'ab%' and F like '%cd%') ". In exact mode, "=~a~b"
    // gives " (F = 'a' or F = 'b') ".
    const QString andNext = wild + QStringLiteral("' and ") + FieldName + op + wild;
    const QString orNext = wild + QStringLiteral("' or ") + FieldName + op + wild;
    // One pass over the typed pattern only: what is inserted is never read again.
    QString body;
    for (const QChar c : p) {
        if (c == u'&')
            body += andNext;
        else if (c == u'~')
            body += orNext;
        else if (c == u'\'')
            body += QLatin1String("''"); // typed text must stay inside the literal
        else
            body += c;
    }
    return QStringLiteral(" (") + FieldName + op + body + QStringLiteral("') ");
}

// Each join goes on its own line, e.g. "  LEFT OUTER JOIN HOTELS HOTELS_1 ON HOTELS_1.ID=
// H.HOTEL_ID", and the last newline is trimmed. Lines read by sub-select produce nothing here.
QString BuildJoins(const TovStringList &S_FieldsFromSpr, const QString &OwnerAlias, const QString &OrderText,
                   const TovStringList &S_LookupFields)
{
    QList<RefLine> lines = parseLines(S_FieldsFromSpr);
    linkParents(lines, S_LookupFields);
    QString out;
    for (const RefLine &l : lines) {
        if (!needsJoin(l, OrderText, S_LookupFields))
            continue;
        out += QStringLiteral("  LEFT OUTER JOIN ") + l.table + QLatin1Char(' ') + l.alias +
               QStringLiteral(" ON ") + l.alias + QLatin1Char('.') + l.key + QStringLiteral("= ") +
               ownerOf(l, lines, OwnerAlias) + QLatin1Char('.') + l.field + QLatin1Char('\n');
    }
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

// Every piece starts with ", " so the result can follow existing select items. Each reference line
// yields one column, named by its lookup field (or else its field) plus Suffix.
QString BuildSubSelects(const TovStringList &S_FieldsFromSpr, const QString &OwnerAlias,
                        const QString &OrderText, const TovStringList &S_LookupFields, const QString &Suffix)
{
    QList<RefLine> lines = parseLines(S_FieldsFromSpr);
    linkParents(lines, S_LookupFields);
    QString out;
    for (const RefLine &l : lines) {
        const QString as = (l.lookupField.isEmpty() ? l.field : l.lookupField) + Suffix;
        const QString owner = ownerOf(l, lines, OwnerAlias);
        // This is the same needsJoin test BuildJoins uses, so a joined line reads from its join
        // alias. Other lines get a correlated sub-select that reuses the alias inside it.
        if (needsJoin(l, OrderText, S_LookupFields))
            out += QStringLiteral(", ") + l.alias + QLatin1Char('.') + l.name + QStringLiteral(" AS ") + as;
        else
            out += QStringLiteral(", (SELECT ") + l.alias + QLatin1Char('.') + l.name +
                   QStringLiteral(" FROM ") + l.table + QLatin1Char(' ') + l.alias +
                   QStringLiteral(" WHERE ") + l.alias + QLatin1Char('.') + l.key + QStringLiteral("= ") +
                   owner + QLatin1Char('.') + l.field + QStringLiteral(") AS ") + as;
        out += QLatin1Char('\n');
    }
    // Next, each plain lookup entry "NAME=PARENT.COLUMN" adds PARENT's alias.COLUMN AS NAME plus
    // Suffix. Entries whose name ends with '.' (the entries needsJoin reads) are skipped, as are
    // names with a matching "FROMSPR_NAME." entry.
    for (int i = 0; i < S_LookupFields.Count(); ++i) {
        const QString name = S_LookupFields.Names(i);
        if (name.isEmpty() || name.endsWith(QLatin1Char('.')) ||
            S_LookupFields.HasName(QStringLiteral("FROMSPR_") + name + QLatin1Char('.')))
            continue;
        const QString value = S_LookupFields.ValueFromIndex(i);
        const QString parent = value.section(QLatin1Char('.'), 0, 0);
        const QString column = value.section(QLatin1Char('.'), 1);
        // Only the first matching line without a lookup field is used; if none matches, nothing is
        // added for that entry.
        for (const RefLine &l : lines) {
            if (l.lookupField.isEmpty() && l.field.compare(parent, Qt::CaseInsensitive) == 0) {
                out += QStringLiteral(", ") + l.alias + QLatin1Char('.') + column + QStringLiteral(" AS ") +
                       name + Suffix + QLatin1Char('\n');
                break;
            }
        }
    }
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}
