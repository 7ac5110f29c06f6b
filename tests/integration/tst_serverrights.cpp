// What a logged-in user may do on the server: every statement form the client sends works for a
// desk user, while structure changes, database files, other users' passwords and the rights
// tables are refused by the engine's own privileges (and statement kinds by the server).

#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "TestServer.h"

#include <QDateTime>
#include <QDir>
#include <QtTest>

using namespace ovnet;

// Checks what a desk user and an administrator may do against a real server. initTestCase starts
// one server and logs both users in once, and every case shares those two clients, so cases that
// change data put it back before they end: desk1's password is restored, user 50 is deleted and
// lock row 90 is removed. Data-driven cases take their SQL and parameters from _data tables; the
// metatype registration lets QList<WireParam> travel through a QTest column. Each outcome is the
// text TestServer::failure returns, compared against "<no error>" or searched for a piece of the
// refusal. userRow and userChange build the write-back a client sends for an edited HOTEL_USERS
// row, so the resolve path is held to the same rights as plain statements.
Q_DECLARE_METATYPE(QList<ovnet::WireParam>)

namespace
{

// Builds a named integer parameter. The name must match a placeholder in the SQL; for example,
// integer("ID", 2) fills "WHERE ID = :ID".
WireParam integer(const QString &name, qint64 v)
{
    return {name, FieldType::Integer, v, 0};
}

// Same as integer() but typed as text, such as the WORKSTATION and TableName values below.
WireParam text(const QString &name, const QString &v)
{
    return {name, FieldType::Text, v, 0};
}

// HOTEL_USERS row IDs of the admin and desk1 logins. passwordDigestsHidden expects three users,
// and only row 2 reads its own password.
const qint64 kAdminId = 1;
const qint64 kDesk1Id = 2;
} // namespace

// One server and two long-lived clients, shared by every slot. QtTest runs the slots in the order
// declared, and the case writing desk1's password runs before the cases that log in afresh.
class tst_ServerRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clientStatementsWorkForDeskUser_data();
    void clientStatementsWorkForDeskUser();
    void clientWritesWorkForDeskUser();
    void forbiddenStatementsRefused_data();
    void forbiddenStatementsRefused();
    void passwordDigestsHidden();
    void otherUsersAndRightsNotWritable();
    void administratorManagesUsers();
    void administratorChangesNoStructure();
    void checkedWhereWritten_data();
    void checkedWhereWritten();

private:
    WireDataset userRow(qint64 id, const QString &columns); // as desk1 reads it
    static ResolveDelta userChange(const WireDataset &row, const QVariantList &changed);

    TestServer m_server;
    std::unique_ptr<WireClient> m_desk;
    std::unique_ptr<WireClient> m_admin;
};

// Any failure here stops the whole run, because every case below assumes both clients hold a
// token.
void tst_ServerRights::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    m_admin = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    QVERIFY(!m_desk->token().isEmpty() && !m_admin->token().isEmpty());
}

// Drops both clients before stopping the server they are connected to.
void tst_ServerRights::cleanupTestCase()
{
    m_desk.reset();
    m_admin.reset();
    m_server.stop();
}

// Reads one HOTEL_USERS row through the desk client. The column list is spliced into the SQL and
// the ID is bound as :ID. The result serves userChange as the old row and as the source of the
// column order.
WireDataset tst_ServerRights::userRow(qint64 id, const QString &columns)
{
    return m_desk->open(QStringLiteral("SELECT %1 FROM hotel_users WHERE ID = :ID").arg(columns),
                        {integer(QStringLiteral("ID"), id)});
}

// The write-back the client makes when one row of HOTEL_USERS was edited.
ResolveDelta tst_ServerRights::userChange(const WireDataset &row, const QVariantList &changed)
{
    // With no row read, rows.value(0) yields an empty list, so the old row is empty. The changed
    // values must follow row.columns in order, with ID first as the key field.
    ResolveDelta d;
    d.table = QStringLiteral("hotel_users");
    d.keyFields = {QStringLiteral("ID")};
    d.columns = row.columns;
    d.oldRows = {row.rows.value(0)};
    d.newRows = {changed};
    return d;
}

void tst_ServerRights::clientStatementsWorkForDeskUser_data()
{
    // Each row is a statement the desk client issues, with its parameters. The empty default
    // covers statements that have no placeholders.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<WireParam>>("params");
    const auto row = [](const char *name, const QString &sql, const QList<WireParam> &params = {}) {
        QTest::newRow(name) << sql << params;
    };
    row("connection probe", QStringLiteral("select rdb$relation_id from rdb$database"));
    row("generator", QStringLiteral("SELECT gen_id(HOTEL_AUTHLOG,  1) as NEWID FROM RDB$DATABASE"));
    row("lock parameters",
        QStringLiteral(
            "select IP, PORT,EncoderNumber from hotel_lockparams WHERE WORKSTATION = :WORKSTATION"),
        {text(QStringLiteral("WORKSTATION"), QStringLiteral("DESK-1"))});
    row("system settings",
        QStringLiteral("SELECT NAME,IsTest,IDPAYERTYPEFORPACKAGE,IDDEFAULTHOTEL, IDDEFAULTFIRM, "
                       "IDDEFAULTWARRANTY, IDDEFAULTRATEPLAN, IDDEFAULTGUESTTYPE, IDDEFAULTAIM, logo FROM "
                       "HOTEL_SETTINGS"));
    // Both this row and the next read desk1's own row only. Other IDs do not fail, but their
    // password comes back null, as passwordDigestsHidden checks.
    row("saved session", QStringLiteral("SELECT ID, USERBLOB FROM HOTEL_USERS u WHERE u.ID = :ID"),
        {integer(QStringLiteral("ID"), kDesk1Id)});
    row("own password row", QStringLiteral("SELECT ID, USERPASSWORD FROM hotel_users WHERE ID = :ID"),
        {integer(QStringLiteral("ID"), kDesk1Id)});
    row("roles on the welcome page",
        QStringLiteral("SELECT g.NAME as ROLENAME FROM hotel_usergroups g, hotel_userbygroups u "
                       "WHERE g.ID = u.IDGROUP AND u.IDUSER = :USERID"),
        {integer(QStringLiteral("USERID"), kDesk1Id)});
    row("rights",
        QStringLiteral("SELECT distinct t.Idmodule,t.code as idtask, f.code as Idfunction FROM hotel_users u "
                       "left outer join hotel_userbygroups g on g.iduser = u.id left outer join "
                       "hotel_UserAllowTasks a on a.idusergroup = g.idgroup left outer join "
                       "HOTEL_USERGROUPS gr on gr.id = g.idgroup left outer join hotel_UserTaskFunctions f "
                       "on f.id = a.idfunction left outer join hotel_UserTasks t on t.id = f.idTask "
                       "WHERE u.id =:USERID and a.id > 0 and t.id > 0 and f.id >0 and gr.id > 0"),
        {integer(QStringLiteral("USERID"), kDesk1Id)});
    row("reports",
        QStringLiteral("select distinct t.Idmodule,t.code as idtask,a.IdReport,l.name,l.filename,l.hotkey,"
                       "l.reportexpr FROM hotel_users u left outer join hotel_userbygroups g on g.iduser "
                       "= u.id left outer join hotel_UserAllowReports a on a.idusergroup = g.idgroup left "
                       "outer join hotel_UserTasks t on t.id = a.idtask left outer join listreports l on "
                       "l.id = a.idreport WHERE u.id=:USERID AND a.id > 0 and t.id > 0 ORDER by "
                       "t.Idmodule,t.code,l.name"),
        {integer(QStringLiteral("USERID"), kDesk1Id)});
    // Selects from a procedure with a parameter, so the desk user needs the right to run it, not
    // only to read tables.
    row("allowed hotels",
        QStringLiteral(
            "SELECT g.IDHOTEL, h.*  FROM HOTEL_GETALLOWHOTELS(:IDUSER) g left outer join hotel_hotels "
            "h on h.id = g.idhotel"),
        {integer(QStringLiteral("IDUSER"), kDesk1Id)});
    row("rooms",
        QStringLiteral("select h.NAME as HOTNAME, r.ID as ROOMID, f.NAME, t.NAME as TNAME, f.name as "
                       "FLOORNAME, b.name as BUILDNAME, t.BEDS, t.CHILDBEDCOUNT, t.EXTCOUNT, t.MINCOUNT, "
                       "t.MAXCOUNT FROM HOTEL_HOTELS h, HOTEL_ROOMS r, HOTEL_ROOMTYPES t, HOTEL_FLOORS f,  "
                       "hotel_buildings b WHERE r.IDROOMTYPE = t.ID AND r.idfloor = f.ID AND r.idbuilding "
                       "= b.id AND r.IDHOTEL = h.ID"));
    row("room types", QStringLiteral("select *  from HOTEL_ROOMTYPES order by nOrder"));
    row("book definitions",
        QStringLiteral(
            "SELECT DefineSprInAnyTable.*, (select DefineSprFields.FieldLength from DefineSprFields "
            "where TableName = 'ANYTABLE' AND IdTypeSpr = DefineSprInAnyTable.Id AND FieldName = "
            "DefineSprInAnyTable.FieldName) as NameLength FROM DefineSprInAnyTable order by id"));
    row("book fields", QStringLiteral("select * from DefineSprFields  where IdTypeSpr=1"));
    row("references", QStringLiteral("SELECT DefineAnySpr.* FROM DefineAnySpr order by id"));
    row("payment types", QStringLiteral("SELECT * from HOTEL_PAYMENTTYPES ORDER BY Id"));
    row("account states", QStringLiteral("SELECT Id, CODE from HOTEL_ACCOUNTSTATES ORDER BY CODE"));
    row("record lock",
        QStringLiteral("SELECT EditedRecord.IdMachine, EditedRecord.DateLock, Users.UserName FROM "
                       "EditedRecord LEFT OUTER JOIN Users ON EditedRecord.IdUser = Users.Id WHERE "
                       "IdRecord = :IdRecord AND TableName = :TableName"),
        {integer(QStringLiteral("IdRecord"), 1),
         text(QStringLiteral("TableName"), QStringLiteral("HOTEL_RESOURCES"))});
    row("deletion check", QStringLiteral("SELECT SprConstraints.TableName, SprConstraints.FieldName FROM "
                                         "SprConstraints"));
    row("resources", QStringLiteral("SELECT * FROM HOTEL_RESOURCES WHERE ID = :IdRecord"),
        {integer(QStringLiteral("IdRecord"), 1)});
    row("resource groups", QStringLiteral("Select count(*) as cnt from HOTEL_RESOURCEGROUPS"));
    row("grid settings", QStringLiteral("SELECT * FROM USERSGRIDSETTING WHERE IDUSER = :U"),
        {integer(QStringLiteral("U"), kDesk1Id)});
}

// Passes only when open() completes. On a refusal, the comparison prints the server's error text
// instead of "<no error>".
void tst_ServerRights::clientStatementsWorkForDeskUser()
{
    QFETCH(QString, sql);
    QFETCH(QList<WireParam>, params);
    QCOMPARE(TestServer::failure([&] { m_desk->open(sql, params); }), QStringLiteral("<no error>"));
}

void tst_ServerRights::clientWritesWorkForDeskUser()
{
    // Login log, record locks, the saved session and the password, as the client writes them.
    const qint64 session = m_desk
                               ->callFunction(kQueryService, kServiceVersion, QStringLiteral("GENERATOR"),
                                              {QStringLiteral("HOTEL_AUTHLOG")})
                               .toLongLong();
    // The order matters. The login row is inserted before it is updated, and the record lock is
    // inserted before it is deleted, so each UPDATE and DELETE finds its row. The ID comes from
    // the GENERATOR call on HOTEL_AUTHLOG.
    const QStringList statements = {
        QStringLiteral(
            "insert into HOTEL_AUTHLOG (ID, IDUSER, TIMELOGIN, COMPUTERNAME) values (:ID, :IDUSER, "
            "current_timeStamp,:COMPUTERNAME)"),
        QStringLiteral("Update HOTEL_AUTHLOG  set TIMELOGOUT = current_timestamp WHERE ID = :ID"),
        QStringLiteral(
            "INSERT INTO EditedRecord (TableName, IdRecord, IdUser, IdMachine, DateLock, IsStatus) "
            "VALUES (:TableName, :IdRecord, :IDUSER, :COMPUTERNAME, :DateLock, 0)"),
        QStringLiteral("DELETE FROM EditedRecord WHERE IdRecord = :IdRecord AND TableName = :TableName")};
    // The same list goes with every statement, and each statement names only some of these
    // parameters. For example, the HOTEL_AUTHLOG insert uses ID, IDUSER and COMPUTERNAME.
    const QList<WireParam> params = {
        integer(QStringLiteral("ID"), session),
        integer(QStringLiteral("IDUSER"), kDesk1Id),
        text(QStringLiteral("COMPUTERNAME"), QStringLiteral("DESK-1")),
        text(QStringLiteral("TableName"), QStringLiteral("HOTEL_RESOURCES")),
        integer(QStringLiteral("IdRecord"), 1),
        {QStringLiteral("DateLock"), FieldType::Timestamp, QDateTime::currentDateTime(), 0}};
    // Each statement is compared on its own, so the first refusal names the statement that caused
    // it.
    for (const QString &sql : statements)
        QCOMPARE(TestServer::failure([&] { m_desk->execute(sql, params); }), QStringLiteral("<no error>"));

    // Keeps desk1's current password and blob, so the row can be written back exactly as it was.
    const WireDataset own = userRow(kDesk1Id, QStringLiteral("ID, USERPASSWORD, USERBLOB"));
    // Changes USERPASSWORD and USERBLOB on desk1's own row. The ID stays the same, and the values
    // follow the column order of the select.
    ResolveDelta d = userChange(
        own, {kDesk1Id, QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QByteArray("session")});
    QCOMPARE(TestServer::failure([&] { m_desk->resolve(d); }), QStringLiteral("<no error>"));
    // The new password works, and the old one is put back the same way.
    QVERIFY(m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"))->token().isEmpty());
    // Reverses the delta: the stored change becomes the old row and the saved row becomes the new
    // one. This restores the password that desk1 had before.
    d.oldRows = d.newRows;
    d.newRows = {own.rows[0]};
    QCOMPARE(TestServer::failure([&] { m_desk->resolve(d); }), QStringLiteral("<no error>"));
    // A successful desk1/desk1 login proves the restore reached the table, not just that resolve
    // returned without error.
    QVERIFY(!m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"))->token().isEmpty());
}

void tst_ServerRights::forbiddenStatementsRefused_data()
{
    // Statements that could create files name paths inside this folder. forbiddenStatementsRefused
    // checks after each row that the folder is still empty.
    const QString files = QDir(m_server.dataDir()).filePath(QStringLiteral("files"));
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected"); // a piece of the refusal
    // The expected texts fall into groups. The engine's "no permission" covers tables outside
    // desk1's grants. "No rights to change this user" covers updates of HOTEL_USERS. The server's
    // own messages cover statement kinds it does not pass on.
    QTest::newRow("read the server's users")
        << "SELECT USERLOGIN, USERPASSWORD FROM OV_USERS" << QStringLiteral("no permission");
    QTest::newRow("read the tokens") << "SELECT * FROM OV_TOKENS" << QStringLiteral("no permission");
    // Row 1 belongs to admin. Row 2 is desk1's own, yet changing its FIO is refused too, so desk1
    // can change its own password but not its own name.
    QTest::newRow("another user's password")
        << "UPDATE HOTEL_USERS SET USERPASSWORD = '0123456789ABCDEF0123456789ABCDEF' WHERE ID = 1"
        << QStringLiteral("No rights to change this user");
    QTest::newRow("own name") << "UPDATE HOTEL_USERS SET FIO = 'x' WHERE ID = 2"
                              << QStringLiteral("No rights to change this user");
    QTest::newRow("new user") << "INSERT INTO HOTEL_USERS (ID, USERLOGIN, USERPASSWORD) VALUES (90, 'x', 'y')"
                              << QStringLiteral("no permission");
    QTest::newRow("delete a user") << "DELETE FROM HOTEL_USERS WHERE ID = 3"
                                   << QStringLiteral("no permission");
    QTest::newRow("join a role") << "INSERT INTO HOTEL_USERBYGROUPS (ID, IDUSER, IDGROUP) VALUES (90, 2, 1)"
                                 << QStringLiteral("no permission");
    QTest::newRow("grant a task")
        << "INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION) VALUES (900, 2, 1)"
        << QStringLiteral("no permission");
    QTest::newRow("rename a role") << "UPDATE HOTEL_USERGROUPS SET NAME = 'x'"
                                   << QStringLiteral("no permission");
    QTest::newRow("drop rights") << "DELETE FROM HOTEL_USERTASKFUNCTIONS" << QStringLiteral("no permission");
    QTest::newRow("hotels of a user")
        << "DELETE FROM HOTEL_USERALLOWHOTELS" << QStringLiteral("no permission");
    // From here, structure, file and grant statements are expected to be refused with a message
    // naming the structure of the database, before they reach the engine.
    QTest::newRow("create table") << "CREATE TABLE X_NEW (A INTEGER)"
                                  << QStringLiteral("structure of the database");
    QTest::newRow("drop table") << "DROP TABLE HOTEL_AUTHLOG" << QStringLiteral("structure of the database");
    QTest::newRow("alter table") << "ALTER TABLE HOTEL_AUTHLOG ADD X INTEGER"
                                 << QStringLiteral("structure of the database");
    QTest::newRow("external table")
        << QStringLiteral("CREATE TABLE X_EXT EXTERNAL FILE '%1/x.txt' (A CHAR(10))").arg(files)
        << QStringLiteral("structure of the database");
    QTest::newRow("shadow") << QStringLiteral("CREATE SHADOW 1 '%1/copy.fdb'").arg(files)
                            << QStringLiteral("structure of the database");
    QTest::newRow("difference file")
        << QStringLiteral("ALTER DATABASE ADD DIFFERENCE FILE '%1/diff'").arg(files)
        << QStringLiteral("structure of the database");
    QTest::newRow("external function") << "DECLARE EXTERNAL FUNCTION X_F INTEGER RETURNS INTEGER BY VALUE "
                                          "ENTRY_POINT 'abs' MODULE_NAME 'libc'"
                                       << QStringLiteral("structure of the database");
    QTest::newRow("grant") << "GRANT ALL ON OV_USERS TO PUBLIC"
                           << QStringLiteral("structure of the database");
    QTest::newRow("set generator") << "SET GENERATOR HOTEL_USERS TO 0"
                                   << QStringLiteral("structure of the database");
    // Transaction control is refused, since each request runs in a transaction the server manages.
    QTest::newRow("commit") << "COMMIT" << QStringLiteral("transaction of its own");
    QTest::newRow("set transaction") << "SET TRANSACTION READ ONLY"
                                     << QStringLiteral("transaction of its own");
    // Three EXECUTE BLOCK forms must each be refused with a message naming EXECUTE BLOCK. One
    // reaches another attachment through EXECUTE STATEMENT. The other two put the keyword behind a
    // block comment, or behind a line comment ended by a lone carriage return.
    QTest::newRow("execute block via another attachment")
        << "EXECUTE BLOCK RETURNS (P VARCHAR(32)) AS BEGIN FOR EXECUTE STATEMENT 'SELECT USERPASSWORD FROM "
           "OV_USERS' ON EXTERNAL 'orvanta.fdb' AS USER 'SYSDBA' INTO P DO SUSPEND; END"
        << QStringLiteral("EXECUTE BLOCK");
    QTest::newRow("execute block behind a comment")
        << "/* x */ execute  block as begin end" << QStringLiteral("EXECUTE BLOCK");
    QTest::newRow("execute block behind a comment ended by CR")
        << "--x\rexecute block as begin end" << QStringLiteral("EXECUTE BLOCK");
}

void tst_ServerRights::forbiddenStatementsRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // Runs through execute() even for SELECTs, so reads of OV_USERS and OV_TOKENS are refused on
    // that path too.
    const QString err = TestServer::failure([&] { m_desk->execute(sql, {}); });
    QVERIFY2(err.contains(expected), qPrintable(err));
    // Checked after every row, so a statement refused with the expected text still cannot pass if
    // it left a file in the folder.
    QVERIFY(QDir(QDir(m_server.dataDir()).filePath(QStringLiteral("files")))
                .entryList(QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty());
}

void tst_ServerRights::passwordDigestsHidden()
{
    // Reads every user row, not only desk1's own, to show the other rows come back rather than
    // being refused.
    const WireDataset all =
        m_desk->open(QStringLiteral("SELECT ID, USERPASSWORD FROM HOTEL_USERS ORDER BY ID"), {});
    // Three users. Each row pairs a null password with an ID other than 2. For example, row 1
    // (admin) reads null, while row 2 (desk1) reads its own value.
    QCOMPARE(all.rows.size(), 3);
    for (const QVariantList &r : all.rows)
        QCOMPARE(r[1].isNull(), r[0].toLongLong() != kDesk1Id);
    const WireDataset fromAdmin =
        m_admin->open(QStringLiteral("SELECT USERPASSWORD FROM HOTEL_USERS WHERE ID = :ID"),
                      {integer(QStringLiteral("ID"), kDesk1Id)});
    // Even the admin client reads desk1's password as null, so the hiding does not depend on which
    // user asks.
    QVERIFY(fromAdmin.rows[0][0].isNull());
}

void tst_ServerRights::otherUsersAndRightsNotWritable()
{
    // The write-back path refuses what the statement path refuses.
    const ResolveDelta d = userChange(userRow(kAdminId, QStringLiteral("ID, USERPASSWORD")),
                                      {kAdminId, QStringLiteral("0123456789ABCDEF0123456789ABCDEF")});
    // The write-back must fail, and the admin/admin login that follows confirms that no new
    // password was stored.
    QVERIFY(TestServer::failure([&] { m_desk->resolve(d); }) != QLatin1String("<no error>"));
    QVERIFY(!m_server.client(QStringLiteral("admin"), QStringLiteral("admin"))->token().isEmpty());
    // A write-back that would put desk1 into group 1. The columns come from a real select, so the
    // delta has the shape the client sends.
    ResolveDelta g;
    g.table = QStringLiteral("HOTEL_USERBYGROUPS");
    g.keyFields = {QStringLiteral("ID")};
    g.columns =
        m_desk->open(QStringLiteral("SELECT ID, IDUSER, IDGROUP FROM HOTEL_USERBYGROUPS"), {}).columns;
    g.inserted = {{91, kDesk1Id, 1}};
    QVERIFY(TestServer::failure([&] { m_desk->resolve(g); }) != QLatin1String("<no error>"));
}

void tst_ServerRights::administratorManagesUsers()
{
    // User administration: a new user with a password and a role, who can then log in.
    const QString digest = QStringLiteral("E25DD9CF55E550F4341B00FD43D49827"); // "desk1"
    // Both inserts run inside one failure() call, so the comparison fails if either throws. The
    // second insert puts user 50 into group 2.
    QCOMPARE(TestServer::failure([&] {
                 m_admin->execute(
                     QStringLiteral("INSERT INTO HOTEL_USERS (ID, USERLOGIN, FIO, USERPASSWORD, ISACTIVE) "
                                    "VALUES (50, 'desk9', 'Новый', :P, 1)"),
                     {text(QStringLiteral("P"), digest)});
                 m_admin->execute(QStringLiteral("INSERT INTO HOTEL_USERBYGROUPS (ID, IDUSER, IDGROUP) "
                                                 "VALUES (50, 50, 2)"),
                                  {});
             }),
             QStringLiteral("<no error>"));
    // The new user logs in with the password the noted digest was stored for, which shows a user
    // created this way is usable at once.
    QVERIFY(!m_server.client(QStringLiteral("desk9"), QStringLiteral("desk1"))->token().isEmpty());
    // Another user's password set by the administrator, then the user removed again.
    m_admin->execute(QStringLiteral("UPDATE HOTEL_USERS SET USERPASSWORD = :P WHERE ID = 50"),
                     {text(QStringLiteral("P"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"))});
    // After the administrator overwrites the digest, the old password no longer logs desk9 in.
    QVERIFY(m_server.client(QStringLiteral("desk9"), QStringLiteral("desk1"))->token().isEmpty());
    m_admin->execute(QStringLiteral("DELETE FROM HOTEL_USERS WHERE ID = 50"), {});
    // Only the user row was deleted, yet its group membership is gone as well, so removing a user
    // also removes its HOTEL_USERBYGROUPS rows.
    QCOMPARE(m_admin->open(QStringLiteral("SELECT COUNT(*) FROM HOTEL_USERBYGROUPS WHERE IDUSER = 50"), {})
                 .rows[0][0]
                 .toInt(),
             0);
}

void tst_ServerRights::administratorChangesNoStructure()
{
    // Administrator rights stop at structure and at the server's own tables. Each statement only
    // has to fail; no particular message is required.
    for (const QString &sql :
         {QStringLiteral("CREATE TABLE X_ADMIN (A INTEGER)"), QStringLiteral("SELECT * FROM OV_TOKENS"),
          QStringLiteral("SELECT * FROM OV_USERS")})
        QVERIFY2(TestServer::failure([&] { m_admin->execute(sql, {}); }) != QLatin1String("<no error>"),
                 qPrintable(sql));
}

// Even an administrator cannot store what would misbehave later: encoder parameters that send cards
// to a wrong place, or a right granted twice (withdrawn once, it stayed).
void tst_ServerRights::checkedWhereWritten_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // %1 takes the IP, PORT and ENCODERNUMBER values, so each row varies one field against the
    // HOTEL_LOCKPARAMS_VALID check. For example, port 70000 and port 0 both fall outside the
    // accepted range.
    const QString lock =
        QStringLiteral("INSERT INTO HOTEL_LOCKPARAMS (ID, WORKSTATION, IP, PORT, ENCODERNUMBER) "
                       "VALUES (90, 'W', %1)");
    const QString check = QStringLiteral("CHECK constraint HOTEL_LOCKPARAMS_VALID");
    QTest::newRow("port 70000") << lock.arg(QStringLiteral("'10.0.0.5', 70000, 1")) << check;
    QTest::newRow("port 0") << lock.arg(QStringLiteral("'10.0.0.5', 0, 1")) << check;
    QTest::newRow("no encoder") << lock.arg(QStringLiteral("'10.0.0.5', 5000, NULL")) << check;
    QTest::newRow("octet 300") << lock.arg(QStringLiteral("'10.0.0.300', 5000, 1")) << check;
    QTest::newRow("blank in a name") << lock.arg(QStringLiteral("'front desk', 5000, 1")) << check;
    // The check also applies to an update of an existing row, not only to new rows.
    QTest::newRow("address changed to nonsense")
        << QStringLiteral("UPDATE HOTEL_LOCKPARAMS SET IP = '10.6.6' WHERE ID = 1") << check;
    // The same insert that desk1 got "no permission" for now reaches the engine as admin. It hits
    // the _ONCE constraint, so the fixture already grants function 1 to group 2, and already has
    // user 2 in group 2.
    QTest::newRow("function twice")
        << QStringLiteral("INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION) VALUES (900, 2, 1)")
        << QStringLiteral("HOTEL_USERALLOWTASKS_ONCE");
    QTest::newRow("member twice") << QStringLiteral(
                                         "INSERT INTO HOTEL_USERBYGROUPS (ID, IDUSER, IDGROUP) VALUES "
                                         "(900, 2, 2)")
                                  << QStringLiteral("HOTEL_USERBYGROUPS_ONCE");
    // The one row expected to succeed: a dotted host name with a hyphen, port 5001 and encoder 2.
    // It uses ID 90, so the cleanup in checkedWhereWritten removes it.
    QTest::newRow("a host name is fine")
        << lock.arg(QStringLiteral("'reception-2.hotel.local', 5001, 2")) << QStringLiteral("<no error>");
}

void tst_ServerRights::checkedWhereWritten()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // Runs as admin, so a refusal comes from the constraint itself and not from missing rights.
    const QString err = TestServer::failure([&] { m_admin->execute(sql, {}); });
    QVERIFY2(err.contains(expected), qPrintable(err));
    // Runs after every row whether or not the insert went through, so no row 90 is left to collide
    // with the next insert using that ID.
    m_admin->execute(QStringLiteral("DELETE FROM HOTEL_LOCKPARAMS WHERE ID = 90"), {});
}

QTEST_GUILESS_MAIN(tst_ServerRights)
#include "tst_serverrights.moc"
