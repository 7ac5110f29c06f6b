// Book metadata caches, the lists and SQL built from field definitions, record locks and the
// deletion check, on a fixture book loaded into the demo database.

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovMemTable.h"
#include "dataaccess/ovQuery.h"
#include "dataaccess/ovSprBuilders.h"
#include "net/WireProtocol.h"
#include "TestServer.h"
#include "TestSession.h"
#include "text/TextLoading.h"

#include <QtTest>

// Integration tests that start a test server with two fixture tables, log in as admin, register
// T_DEV as book 900 with seventeen field definitions, and then check what the metadata layer
// derives from them. The pure helpers (reference parsing, numeric masks and filter conditions) are
// table-driven, and the SQL they produce is run against the server. The later slots work through
// the shared connection's main settings: caches, field lists, generated joins and sub-selects,
// lookups, locks across two sessions, the deletion check and record deletion. QtTest runs the
// slots in declaration order, and the data builds up as they go: canDelete leaves constraint rows
// and changes record 2's CODE, and deleteRecord removes record 1 last. Every dialog, from any
// session, lands in one recording list.
class tst_Metadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every slot and every data row, so each message check sees only the dialogs
    // raised since then.
    void init() { m_messages.clear(); }
    void parseFieldSpr_data();
    void parseFieldSpr();
    void numericMask_data();
    void numericMask();
    void makeFilterCondition_data();
    void makeFilterCondition();
    void cachesAndLookups();
    void fillFieldsStrings();
    void builtStatementRuns();
    void lookupValue();
    void locksAcrossSessions();
    void canDelete();
    void hotelWithGuestAccounts();
    void deleteRecord();

private:
    // Runs a statement that returns no rows on the admin connection, through a query object freed
    // on return.
    void exec(const QString &sql);
    // Opens a further session on the same server and routes its dialogs into the shared recorder,
    // so messages from every session appear in m_messages.
    std::unique_ptr<TmHC> login(const QString &user);
    // Messages and text lists in the order they came; a text list as its caption and lines joined by "|".
    class TOneListDialogs : public TRecordingDialogs
    {
    public:
        void TextList(const QString &caption, const QStringList &lines) override
        {
            // A caption "X" with lines "a" and "b" is stored as "X|a|b"; canDelete and
            // deleteRecord match this form by prefix.
            messages << caption + QLatin1Char('|') + lines.join(QLatin1Char('|'));
        }
    };

    TestServer m_server;
    TOneListDialogs m_dialogs;
    // The admin session used by most slots; created in initTestCase and dropped in
    // cleanupTestCase.
    std::unique_ptr<TmHC> m_hc;
    // Binds to the recorder's own list, which works because m_dialogs is declared, and so
    // constructed, before this member; clearing this list clears what the dialogs append to.
    QStringList &m_messages = m_dialogs.messages;
};

void tst_Metadata::exec(const QString &sql)
{
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    q->SetSQLText(sql);
    q->ExecSQL();
}

std::unique_ptr<TmHC> tst_Metadata::login(const QString &user)
{
    return LoggedInConnection(m_server, user, {}, &m_dialogs);
}

void tst_Metadata::initTestCase()
{
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    // Clients may not change the structure: the test book's tables come with the database.
    m_server.setFixture(QStringLiteral(
        "CREATE TABLE T_DEV (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(60), "
        "GRP INTEGER, USR INTEGER, RES INTEGER, PRICE NUMERIC(15,2), DAY_ DATE, FLAG INTEGER, "
        "KIND INTEGER, NOTE BLOB SUB_TYPE TEXT, COLOR INTEGER, BADREF INTEGER, STATUS INTEGER, "
        "\"NA~ME&X\" VARCHAR(20));\n"
        "CREATE TABLE T_DEV_ADD (ID INTEGER NOT NULL PRIMARY KEY, EXTRA VARCHAR(40));\n"));
    QString error;
    // Every later step needs the server; on failure the returned error text becomes the failure
    // message.
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_hc = login(QStringLiteral("admin"));
    // Record 1 is a draft (status 0) with all three references set. Record 2 has status 1 and no
    // references. builtStatementRuns, canDelete and deleteRecord rely on exactly these values.
    exec(QStringLiteral(
        "INSERT INTO T_DEV (ID, CODE, NAME, GRP, USR, RES, STATUS) VALUES (1, 'D1', 'Фен', 1, 1, 1, 0)"));
    exec(QStringLiteral("INSERT INTO T_DEV (ID, CODE, NAME, STATUS) VALUES (2, 'D2', 'Утюг', 1)"));
    // The added-table row for record 1; deleteRecord expects it to disappear together with that
    // record.
    exec(QStringLiteral("INSERT INTO T_DEV_ADD (ID, EXTRA) VALUES (1, 'x')"));
    // Registers T_DEV as book 900 with alias TDEV and CODE and NAME as its code and name columns.
    // The name and alias lookups in cachesAndLookups resolve to this row.
    exec(QStringLiteral(
        "INSERT INTO DefineSprInAnyTable (ID, NAME, TABLENAME, ALIASNAME, FIELDCODE, FIELDNAME) "
        "VALUES (900, 'Тестовый', 'T_DEV', 'TDEV', 'CODE', 'NAME')"));
    // name, note, type, length, spr, show, virtual, added table, list values, parent, relation
    const QList<QStringList> fields = {
        {"CODE", "Код", "0", "20"},
        {"NAME", "Наименование", "0", "60"},
        {"GRP", "Группа", "2", "", "3;1"},
        {"USR", "Пользователь", "2", "", "2;1"},
        {"RES", "Ресурс", "2", "", "3;2"},
        {"PRICE", "Цена", "3", "15.2"},
        {"DAY_", "Дата", "4"},
        {"FLAG", "Признак", "9"},
        {"KIND", "Вид", "10", "", "", "1", "0", "", "Один\nДва\nТри"},
        {"NOTE", "Заметка", "7"},
        {"COLOR", "Цвет", "23"},
        {"VIRT", "Вычисляемое", "0", "10", "", "1", "1"},
        {"EXTRA", "Дополнительно", "0", "40", "", "1", "0", "T_DEV_ADD"},
        {"BADREF", "Плохая ссылка", "2", "", ""},
        {"GRPTIME", "Длительность группы", "18", "", "", "1", "0", "", "", "GRP", "TIMESIZE"},
        {"RESGROUP", "Группа ресурса", "18", "", "", "1", "0", "", "", "RES", "IDRESOURCEGROUP"},
        {"VIRTLOOK", "Вычисляемый поиск", "18", "", "", "1", "1", "", "", "GRP", "TIMESIZE"},
    };
    // Entry i gets ID 9000+i+1 and NOMER i+1, so the field order follows the list. For example,
    // KIND is the ninth entry: ID 9009, NOMER 9, show 1, virtual 0, three list lines. Missing
    // trailing entries come from QStringList::value as empty strings, or 0 after toInt.
    for (int i = 0; i < fields.size(); ++i) {
        const QStringList &f = fields[i];
        std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
        // Every row has the fixed width 90, which reappears in the expected field and lookup lists
        // of fillFieldsStrings.
        q->SetSQLText(QStringLiteral(
            "INSERT INTO DefineSprFields (ID, IDTYPESPR, TABLENAME, FIELDNAME, FIELDNOTE, FIELDTYPE, "
            "FIELDLENGTH, FIELDSPR, "
            "NOMER, SHOWINREESTR, WIDTHINREESTR, ISVIRTUAL, ADDITIONTABLENAME, LISTVALUES, PARENTFIELDSPR, "
            "RELATIONFIELDFORPARENT) VALUES (9000 + :N, 900, 'ANYTABLE', :FN, :NOTE, :T, :L, :SPR, :N, "
            ":SHOW, 90, :V, "
            ":ADDT, :LV, :P, :R)"));
        q->ParamByName(QStringLiteral("N")).SetAsInteger(i + 1);
        q->ParamByName(QStringLiteral("FN")).SetAsString(f[0]);
        q->ParamByName(QStringLiteral("NOTE")).SetAsString(f[1]);
        q->ParamByName(QStringLiteral("T")).SetAsInteger(f[2].toInt());
        q->ParamByName(QStringLiteral("L")).SetAsString(f.value(3));
        q->ParamByName(QStringLiteral("SPR")).SetAsString(f.value(4));
        // The show flag is the only column whose missing entry defaults to 1 rather than empty.
        q->ParamByName(QStringLiteral("SHOW")).SetAsInteger(f.value(5, QStringLiteral("1")).toInt());
        q->ParamByName(QStringLiteral("V")).SetAsInteger(f.value(6).toInt());
        q->ParamByName(QStringLiteral("ADDT")).SetAsString(f.value(7));
        q->ParamByName(QStringLiteral("LV")).SetAsString(f.value(8));
        q->ParamByName(QStringLiteral("P")).SetAsString(f.value(9));
        q->ParamByName(QStringLiteral("R")).SetAsString(f.value(10));
        q->ExecSQL();
    }
}

void tst_Metadata::cleanupTestCase()
{
    m_hc.reset();
}

void tst_Metadata::parseFieldSpr_data()
{
    QTest::addColumn<QString>("spr");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("message");
    // The reference is "kind;id" or "kind,id". The message column is true exactly when the parse
    // reports the book as undefined. "4;0" counts as defined with id 0, while "3;x" keeps kind 3
    // and id 0 but is undefined.
    QTest::newRow("semicolon") << "3;17" << 3 << 17 << false;
    QTest::newRow("comma") << "2,5" << 2 << 5 << false;
    QTest::newRow("empty") << "" << 0 << 0 << true;
    QTest::newRow("no separator") << "4" << 0 << 0 << true;
    QTest::newRow("label without id") << "4;0" << 4 << 0 << false;
    QTest::newRow("garbage id") << "3;x" << 3 << 0 << true;
}

void tst_Metadata::parseFieldSpr()
{
    QFETCH(QString, spr);
    // Seeded with -9, so the rows expecting 0 show that ParseFieldSpr writes both outputs even
    // when it fails.
    int kind = -9, id = -9;
    const bool defined = ParseFieldSpr(spr, kind, id);
    QTEST(kind, "kind");
    QTEST(id, "id");
    QFETCH(bool, message);
    QCOMPARE(!defined, message);
    // The message puts the field name in angle brackets; fillFieldsStrings expects the same text
    // for BADREF.
    QCOMPARE(UndefinedSprMessage(QStringLiteral("F")),
             QStringLiteral("Определите вид справочника для поля <F>"));
}

void tst_Metadata::numericMask_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("mask");
    // The length is "total.decimals". A positive decimal count d gives "0." followed by d zeros.
    // No decimals, or zero decimals, gives "#". A leading minus and a comma separator are
    // accepted, so "-15.3" gives "0.000".
    QTest::newRow("two decimals") << "10.2"
                                  << "0.00";
    QTest::newRow("integer") << "10"
                             << "#";
    QTest::newRow("zero decimals") << "10.0"
                                   << "#";
    QTest::newRow("signed") << "-15.3"
                            << "0.000";
    QTest::newRow("decimal comma") << "15,2"
                                   << "0.00";
}

void tst_Metadata::numericMask()
{
    QFETCH(QString, length);
    QTEST(NumericMask(length), "mask");
}

void tst_Metadata::makeFilterCondition_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("condition");
    // In the pattern, "~" separates alternatives joined by or and "&" separates parts joined by
    // and. The first part is a prefix match ('ab%') and later parts are contained matches
    // ('%cd%'); "*" becomes "%". A leading "=" turns the parts into equalities joined by or.
    // Quotes are doubled, and an empty pattern gives an empty condition.
    QTest::newRow("empty") << "Upper(NAME)"
                           << ""
                           << "";
    QTest::newRow("alternatives") << "Upper(NAME)"
                                  << "ab~cd"
                                  << " (Upper(NAME) like 'ab%' or Upper(NAME) like '%cd%') ";
    QTest::newRow("all parts") << "Upper(NAME)"
                               << "ab&cd"
                               << " (Upper(NAME) like 'ab%' and Upper(NAME) like '%cd%') ";
    QTest::newRow("wildcard") << "Upper(NAME)"
                              << "a*b"
                              << " (Upper(NAME) like 'a%b%') ";
    // With every part empty, a single like '%' remains.
    QTest::newRow("only separators") << "Upper(NAME)"
                                     << "&~%"
                                     << " (Upper(NAME) like '%') ";
    QTest::newRow("exact") << "Upper(NAME)"
                           << "=&ab~cd"
                           << " (Upper(NAME) = 'ab' or Upper(NAME) = 'cd') ";
    QTest::newRow("quote stays inside") << "Upper(NAME)"
                                        << "o'br' or 1=1 --"
                                        << " (Upper(NAME) like 'o''br'' or 1=1 --%') ";
    // Separators inside the inserted field name are not the pattern's.
    QTest::newRow("field name with separators") << "\"NA~ME&X\""
                                                << "ab&cd~e"
                                                << " (\"NA~ME&X\" like 'ab%' and \"NA~ME&X\" like '%cd%' or "
                                                   "\"NA~ME&X\" like '%e%') ";
    QTest::newRow("exact, field name with separators") << "\"NA~ME&X\""
                                                       << "=~ab~cd"
                                                       << " (\"NA~ME&X\" = 'ab' or \"NA~ME&X\" = 'cd') ";
}

void tst_Metadata::makeFilterCondition()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    const QString cond = MakeFilterCondition(field, pattern);
    QTEST(cond, "condition");
    // Each non-empty condition begins with a space, so it can follow WHERE directly. Opening the
    // query shows the server parses it, doubled quotes included.
    if (!cond.isEmpty()) { // and the server takes it as one condition
        std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
        q->SetSQLText(QStringLiteral("SELECT COUNT(*) FROM T_DEV WHERE") + cond);
        q->Open();
    }
}

void tst_Metadata::cachesAndLookups()
{
    // A fresh settings object with empty caches that shares the admin connection's transport, so
    // the load count below starts from zero.
    TovMainSettings ms(m_dialogs);
    ms.SetClient(&m_hc->Transport());
    // Name and alias lookups ignore case, and an unknown name gives 0.
    QCOMPARE(ms.GetSprIDByName(QStringLiteral("t_dev")), 900);
    QCOMPARE(ms.GetSprIDByAlias(QStringLiteral("tdev")), 900);
    QCOMPARE(ms.GetSprIDByName(QStringLiteral("NO_SUCH_TABLE")), 0);
    QCOMPARE(ms.GetAliasBySprID(2), QStringLiteral("RS"));
    // The code and name lengths match the declared sizes of T_DEV.NAME (60) and T_DEV.CODE (20).
    QCOMPARE(ms.GetSprDefinition(900).FieldByName(QStringLiteral("NAMELENGTH")).AsString(),
             QStringLiteral("60"));
    QCOMPARE(ms.GetSprDefinition(900).FieldByName(QStringLiteral("CODELENGTH")).AsString(),
             QStringLiteral("20"));
    QCOMPARE(ms.GetSprFieldsDefinition(900).RecordCount(), 17);
    QCOMPARE(ms.GetSprFieldsDefinition(1).RecordCount(), 6);
    QCOMPARE(ms.GetAnySprDefinition(1).FieldByName(QStringLiteral("TABLENAME")).AsString(),
             QStringLiteral("HOTEL_USERS"));
    // Three loads have happened by this point. The repeated field and name lookups below must be
    // answered from the cache, so the counter stays at three.
    const int loads = ms.Metadata().CacheLoads();
    QCOMPARE(loads, 3);
    ms.GetSprFieldsDefinition(900);
    ms.GetSprIDByName(QStringLiteral("HOTEL_RESOURCES"));
    QCOMPARE(ms.Metadata().CacheLoads(), loads); // asked again: no second request
    // An unknown account state gives 0.
    QCOMPARE(ms.Metadata().GetIDFromAccountStateConst(QStringLiteral("NO SUCH STATE")), 0);
    int len = 0;
    QVERIFY(!ms.Metadata().IsStringField(QStringLiteral("T_DEV.NAME"), len));
}

void tst_Metadata::fillFieldsStrings()
{
    TovStringList fields, pi, lookups, mask, boolean, listIndex, listValues, fromSpr, createTable, tables;
    // Ten output lists in the order FieldLists declares them. Aggregate initialisation binds them
    // by position, so their order must match the struct.
    TovMainSettings::FieldLists l{&fields,    &pi,         &lookups, &mask,        &boolean,
                                  &listIndex, &listValues, &fromSpr, &createTable, &tables};
    bool hasBoolean = false;
    m_hc->MainSettings().FillFieldsStrings(l, QStringLiteral("T_DEV"), 900, QString(), QStringLiteral("A_"),
                                           true, hasBoolean, false);
    // FLAG, with field type 9, is the boolean that sets this flag.
    QVERIFY(hasBoolean);
    // VIRT is virtual, so it appears neither as a field nor as a column of the created table.
    QVERIFY(!fields.HasName(QStringLiteral("VIRT")) && !createTable.HasName(QStringLiteral("A_VIRT")));
    // NOTE carries -999 where its stored width is 90, while the added-table field EXTRA keeps 90
    // and is keyed by its table name.
    QCOMPARE(fields.Values(QStringLiteral("NOTE")), QStringLiteral("Заметка;-999"));
    QCOMPARE(fields.Values(QStringLiteral("T_DEV_ADD.EXTRA")), QStringLiteral("Дополнительно;90"));
    QCOMPARE(tables.lines(), QStringList{QStringLiteral("T_DEV_ADD")});
    // Mask, boolean, list and create-table keys carry the "A_" prefix; the field, lookup and
    // reference keys do not.
    QCOMPARE(mask.Values(QStringLiteral("A_PRICE")), QStringLiteral("0.00"));
    QCOMPARE(mask.Values(QStringLiteral("GRPTIME")), QStringLiteral("#")); // from the target book's column
    QCOMPARE(boolean.lines(), QStringList{QStringLiteral("A_FLAG")});
    QCOMPARE(listIndex.lines(), QStringList{QStringLiteral("A_KIND")});
    // Each line of the stored list value becomes prefix, field name, index, "=" and the text,
    // counting from 0.
    QCOMPARE(listValues.lines(), QStringList({"A_KIND_0=Один", "A_KIND_1=Два", "A_KIND_2=Три"}));
    // Each entry is "table,id column,name column," and names the referenced book's table and
    // columns.
    QCOMPARE(fromSpr.Values(QStringLiteral("GRP")), QStringLiteral("HOTEL_RESOURCEGROUPS,Id,NAME,"));
    QCOMPARE(fromSpr.Values(QStringLiteral("USR")), QStringLiteral("HOTEL_USERS,ID,FIO,"));
    // BADREF has an empty reference. It still gets an entry, but the check below expects the
    // undefined-book message for it.
    QCOMPARE(fromSpr.Values(QStringLiteral("BADREF")), QStringLiteral("SprAttr,Id,Name,"));
    // RESGROUP reaches the group through RES: it is keyed by the relation column IDRESOURCEGROUP,
    // and its own name follows as a fifth item.
    QCOMPARE(fromSpr.Values(QStringLiteral("IDRESOURCEGROUP")),
             QStringLiteral("HOTEL_RESOURCEGROUPS,Id,NAME,,RESGROUP"));
    QVERIFY(m_messages.contains(QStringLiteral("Определите вид справочника для поля <BADREF>")));
    // A dependent field maps to "parent.column". "GRP." marks the parent as used, and "GRPTIME."
    // holds the caption and width.
    QCOMPARE(lookups.Values(QStringLiteral("GRPTIME")), QStringLiteral("GRP.TIMESIZE"));
    QCOMPARE(lookups.Values(QStringLiteral("GRP.")), QStringLiteral("1"));
    QCOMPARE(lookups.Values(QStringLiteral("GRPTIME.")), QStringLiteral("Длительность группы;90"));
    QCOMPARE(lookups.Values(QStringLiteral("FROMSPR_RESGROUP.")), QStringLiteral("1"));
    for (const char *name : {"VIRTLOOK", "VIRTLOOK.", "FROMSPR_VIRTLOOK."}) // virtual: in no list
        QVERIFY2(!lookups.HasName(QLatin1String(name)), name);
    QCOMPARE(createTable.Values(QStringLiteral("A_PRICE")), QStringLiteral("Numeric;15.2"));
    // A reference adds a "_N" name column of length 80 to the created table.
    QCOMPARE(createTable.Values(QStringLiteral("A_GRP_N")), QStringLiteral("String;80"));
    QCOMPARE(createTable.Values(QStringLiteral("T_DEV_ADD.EXTRA")), QStringLiteral("String;40"));
    QCOMPARE(createTable.Values(QStringLiteral("A_DAY_")), QStringLiteral("Date"));
    // Without the main list nothing at all is filled.
    TovStringList untouched;
    // Only the second list is given, with S_Fields null.
    m_hc->MainSettings().FillFieldsStrings({nullptr, &untouched}, QStringLiteral("T_DEV"), 900, QString(),
                                           QString(), false, hasBoolean, false);
    QCOMPARE(untouched.Count(), 0);
}

void tst_Metadata::builtStatementRuns()
{
    TovStringList fields, lookups, fromSpr;
    bool hasBoolean = false;
    // Only the three lists that the join and sub-select builders read are filled; the others stay
    // null.
    TovMainSettings::FieldLists l;
    l.S_Fields = &fields;
    l.S_LookupFields = &lookups;
    l.S_FieldsFromSpr = &fromSpr;
    m_hc->MainSettings().FillFieldsStrings(l, QStringLiteral("T_DEV"), 900, QString(), QString(), false,
                                           hasBoolean, false);
    // The expected aliases number the referenced tables 1 to 5 in the order GRP, USR, RES, BADREF,
    // RESGROUP. So sorting on USR's name must name HOTEL_USERS_2.
    const QString order = QStringLiteral("HOTEL_USERS_2.FIO");
    const QString joins = BuildJoins(fromSpr, QStringLiteral("T_DEV"), order, lookups);
    const QString subs =
        BuildSubSelects(fromSpr, QStringLiteral("T_DEV"), order, lookups, QStringLiteral("_N"));
    QVERIFY2(joins.contains(QLatin1String("LEFT OUTER JOIN HOTEL_RESOURCEGROUPS HOTEL_RESOURCEGROUPS_1 ON "
                                          "HOTEL_RESOURCEGROUPS_1.Id= T_DEV.GRP")),
             qPrintable(joins));
    // The group of the referenced resource comes through the resource's alias.
    QVERIFY2(subs.contains(QLatin1String(", (SELECT HOTEL_RESOURCEGROUPS_5.NAME FROM HOTEL_RESOURCEGROUPS "
                                         "HOTEL_RESOURCEGROUPS_5 WHERE HOTEL_RESOURCEGROUPS_5.Id= "
                                         "HOTEL_RESOURCES_3.IDRESOURCEGROUP) AS RESGROUP_N")),
             qPrintable(subs));
    QVERIFY2(subs.contains(QLatin1String(", HOTEL_USERS_2.FIO AS USR_N")),
             qPrintable(subs)); // sorted on: joined
    QVERIFY2(
        subs.contains(QLatin1String(", (SELECT SprAttr_4.Name FROM SprAttr SprAttr_4 WHERE SprAttr_4.Id= "
                                    "T_DEV.BADREF) AS BADREF_N")),
        qPrintable(subs));
    // GRPTIME reads the column through GRP's joined alias 1 rather than through its own
    // sub-select.
    QVERIFY2(subs.contains(QLatin1String(", HOTEL_RESOURCEGROUPS_1.TIMESIZE AS GRPTIME_N")),
             qPrintable(subs));
    // The virtual dependent field is left out of the generated SQL.
    QVERIFY2(!subs.contains(QLatin1String("VIRTLOOK")), qPrintable(subs));
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    // The pieces are assembled in order, with the sub-selects right after the first column, since
    // each one starts with a comma.
    q->SetSQL({QStringLiteral("SELECT T_DEV.ID"), subs, QStringLiteral("FROM T_DEV"), joins,
               QStringLiteral("ORDER BY ") + order});
    q->Open();
    // Record 1 has all references set, so each name column is non-empty; record 2 would give empty
    // names.
    QVERIFY(q->Locate(QStringLiteral("ID"), {1}));
    QVERIFY(!q->FieldByName(QStringLiteral("GRP_N")).AsString().isEmpty());
    QVERIFY(!q->FieldByName(QStringLiteral("USR_N")).AsString().isEmpty());
    QVERIFY(!q->FieldByName(QStringLiteral("RESGROUP_N")).AsString().isEmpty());
}

void tst_Metadata::lookupValue()
{
    TovStringList fromSpr;
    // Same entry form as FillFieldsStrings produces, keyed by the field name.
    fromSpr.Add(QStringLiteral("USR=HOTEL_USERS,ID,FIO,"));
    TovMainSettings &ms = m_hc->MainSettings();
    // The key is "field.column": any column of the referenced row can be read, and the value
    // depends on the id passed.
    const QString admin = ms.Metadata().tdSprLookupGetValue(fromSpr, 1, QStringLiteral("USR.FIO")).toString();
    QVERIFY(!admin.isEmpty());
    QCOMPARE(ms.Metadata().tdSprLookupGetValue(fromSpr, 1, QStringLiteral("USR.USERLOGIN")).toString(),
             QStringLiteral("admin"));
    QVERIFY(ms.Metadata().tdSprLookupGetValue(fromSpr, 2, QStringLiteral("USR.FIO")).toString() != admin);
    // A field with no entry gives an empty value.
    QCOMPARE(ms.Metadata().tdSprLookupGetValue(fromSpr, 1, QStringLiteral("NOPE.FIO")).toString(), QString());
    // Closes the lookup query that the calls above left open.
    ms.Metadata().CloseqSprLookup();
}

void tst_Metadata::locksAcrossSessions()
{
    auto other = login(QStringLiteral("desk1"));
    TovMainSettings &mine = m_hc->MainSettings();
    TovMainSettings &theirs = other->MainSettings();
    // The user ID and computer name set here are what a lock stores and what the refusal message
    // shows.
    mine.UserID = 1;
    mine.ComputerName = QStringLiteral("DESK-A");
    theirs.UserID = 2;
    theirs.ComputerName = QStringLiteral("DESK-B");
    // The table name is compared without regard to case.
    QVERIFY(mine.LockRecord(QStringLiteral("t_dev"), 1, 0, true));
    QVERIFY(m_messages.isEmpty());
    // The refusal raises exactly one message naming the holder's computer.
    QVERIFY(!theirs.LockRecord(QStringLiteral("T_DEV"), 1, 0, true));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(QStringLiteral("Запись заблокирована пользователем '")) &&
                 m_messages[0].contains(QStringLiteral("' на компьютере 'DESK-A' ")),
             qPrintable(m_messages[0]));
    // With the last argument false, the refusal adds no message: the count checked below is still
    // one.
    QVERIFY(!mine.LockRecord(QStringLiteral("T_DEV"), 1, 0, false)); // own lock still counts as locked
    theirs.UnLockRecord(QStringLiteral("t_dev"), 1);                 // removes another's lock as well
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(theirs.LockRecord(QStringLiteral("T_DEV"), 1, 0, true));
    // Leaves the record unlocked for the later slots.
    mine.UnLockRecord(QStringLiteral("T_DEV"), 1);
}

void tst_Metadata::canDelete()
{
    TovMainSettings &ms = m_hc->MainSettings();
    // Seeded with a value, so the check below shows that a successful CanDelete clears it.
    QString error = QStringLiteral("stale");
    QVERIFY(ms.CanDelete(QStringLiteral("T_DEV"), 1, error, 0)); // no constraint rows at all
    QVERIFY(error.isEmpty());
    // TableDescription supplies the readable table name and RusFieldName the field name for the
    // error text.
    exec(QStringLiteral(
        "INSERT INTO TableDescription (TableName, RusTableName) VALUES ('T_DEV', 'Устройства')"));
    exec(QStringLiteral(
        "INSERT INTO SprConstraints (ID, SprTableName, TableName, FieldName, RelationType, RusFieldName) "
        "VALUES (9001, 'T_PARENT', 'T_DEV', 'GRP', '', 'Группа')"));
    // Record 1 has GRP = 1, so deleting id 1 of T_PARENT is blocked by it.
    QVERIFY(!ms.CanDelete(QStringLiteral("t_parent"), 1, error, 0));
    QCOMPARE(error,
             QStringLiteral(
                 "\nИмеются связанные записи\nТаблица : Устройства   (T_DEV)\nПоле : Группа   (GRP)\n"));
    QVERIFY(ms.CanDelete(QStringLiteral("T_PARENT"), 2, error, 0)); // nothing refers to 2
    QVERIFY(error.isEmpty());
    // A list-type constraint counts only exact ",id," values.
    exec(QStringLiteral("UPDATE T_DEV SET CODE = ',7,' WHERE ID = 2"));
    exec(QStringLiteral("INSERT INTO SprConstraints (ID, SprTableName, TableName, FieldName, RelationType) "
                        "VALUES (9002, 'T_LIST', 'T_DEV', 'CODE', 'S')"));
    // Only id 7 matches the value ",7,"; id 77 would need ",77,".
    QVERIFY(!ms.CanDelete(QStringLiteral("T_LIST"), 7, error, 0));
    QVERIFY(ms.CanDelete(QStringLiteral("T_LIST"), 77, error, 0));
    // A broken description stops the check with the integrity window.
    exec(QStringLiteral("INSERT INTO SprConstraints (ID, SprTableName, TableName, FieldName, RelationType) "
                        "VALUES (9003, 'T_BROKEN', 'T_DEV', 'NO_SUCH_COLUMN', '')"));
    m_messages.clear();
    // A reference to a missing column raises one text list with the integrity caption and then
    // throws TovDataError.
    QVERIFY_THROWS_EXCEPTION(TovDataError, ms.CanDelete(QStringLiteral("T_BROKEN"), 1, error, 0));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].startsWith(
        QStringLiteral("Контроль целостности данных|Ошибка описания в SprConstrains|")));
    QVERIFY(m_messages[0].contains(
        QStringLiteral("Предположительная ошибка : Отсутствует поле NO_SUCH_COLUMN в таблице : T_DEV")));
}

void tst_Metadata::hotelWithGuestAccounts()
{
    // Relies on the database's own constraint linking guest accounts to hotels; both rows are
    // removed by the end of the slot.
    exec(QStringLiteral("INSERT INTO HOTEL_HOTELS (ID, CODE, NAME) VALUES (930, 'H930', 'Пустая')"));
    exec(
        QStringLiteral("INSERT INTO HOTEL_ACCOUNTS (ID, IDHOTEL, ACCOUNTNUMBER) VALUES (930, 930, 'A-930')"));
    TovMainSettings &ms = m_hc->MainSettings();
    QString error;
    QVERIFY(!ms.CanDelete(QStringLiteral("hotel_hotels"), 930, error, 0));
    QCOMPARE(error, QStringLiteral("\nИмеются связанные записи\nТаблица : Счета гостей   (HOTEL_ACCOUNTS)\n"
                                   "Поле : Гостиница   (IDHOTEL)\n"));
    exec(QStringLiteral("DELETE FROM HOTEL_ACCOUNTS WHERE ID = 930"));
    // With the account gone nothing else refers to the hotel, so the check passes and error is
    // cleared.
    QVERIFY(ms.CanDelete(QStringLiteral("HOTEL_HOTELS"), 930, error, 0)); // nothing else refers to it
    QVERIFY(error.isEmpty());
    exec(QStringLiteral("DELETE FROM HOTEL_HOTELS WHERE ID = 930"));
}

void tst_Metadata::deleteRecord()
{
    QString error;
    // Id 0 is refused.
    QVERIFY(!m_hc->MainSettings().Deletion().DeleteRecord(QStringLiteral("T_DEV"), 900, 0, false, error));
    QVERIFY(!m_hc->MainSettings().Deletion().DeleteRecord(QStringLiteral("T_DEV"), 900, 2, true,
                                                          error)); // status 1: not a draft
    QCOMPARE(error,
             QStringLiteral("Нельзя удалять запись:  Удаляются записи только со статусом \"Черновик\""));
    // Record 1 has status 0, so it is deleted along with its T_DEV_ADD row.
    QVERIFY(m_hc->MainSettings().Deletion().DeleteRecord(QStringLiteral("T_DEV"), 900, 1, true, error));
    std::unique_ptr<TovQuery> q(CreateQuery(m_hc->MainSettings(), nullptr));
    // RDB$DATABASE has exactly one row, so both counts come back in a single row as N.
    q->SetSQLText(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM T_DEV WHERE ID = 1) + (SELECT COUNT(*) FROM T_DEV_ADD) "
                       "AS N FROM RDB$DATABASE"));
    q->Open();
    QCOMPARE(q->FieldByName(QStringLiteral("N")).AsInteger(), 0); // the added table's row went too
    // A failing statement returns false and shows an error text list, which becomes the last
    // recorded message.
    QVERIFY(!m_hc->MainSettings().Deletion().ExecCommand(QStringLiteral("DELETE FROM NO_SUCH_TABLE")));
    QVERIFY(
        m_messages.last().startsWith(QStringLiteral("Ошибка!|Возникла ошибка при выполнении запроса: \r<")));
}

QTEST_MAIN(tst_Metadata)
#include "tst_metadata.moc"
