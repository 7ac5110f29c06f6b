// Turning a book's field definitions into the lists its forms build statements and editors from.

#include "TovMetadataCache.h"

#include "text/TextLoading.h"
#include "TovConnection.h"

#include "ovMemTable.h"
#include "ovSprBuilders.h"
#include "ovViewQuery.h"
#include "TovDialogs.h"

namespace
{
// FieldType codes a field must have to go into S_PIFields.
const QSet<int> kPiTypes = {0, 1, 2, 3, 4, 5, 7, 9, 10, 19, 23};
// FieldType codes a field must have to be listed in S_Fields and the lists built alongside it; 8
// and 15 are listed here but never put in S_PIFields.
const QSet<int> kListedTypes = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 19, 23};

// One row of DefineSprFields, in the form addFieldLists and addLookupLists read it.
struct FieldDef {
    QString name, note, width, spr, length, listValues, addedTable;
    int type = 0;
    qint64 idTypeSpr = 0;
    bool showInReestr = false, showInPi = false, visible = false, isVirtual = false;
};

// The name, reference, length and added table are trimmed. The show flags count as set only when
// equal to 1, while ISVIRTUAL counts when nonzero.
FieldDef readField(const TovMemTable &f)
{
    auto s = [&](const char *n) { return f.FieldByName(QLatin1String(n)).AsString(); };
    auto i = [&](const char *n) { return f.FieldByName(QLatin1String(n)).AsInteger(); };
    FieldDef d;
    d.name = s("FIELDNAME").trimmed();
    d.note = s("FIELDNOTE");
    d.width = s("WIDTHINREESTR");
    d.spr = s("FIELDSPR").trimmed();
    d.length = s("FIELDLENGTH").trimmed();
    d.listValues = s("LISTVALUES");
    d.addedTable = s("ADDITIONTABLENAME").trimmed();
    d.type = int(i("FIELDTYPE"));
    d.idTypeSpr = i("IDTYPESPR");
    d.showInReestr = i("SHOWINREESTR") == 1;
    d.showInPi = i("SHOWINPI") == 1;
    // A table without an ISVISIBLE column reads every field as not visible.
    d.visible = f.FindField(QStringLiteral("ISVISIBLE")) && i("ISVISIBLE") == 1;
    d.isVirtual = i("ISVIRTUAL") != 0;
    return d;
}

// Column type of a local table that can hold the book's rows; empty for fields without a column.
QString storageType(int type, const QString &length)
{
    // Types 0 and 14 use the field's own length, and type 3 uses the length with every '-'
    // removed. Other listed types have fixed sizes. An unlisted type gives an empty string, so no
    // column is made for it.
    switch (type) {
    case 0:
    case 14:
        return QStringLiteral("String;") + length;
    case 1:
        return QStringLiteral("String;80");
    case 2:
    case 9:
    case 10:
    case 23:
        return QStringLiteral("Integer");
    case 3:
        return QStringLiteral("Numeric;") + QString(length).remove(QLatin1Char('-')).trimmed();
    case 4:
        return QStringLiteral("Date");
    case 5:
        return QStringLiteral("String;40");
    case 6:
    case 11:
        return QStringLiteral("String;500");
    case 7:
        return QStringLiteral("Blob");
    case 8:
        return QStringLiteral("Blob;10,5");
    case 15:
        return QStringLiteral("String;128");
    case 19:
        return QStringLiteral("TimeStamp");
    default:
        return QString();
    }
}

// Turns CRLF and lone CR into LF, drops one trailing newline and splits. "a\r\nb\r\n" gives a and
// b, an empty text gives no items, and an empty line in the middle stays as an empty item.
QStringList listItems(const QString &listValues)
{
    QString t = listValues;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// Records the field once in index and adds one line per item, numbered from 0: field X with items
// a and b adds X_0=a and X_1=b.
void addListValues(TovStringList *index, TovStringList *values, const QString &name,
                   const QString &listValues)
{
    index->AddUnique(name);
    const QStringList items = listItems(listValues);
    for (int i = 0; i < items.size(); ++i)
        values->Add(name + QLatin1Char('_') + QString::number(i) + QLatin1Char('=') + items[i]);
}
} // namespace

// Maps a parsed FieldSpr kind to its table, key and name columns. Kinds 0, 1 and 4 are fixed
// tables. Kind 2 reads the columns from DefineAnySpr for the id, and kind 3 reads them from the
// cached book definition. An unknown id under kinds 2 or 3 shows the problem message and returns
// empty columns; any other kind returns empty columns with no message.
TovMetadataCache::TargetColumns TovMetadataCache::referenceTarget(int kind, int id, const QString &fn,
                                                                  const QString &tableName, qint64 idTypeSpr)
{
    const QString problem = TextByKey(QStringLiteral("metacheckfield")) + fn +
                            QStringLiteral(" (TableName=") + tableName + QStringLiteral(", IdTypeSpr=") +
                            QString::number(idTypeSpr) + QStringLiteral(")");
    switch (kind) {
    case 0:
        return {QStringLiteral("SprAttr"), QStringLiteral("Id"), QStringLiteral("Name")};
    case 1:
        return {QStringLiteral("CommonSpr"), QStringLiteral("Id"), QStringLiteral("Name")};
    case 2: {
        // Queries the server on every call; this row is not cached.
        std::unique_ptr<TovViewQuery> q(FConnection.CreateViewQuery(nullptr));
        q->SetSQLText(QStringLiteral("SELECT FieldId,TableName,FieldName FROM DefineAnySpr WHERE Id = ") +
                      QString::number(id));
        q->Open();
        if (q->IsEmpty()) {
            FDialogs.Message(problem);
            return {};
        }
        return {q->FieldByName(QStringLiteral("TABLENAME")).AsString().trimmed(),
                q->FieldByName(QStringLiteral("FIELDID")).AsString().trimmed(),
                q->FieldByName(QStringLiteral("FIELDNAME")).AsString().trimmed()};
    }
    case 3: {
        // Moves the shared definition table's range to this book, which any earlier holder of that
        // table will see.
        TovMemTable &book = GetSprDefinition(id);
        if (book.IsEmpty()) {
            FDialogs.Message(problem);
            return {};
        }
        return {book.FieldByName(QStringLiteral("TABLENAME")).AsString().trimmed(), QStringLiteral("Id"),
                book.FieldByName(QStringLiteral("FIELDNAME")).AsString().trimmed()};
    }
    case 4:
        return {QStringLiteral("Label"), QStringLiteral("Id"), QStringLiteral("FullName")};
    default:
        return {};
    }
}

void TovMetadataCache::addFieldLists(TovMemTable &f, const FieldLists &l, const QString &tableName,
                                     qint64 idTypeSpr, const QString &fieldPrefix, bool doPrepare,
                                     bool isForKart, TovStringList &parents)
{
    // Walks every field row once. It builds the display line NAME=note;width and adds it to the PI
    // list and the listed fields. Under the prepared name, it records masks, booleans, reference
    // targets and value lists. It also adds storage columns to S_CreateTable. Reference fields are
    // remembered in parents for the lookup pass.
    for (f.First(); !f.Eof(); f.Next()) {
        const FieldDef d = readField(f);
        if (d.isVirtual)
            continue;
        QString fn = d.name.toUpper();
        // A field stored in another table is named TABLE.FIELD, and that table is added to
        // S_TableList.
        if (!d.addedTable.isEmpty() && d.addedTable.compare(tableName, Qt::CaseInsensitive) != 0) {
            fn = d.addedTable + QLatin1Char('.') + fn;
            if (l.S_TableList)
                l.S_TableList->AddUnique(d.addedTable);
        }
        const QString line = fn + QLatin1Char('=') + d.note + QLatin1Char(';') + d.width;
        // PI fields do not depend on listed, but each name is added only once.
        if (l.S_PIFields && d.showInPi && kPiTypes.contains(d.type) && !l.S_PIFields->HasName(fn))
            l.S_PIFields->Add(line);
        // For a card (isForKart), ISVISIBLE decides; for a register, SHOWINREESTR decides;
        // SHOWINPI lists the field in both.
        const bool listed = ((d.showInReestr && !isForKart) || (isForKart && d.visible) || d.showInPi) &&
                            kListedTypes.contains(d.type);
        if (listed) {
            // Types 7, 8 and 15 get the width -999 in place of their stored width.
            if (!l.S_Fields->HasName(fn))
                l.S_Fields->Add((d.type == 7 || d.type == 8 || d.type == 15)
                                    ? fn + QLatin1Char('=') + d.note + QStringLiteral(";-999")
                                    : line);
            // pfn is the name used in the prepared data. Without doPrepare it is the plain name. A
            // local field gets the prefix, so prefix R_ with NAME gives R_NAME. A TABLE.FIELD name
            // has its dot turned into an underscore, giving TABLE_FIELD.
            const QString pfn = !doPrepare ? fn
                                : fn.indexOf(QLatin1Char('.'), 1) < 0
                                    ? fieldPrefix + fn
                                    : QString(fn).replace(QLatin1Char('.'), QLatin1Char('_'));
            if (d.type == 3 && l.S_Mask)
                l.S_Mask->SetValue(pfn, NumericMask(d.length));
            if (d.type == 9 && l.S_Boolean)
                l.S_Boolean->AddUnique(pfn);
            if (d.type == 2 && l.S_FieldsFromSpr && l.S_FieldsFromSpr->Values(fn).isEmpty()) {
                // An empty FieldSpr is stored as a single space, so the entry has a non-empty
                // value.
                parents.SetValue(d.name, d.spr.isEmpty() ? QStringLiteral(" ") : d.spr);
                int kind = 0, id = 0;
                parseFieldSpr(d.spr, fn, kind, id);
                const TargetColumns t = referenceTarget(kind, id, fn, tableName, idTypeSpr);
                if (!t.table.isEmpty() && !t.key.isEmpty() && !t.name.isEmpty()) {
                    // The value is table,key,name, followed by the other table when the field
                    // lives there. With no other table, the line still ends with a comma.
                    QString v =
                        t.table + QLatin1Char(',') + t.key + QLatin1Char(',') + t.name + QLatin1Char(',');
                    if (!d.addedTable.isEmpty() && d.addedTable.compare(tableName, Qt::CaseInsensitive) != 0)
                        v += d.addedTable;
                    l.S_FieldsFromSpr->Add(d.name + QLatin1Char('=') + v);
                }
            }
            if (d.type == 10 && l.S_FieldsListIndex && l.S_ValuesListIndex &&
                !l.S_FieldsListIndex->Contains(fn))
                addListValues(l.S_FieldsListIndex, l.S_ValuesListIndex, pfn, d.listValues);
        }
        // Only rows with a positive IDTYPESPR produce storage columns.
        if (l.S_CreateTable && d.idTypeSpr > 0) {
            QString name = d.name.toUpper();
            // An added table gives TABLE.NAME, and a prefix ending in _ is put in front. Any other
            // prefix loses its last character and is joined with a dot, so prefix R. with NAME
            // gives R.NAME.
            if (!d.addedTable.isEmpty())
                name = d.addedTable + QLatin1Char('.') + name;
            else if (fieldPrefix.endsWith(QLatin1Char('_')))
                name = fieldPrefix + name;
            else if (!fieldPrefix.isEmpty())
                name = fieldPrefix.chopped(1) + QLatin1Char('.') + name;
            const QString type = storageType(d.type, d.length);
            if (!l.S_CreateTable->HasName(name) && !type.isEmpty()) {
                l.S_CreateTable->Add(name + QLatin1Char('=') + type);
                // A listed reference also gets an extra NAME_N column of type String;80.
                if (d.type == 2 && listed)
                    l.S_CreateTable->Add(name + QStringLiteral("_N=String;80"));
            }
        }
    }
}

// Runs addFieldLists over the book's field rows. If lookup fields are wanted, it then makes a
// second pass over the same rows. IsBooleanExists ends true only when S_Boolean is given and holds
// at least one name.
void TovMetadataCache::FillFieldsStrings(const FieldLists &lists, const QString &TableName, qint64 IdTypeSpr,
                                         const QString &FilterText, const QString &FieldPrefix,
                                         bool DoPrepareFields, bool &IsBooleanExists, bool isForKart)
{
    Q_UNUSED(FilterText);
    if (!lists.S_Fields)
        return;
    TovMemTable &f = GetSprFieldsDefinition(IdTypeSpr);
    TovStringList parents; // reference field name -> its FieldSpr, for the lookup pass
    addFieldLists(f, lists, TableName, IdTypeSpr, FieldPrefix, DoPrepareFields, isForKart, parents);
    if (lists.S_LookupFields)
        addLookupLists(GetSprFieldsDefinition(IdTypeSpr), lists, parents);
    IsBooleanExists = lists.S_Boolean && lists.S_Boolean->Count() > 0;
}

// A type-18 field shown in the register becomes a lookup when its PARENTFIELDSPR names a reference
// field from the first pass. It then writes NAME=PARENT.RELATION, marks the upper-cased parent
// with PARENT.=1, and records NAME.=note;width for its column.
void TovMetadataCache::addLookupLists(TovMemTable &f, const FieldLists &l, const TovStringList &parents)
{
    for (f.First(); !f.Eof(); f.Next()) {
        const FieldDef d = readField(f);
        const QString parent = f.FieldByName(QStringLiteral("PARENTFIELDSPR")).AsString().trimmed();
        const QString relation = f.FieldByName(QStringLiteral("RELATIONFIELDFORPARENT")).AsString().trimmed();
        if (d.isVirtual || !d.showInReestr || d.type != 18 || parent.isEmpty() || relation.isEmpty() ||
            !parents.HasName(parent))
            continue;
        l.S_LookupFields->SetValue(d.name, parent + QLatin1Char('.') + relation);
        l.S_LookupFields->SetValue(parent.toUpper() + QLatin1Char('.'), QStringLiteral("1"));
        l.S_LookupFields->SetValue(d.name + QLatin1Char('.'), d.note + QLatin1Char(';') + d.width);
        const int at = int(f.RecNo()); // the pass below reuses the cache, so come back afterwards
        addLookupColumn(l, d.name, parents.Values(parent), relation);
        // Resets the shared field table to this row's book and steps forward at - 1 times from the
        // first row, so the loop's Next goes on to the following field.
        TovMemTable &again = GetSprFieldsDefinition(d.idTypeSpr);
        again.First();
        for (int i = 1; i < at; ++i)
            again.Next();
    }
}

void TovMetadataCache::addLookupColumn(const FieldLists &l, const QString &fieldName,
                                       const QString &parentSpr, const QString &relation)
{
    // Indexed by the first character of FieldSpr: 0 is SPRATTR, 1 COMMONSPR, 3 ANYTABLE and 4
    // LABEL. Digit 2 has no table name and, like any digit beyond 4, ends the call.
    static const QStringList kinds = {QStringLiteral("SPRATTR"), QStringLiteral("COMMONSPR"), QString(),
                                      QStringLiteral("ANYTABLE"), QStringLiteral("LABEL")};
    const int kindDigit = parentSpr.isEmpty() ? -1 : parentSpr.left(1).toInt();
    const QString tableKind = parentSpr.left(1).at(0).isDigit() ? kinds.value(kindDigit) : QString();
    bool ok = false;
    // The book id is read from the third character on, up to 20 characters: "3,15" gives ANYTABLE
    // and book 15.
    const qint64 book = parentSpr.mid(2, 20).trimmed().toLongLong(&ok);
    if (tableKind.isEmpty() || !ok)
        return;
    if (!m_lookupPassQuery) {
        m_lookupPassQuery = FConnection.CreateViewQuery(this);
        m_lookupPassQuery->SetTableName(QStringLiteral("DefineSprInAnyTable"));
    }
    const QString sql = QStringLiteral("select * from DefineSprFields  where IdTypeSpr=") +
                        QString::number(book) + QStringLiteral(" and TableName = '") + tableKind +
                        QStringLiteral("'");
    // Reopened only when the book or table changes, or when the query was closed, so consecutive
    // lookups into one book reuse the open rows.
    if (m_lookupPassQuery->SQLText() != sql || !m_lookupPassQuery->Active()) {
        m_lookupPassQuery->SetSQLText(sql);
        m_lookupPassQuery->Open();
    }
    // Nothing is added when the parent book has no field named by the upper-cased relation.
    if (!m_lookupPassQuery->Locate(QStringLiteral("FIELDNAME"), {relation.toUpper()}, true))
        return;
    TovViewQuery &c = *m_lookupPassQuery;
    const int type = int(c.FieldByName(QStringLiteral("FIELDTYPE")).AsInteger());
    // The looked-up column passes the mask, boolean flag or value list of its own definition on
    // under the lookup field's name.
    if (type == 3 && l.S_Mask)
        l.S_Mask->SetValue(fieldName,
                           NumericMask(c.FieldByName(QStringLiteral("FIELDLENGTH")).AsString().trimmed()));
    else if (type == 9 && l.S_Boolean)
        l.S_Boolean->AddUnique(fieldName);
    else if (type == 10 && l.S_FieldsListIndex && l.S_ValuesListIndex &&
             !l.S_FieldsListIndex->Contains(fieldName))
        addListValues(l.S_FieldsListIndex, l.S_ValuesListIndex, fieldName,
                      c.FieldByName(QStringLiteral("LISTVALUES")).AsString());
    else if (type == 2 && l.S_FieldsFromSpr) {
        // The shown column is itself a reference: join its target from the parent's alias.
        const QString spr = c.FieldByName(QStringLiteral("FIELDSPR")).AsString().trimmed();
        int kind = 0, id = 0;
        parseFieldSpr(spr, relation, kind, id);
        const TargetColumns t = referenceTarget(kind, id, relation, tableKind, book);
        if (t.table.isEmpty() || t.key.isEmpty() || t.name.isEmpty())
            return;
        // FROMSPR_NAME.=1 marks the lookup as joined through a second reference. The
        // S_FieldsFromSpr line carries the lookup field's name after an empty fourth part.
        l.S_LookupFields->SetValue(QStringLiteral("FROMSPR_") + fieldName + QLatin1Char('.'),
                                   QStringLiteral("1"));
        l.S_FieldsFromSpr->Add(relation + QLatin1Char('=') + t.table + QLatin1Char(',') + t.key +
                               QLatin1Char(',') + t.name + QStringLiteral(",,") + fieldName);
    }
}

// Resolves text of the form FIELD.COLUMN. FIELD's S_FieldsFromSpr entry gives the target table and
// key, the row whose key equals IdRecord is selected, and COLUMN's value is returned. An unknown
// field, a missing dot or an empty part gives an empty QString; an unknown column gives an invalid
// QVariant.
QVariant TovMetadataCache::tdSprLookupGetValue(const TovStringList &S_FieldsFromSpr, const QVariant &IdRecord,
                                               const QString &LookupSprText)
{
    if (!FqSprLookup) {
        FqSprLookup = FConnection.CreateViewQuery(this);
        // Starts with an empty statement, so the first real lookup differs from SQLText and opens
        // the query.
        FqSprLookup->SetSQL({QString()});
    }
    const qsizetype dot = LookupSprText.indexOf(QLatin1Char('.'));
    const QString f = dot < 0 ? LookupSprText : LookupSprText.left(dot);
    const QString c = dot < 0 ? QString() : LookupSprText.mid(dot + 1);
    const QString v = S_FieldsFromSpr.Values(f);
    if (v.isEmpty() || f.isEmpty() || c.isEmpty())
        return QString();
    const QString t = v.section(QLatin1Char(','), 0, 0);
    const QString k = v.section(QLatin1Char(','), 1, 1);
    const QString sql =
        QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" WHERE ") + k + QStringLiteral("= :IdRecord");
    // Reads the current parameter before anything changes, so the same statement with the same id
    // can skip reopening.
    TovParam *p = FqSprLookup->Params().FindParam(QStringLiteral("IdRecord"));
    if (FqSprLookup->SQLText() != sql) {
        FqSprLookup->Close();
        FqSprLookup->SetSQL({sql});
        FqSprLookup->ParamByName(QStringLiteral("IdRecord")).SetValue(IdRecord);
        FqSprLookup->Open();
    } else if (!FqSprLookup->Active() || !p || p->Value() != IdRecord) {
        FqSprLookup->Close();
        FqSprLookup->ParamByName(QStringLiteral("IdRecord")).SetValue(IdRecord);
        FqSprLookup->Open();
    }
    const TovField *field = FqSprLookup->FindField(c);
    return field ? field->Value() : QVariant();
}

// Closes only an open query; the query object stays for later lookups.
void TovMetadataCache::CloseqSprLookup()
{
    if (FqSprLookup && FqSprLookup->Active())
        FqSprLookup->Close();
}

void TovMetadataCache::parseFieldSpr(const QString &spr, const QString &fieldName, int &kind, int &id)
{
    if (!ParseFieldSpr(spr, kind, id))
        FDialogs.Message(UndefinedSprMessage(fieldName));
}
