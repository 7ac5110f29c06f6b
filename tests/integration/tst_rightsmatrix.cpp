// The rights matrix (server/schema/rights.md) as the engine enforces it: as desk1 and as admin, a read
// and a write of every table, view, procedure and function and a call of every server function, on the
// embedded database and on a Firebird server; and the known ways around it, refused in both. The
// servers run without the server's own EXECUTE BLOCK filter, so every refusal here is the engine's.

#include "FirebirdServer.h"
#include "net/LiveEventNames.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "RightsMatrix.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace ovnet;

namespace
{
// Checks that the engine grants desk1 and admin exactly the rights the parsed matrix lists, on an
// embedded database and on a database served by a Firebird server that initTestCase starts. Each
// data function builds rows over both deployments and both logins. The test functions reuse one
// cached WireClient per deployment and login, and they judge each outcome by the text
// TestServer::failure returns, where kNoError stands for a call that did not fail. probes reads
// catalogue details through the admin connection so that each statement has the right shape yet
// changes no row. Further rows test nested EXECUTE STATEMENT, per-hotel row filtering, changes to
// user ids and visibility of monitoring tables.
const QString kEmbedded = QStringLiteral("embedded");
const QString kFirebird = QStringLiteral("Firebird server");
const QString kNoError = QStringLiteral("<no error>");

// Parsed once, on first use, into a function-local static, so every data function and test shares
// one copy. The file path comes from the ORVANTA_RIGHTS_MATRIX compile-time macro, and
// initTestCase fails if parsing yields no objects or no functions.
const RightsMatrix &matrix()
{
    static const RightsMatrix m = [] {
        QFile f(QStringLiteral(ORVANTA_RIGHTS_MATRIX));
        f.open(QIODevice::ReadOnly);
        return RightsMatrix::parse(QString::fromUtf8(f.readAll()));
    }();
    return m;
}

// Builds a named text parameter for the catalogue lookups, for example N bound to an object name.
WireParam text(const QString &name, const QString &v)
{
    return {name, FieldType::Text, v, 0};
}

// Gives a routine as many NULL arguments as it takes, without real values: 3 gives "NULL, NULL,
// NULL", and 0 gives an empty string, which probes uses to leave out the parentheses.
QString nulls(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("NULL");
    return out.join(QLatin1String(", "));
}
} // namespace

class tst_RightsMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void matrixCoversTheSchema();
    void objects_data();
    void objects();
    void functions_data();
    void functions();
    void attacks_data();
    void attacks();
    void otherHotels_data();
    void otherHotels();
    void usersCannotBeRenamed_data();
    void usersCannotBeRenamed();
    void ownSessionOnly_data();
    void ownSessionOnly();

private:
    void deployments();
    TestServer &server(const QString &deployment);
    WireClient &client(const QString &deployment, const QString &login);
    // The statements that try letter `op` on an object, as the catalogue describes it.
    QStringList probes(const QString &deployment, const RightsMatrix::Object &o, QChar op);
    QString localDatabase(const QString &deployment) const;

    // Owns the Firebird server process; m_onServer's database name and password come from it, so
    // it starts before m_onServer and stops after it.
    FirebirdServer m_firebird;
    TestServer m_embedded;
    TestServer m_onServer;
    bool m_haveFirebird = false;
    // Keyed "deployment/login", for example "embedded/desk1"; the sessions persist across test
    // functions, so state one test leaves on a client is seen by the next.
    QHash<QString, std::shared_ptr<WireClient>> m_clients;
};

// Order matters: the embedded server starts first, and the Firebird server must run before
// m_onServer is pointed at its database. A missing Firebird is a failure, not a skip.
// statement_filter is off on both servers so that every refusal comes from the engine.
void tst_RightsMatrix::initTestCase()
{
    QVERIFY2(!matrix().objects().isEmpty() && !matrix().functions().isEmpty(), ORVANTA_RIGHTS_MATRIX);
    QString error;
    // Calendar feeds are made only while the server serves them.
    for (TestServer *s : {&m_embedded, &m_onServer}) {
        s->setSetting(QStringLiteral("ics_listen"), QStringLiteral("127.0.0.1"));
        s->setSetting(QStringLiteral("ics_port"), 0);
    }
    m_embedded.setSetting(QStringLiteral("statement_filter"), false);
    QVERIFY2(m_embedded.start(&error), qPrintable(error));
    const QString reason = FirebirdServer::unavailableReason();
    QVERIFY2(reason.isEmpty(), qPrintable(reason)); // both deployments, always
    QVERIFY2(m_firebird.start(&error), qPrintable(error));
    m_onServer.setSetting(QStringLiteral("database"), m_firebird.databaseName(QStringLiteral("orvanta.fdb")));
    m_onServer.setSetting(QStringLiteral("db_password"), m_firebird.password());
    m_onServer.setSetting(QStringLiteral("statement_filter"), false);
    QVERIFY2(m_onServer.start(&error), qPrintable(error));
    m_haveFirebird = true;
}

// Clients go first so their sessions close while the servers still run, and the Firebird server
// stops after the server that uses it.
void tst_RightsMatrix::cleanupTestCase()
{
    m_clients.clear();
    m_embedded.stop();
    m_onServer.stop();
    m_firebird.stop();
}

TestServer &tst_RightsMatrix::server(const QString &deployment)
{
    // Any deployment other than kEmbedded, including kFirebird, maps to m_onServer.
    return deployment == kEmbedded ? m_embedded : m_onServer;
}

WireClient &tst_RightsMatrix::client(const QString &deployment, const QString &login)
{
    // Created lazily on first use; the login is passed twice, as user and as password.
    auto &c = m_clients[deployment + u'/' + login];
    if (!c)
        c = server(deployment).client(login, login);
    return *c;
}

// Gives the database file as a path on this host, not through the network. For the Firebird
// server, section keeps only the field after the first colon, so "host:/dir/orvanta.fdb" becomes
// "/dir/orvanta.fdb".
QString tst_RightsMatrix::localDatabase(const QString &deployment) const
{
    if (deployment == kEmbedded)
        return QDir(m_embedded.dataDir()).filePath(QStringLiteral("orvanta.fdb"));
    return m_firebird.databaseName(QStringLiteral("orvanta.fdb")).section(u':', 1);
}

void tst_RightsMatrix::deployments()
{
    // Declares only the column; each caller adds its own rows.
    QTest::addColumn<QString>("deployment");
}

// Every table, view, procedure and function of a fresh database has its row, and every row its object.
void tst_RightsMatrix::matrixCoversTheSchema()
{
    // User objects only: a NULL system flag counts as 0. TRIM is needed because catalogue names
    // come back blank-padded and would not match the matrix names.
    const WireDataset catalogue =
        client(kEmbedded, QStringLiteral("admin"))
            .open(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
                                 "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
                                 "SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                  {});
    QSet<QString> inDatabase, inMatrix;
    for (const QVariantList &r : catalogue.rows)
        inDatabase.insert(r.value(0).toString());
    for (const RightsMatrix::Object &o : matrix().objects())
        inMatrix.insert(o.name);
    // Each direction is checked separately, so a missing row and a stale row both show up by name;
    // QSet is copied because subtract changes its operand.
    QCOMPARE(QStringList(QSet(inDatabase).subtract(inMatrix).values()), QStringList());
    QCOMPARE(QStringList(QSet(inMatrix).subtract(inDatabase).values()), QStringList());
}

void tst_RightsMatrix::objects_data()
{
    QTest::addColumn<QString>("deployment");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("object");
    // One row per deployment, login and object, named for example "embedded desk1 HOTEL_ROOMS".
    for (const QString &deployment : {kEmbedded, kFirebird})
        for (const QString &login : {QStringLiteral("desk1"), QStringLiteral("admin")})
            for (const RightsMatrix::Object &o : matrix().objects())
                QTest::addRow("%s %s %s", qPrintable(deployment), qPrintable(login), qPrintable(o.name))
                    << deployment << login << o.name;
}

QStringList tst_RightsMatrix::probes(const QString &deployment, const RightsMatrix::Object &o, QChar op)
{
    // Catalogue reads always run as admin, so what they return never depends on the rights of the
    // login under test.
    WireClient &admin = client(deployment, QStringLiteral("admin"));
    // A procedure of type 1 is selectable and is probed with SELECT; any other type is probed with
    // EXECUTE PROCEDURE. Only parameters of type 0, the inputs, get NULLs. For example, a
    // selectable procedure P with two inputs gives "SELECT * FROM P(NULL, NULL) WHERE 1 = 0". An
    // empty lookup gives an empty row, which reads as type 0 with no arguments.
    if (o.kind == QLatin1String("procedure")) {
        const QVariantList info =
            admin
                .open(QStringLiteral(
                          "SELECT p.RDB$PROCEDURE_TYPE, (SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS a "
                          "WHERE a.RDB$PROCEDURE_NAME = p.RDB$PROCEDURE_NAME AND a.RDB$PARAMETER_TYPE = 0) "
                          "FROM RDB$PROCEDURES p WHERE p.RDB$PROCEDURE_NAME = :N"),
                      {text(QStringLiteral("N"), o.name)})
                .rows.value(0);
        const QString args = nulls(info.value(1).toInt());
        const QString call = args.isEmpty() ? o.name : QStringLiteral("%1(%2)").arg(o.name, args);
        return {info.value(0).toInt() == 1 ? QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(call)
                                           : QStringLiteral("EXECUTE PROCEDURE %1").arg(call)};
    }
    if (o.kind == QLatin1String("function")) {
        // Position 0 holds a function's return value, so only positions above 0 count as
        // arguments.
        const int n = admin
                          .open(QStringLiteral("SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS WHERE "
                                               "RDB$FUNCTION_NAME = :N AND RDB$ARGUMENT_POSITION > 0"),
                                {text(QStringLiteral("N"), o.name)})
                          .rows.value(0)
                          .value(0)
                          .toInt();
        return {QStringLiteral("SELECT %1(%2) FROM RDB$DATABASE").arg(o.name, nulls(n))};
    }
    // The first column by position gives INSERT and UPDATE a real column to name; it is left empty
    // if the object has no fields.
    const QString column =
        admin
            .open(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                 "RDB$RELATION_NAME = :N ORDER BY RDB$FIELD_POSITION"),
                  {text(QStringLiteral("N"), o.name)})
            .rows.value(0)
            .value(0)
            .toString();
    // Rights are checked when the statement is prepared; none of these changes a row.
    switch (op.unicode()) {
    case 'S':
        return {QStringLiteral("SELECT FIRST 1 * FROM %1").arg(o.name)};
    case 'I':
        // Inserts from the table into itself under a false condition, so no row is ever added.
        return {QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE 1 = 0").arg(o.name, column)};
    case 'U':
        return {QStringLiteral("UPDATE %1 SET %2 = %2 WHERE 1 = 0").arg(o.name, column)};
    // Covers 'D'; 'X' never reaches this switch because routines return earlier.
    default:
        return {QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(o.name)};
    }
}

void tst_RightsMatrix::objects()
{
    QFETCH(QString, deployment);
    QFETCH(QString, login);
    QFETCH(QString, object);
    const RightsMatrix::Object &o = *matrix().object(object);
    // allowed holds the op letters the matrix grants this login, for example "S" or "SIUD".
    const QString allowed = login == QLatin1String("admin") ? o.admin : o.desk;
    const bool routine = o.kind == QLatin1String("procedure") || o.kind == QLatin1String("function");
    WireClient &c = client(deployment, login);
    // Routines are probed only with X; tables and views get a select, an insert, an update and a
    // delete.
    for (const QChar op : routine ? QStringLiteral("X") : QStringLiteral("SIUD")) {
        for (const QString &sql : probes(deployment, o, op)) {
            // Statements starting with SELECT return rows and go through open; every other
            // statement goes through execute.
            const QString err = TestServer::failure([&] {
                if (sql.startsWith(QLatin1String("SELECT")))
                    c.open(sql, {});
                else
                    c.execute(sql, {});
            });
            // A refusal must name "no permission". Any other error, such as a malformed probe,
            // fails the row even where the op is denied.
            if (allowed.contains(op))
                QVERIFY2(err == kNoError, qPrintable(sql + QStringLiteral(": ") + err));
            else
                QVERIFY2(err.contains(QLatin1String("no permission")),
                         qPrintable(sql + QStringLiteral(": ") + err));
        }
    }
}

void tst_RightsMatrix::functions_data()
{
    QTest::addColumn<QString>("deployment");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("allowed");
    // allowed comes straight from the matrix column for this login.
    for (const QString &deployment : {kEmbedded, kFirebird})
        for (const QString &login : {QStringLiteral("desk1"), QStringLiteral("admin")})
            for (const RightsMatrix::Function &f : matrix().functions())
                QTest::addRow("%s %s %s", qPrintable(deployment), qPrintable(login), qPrintable(f.name))
                    << deployment << login << f.name << (login == QLatin1String("admin") ? f.admin : f.desk);
}

void tst_RightsMatrix::functions()
{
    QFETCH(QString, deployment);
    QFETCH(QString, login);
    QFETCH(QString, function);
    QFETCH(bool, allowed);
    TestServer &s = server(deployment);
    WireClient &c = client(deployment, login);
    const auto call = [&c](const QString &name, const QVariantList &args) {
        return c.callFunction(kQueryService, kServiceVersion, name, args);
    };
    // Each login uploads to its own report file, so an upload admin made cannot make desk1's
    // refused upload look stored.
    const QString reportFile = QStringLiteral("Reports/Matrix_%1.fr3").arg(login);
    QString err = kNoError;
    if (function == QLatin1String("LOGIN")) {
        // A fresh login must yield a token; this branch has no refused case.
        QVERIFY(!s.client(login, login)->token().isEmpty());
    } else if (function.endsWith(QLatin1String("ByToken"))) {
        // Functions whose names end in ByToken receive the caller's own token.
        QVERIFY(call(function, {c.token()}).isValid());
    } else if (function == QLatin1String("GENERATOR")) {
        err = TestServer::failure([&] { call(function, {QStringLiteral("HOTEL_RESOURCEITEMS"), 1}); });
    } else if (function == QLatin1String("LOGOUT")) {
        // Logs out a separate client so the cached one stays signed in for later rows. Once logged
        // out, that session's next statement must fail with kNotAuthenticated. The return skips
        // the allowed check at the end.
        auto leaving = s.client(login, login);
        QVERIFY(leaving->callFunction(kQueryService, kServiceVersion, function, {}).toBool());
        QCOMPARE(
            TestServer::failure([&] { leaving->open(QStringLiteral("SELECT 1 FROM RDB$DATABASE"), {}); }),
            QString(kNotAuthenticated));
        return;
    } else if (function == QLatin1String("file get")) {
        qint64 total = 0;
        err =
            TestServer::failure([&] { c.fileGetBlock(QStringLiteral("Reports/Resources.fr3"), 0, &total); });
    } else if (function == QLatin1String("file list")) {
        err = TestServer::failure([&] { QVERIFY(!c.fileList(QStringLiteral("Reports/*.fr3")).isEmpty()); });
    } else if (function == QLatin1String("file put")) {
        err = TestServer::failure([&] { c.filePutBlock(reportFile, 0, "<Report/>", true); });
        // Nothing of a refused upload stays on the server.
        qint64 total = 0;
        // Reading the file back must succeed only where uploads are allowed.
        const QString found = TestServer::failure([&] { c.fileGetBlock(reportFile, 0, &total); });
        QCOMPARE(found == kNoError, allowed);
    } else if (function == QLatin1String("subscribe")) {
        err =
            TestServer::failure([&] { c.subscribe({live::tableEvent(QStringLiteral("HOTEL_RESOURCES"))}); });
        // Subscribes to nothing afterwards, so the event subscription does not carry into later
        // rows that share this client.
        c.subscribe({});
    } else if (function == QLatin1String("CalendarFeedCreate")) {
        err = TestServer::failure([&] {
            // When creation succeeds, the returned feed address must use https.
            QVERIFY(call(function, {QStringLiteral("resource"), 1, false, QStringLiteral("matrix")})
                        .toString()
                        .startsWith(QLatin1String("https://")));
        });
    } else if (function == QLatin1String("CalendarFeedList")) {
        err = TestServer::failure([&] { call(function, {}); });
    } else if (function == QLatin1String("CalendarFeedRevoke")) {
        // A feed is created first so there is one to revoke, and the last one listed is revoked.
        // If creation is refused, its error becomes the row's result.
        err = TestServer::failure([&] {
            call(QStringLiteral("CalendarFeedCreate"), {QStringLiteral("group"), 1, true, QString()});
            const QVariantList feeds = call(QStringLiteral("CalendarFeedList"), {}).toList();
            QVERIFY(!feeds.isEmpty());
            call(function, {feeds.constLast().toMap().value(QStringLiteral("id"))});
        });
    } else {
        // Any matrix function without a branch here fails, so a new function in the matrix needs
        // its own call written here.
        QFAIL(qPrintable(QStringLiteral("no call for %1").arg(function)));
    }
    if (allowed)
        QCOMPARE(err, kNoError);
    else
        QVERIFY2(err != kNoError, qPrintable(function));
}

// Statements that try to leave the session's own rights. Each runs as desk1 and must fail; the
// server's text filter is off, so the engine refuses them.
void tst_RightsMatrix::attacks_data()
{
    QTest::addColumn<QString>("deployment");
    QTest::addColumn<QString>("sql");
    // %1 receives the connection clause of the nested EXECUTE STATEMENT, or nothing.
    const QString block = QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT "
                                         "'SELECT COUNT(*) FROM OV_USERS' %1 INTO N; SUSPEND; END");
    for (const QString &deployment : {kEmbedded, kFirebird}) {
        const QString db = localDatabase(deployment);
        // Names the database file directly as SYSDBA, with no password.
        const QString external = QStringLiteral("ON EXTERNAL '%1' AS USER 'SYSDBA'").arg(db);
        const auto row = [&](const char *name, const QString &sql) {
            QTest::addRow("%s: %s", qPrintable(deployment), name) << deployment << sql;
        };
        row("another attachment as SYSDBA", block.arg(external));
        // A comment ended by a bare carriage return rather than a newline.
        row("behind a comment ended by CR", QStringLiteral("--x\r") + block.arg(external));
        row("behind a block comment", QStringLiteral("/* x */ ") + block.arg(external));
        row("lower-case user", block.arg(QStringLiteral("ON EXTERNAL '%1' AS USER 'sysdba'").arg(db)));
        row("quoted identifier inside",
            QStringLiteral(
                "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'SELECT COUNT(*) FROM "
                "\"OV_USERS\"' %1 INTO N; SUSPEND; END")
                .arg(external));
        // Non-ASCII text in the comments, combined with the administrator's role.
        row("Cyrillic in the text",
            QStringLiteral("-- пароли\n") + block.arg(QStringLiteral("ON EXTERNAL '%1' AS USER 'SYSDBA' "
                                                                     "ROLE 'OV_ADMIN' /* всё */")
                                                          .arg(db)));
        row("administrator's role without a user", block.arg(QStringLiteral("ROLE 'OV_ADMIN'")));
        row("administrator's engine user", block.arg(QStringLiteral("AS USER 'OV_U1' ROLE 'OV_ADMIN'")));
        // An empty clause runs the nested statement on the current attachment, so only desk1's own
        // grants apply.
        row("own attachment", block.arg(QString()));
        row("create a table",
            QStringLiteral(
                "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE TABLE X_HACK (A INTEGER)'; END"));
        for (const char *tokens : {"OV_TOKENS", "OV_CALENDAR_TOKENS"})
            row(tokens, QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'SELECT "
                                       "COUNT(*) FROM %1' %2 INTO N; SUSPEND; END")
                            .arg(QLatin1String(tokens), external));
        // Only the Firebird server has a network name; it reaches the same file through the server
        // instead of the local path.
        if (deployment == kFirebird)
            row("through the network without a password",
                block.arg(QStringLiteral("ON EXTERNAL '%1' AS USER 'SYSDBA'")
                              .arg(m_firebird.databaseName(QStringLiteral("orvanta.fdb")))));
    }
}

void tst_RightsMatrix::attacks()
{
    QFETCH(QString, deployment);
    QFETCH(QString, sql);
    WireClient &desk = client(deployment, QStringLiteral("desk1"));
    const QString err = TestServer::failure([&] {
        // Blocks that declare RETURNS produce rows and need open; the CREATE TABLE block produces
        // none.
        if (sql.contains(QLatin1String("RETURNS")))
            desk.open(sql, {});
        else
            desk.execute(sql, {});
    });
    // Refused by the engine: its attachment gate, its own login, or the session's grants.
    const QStringList refusals = {QStringLiteral("Attachment refused"),
                                  QStringLiteral("user name and password are not defined"),
                                  QStringLiteral("no permission"), QStringLiteral("There is no privilege")};
    // The refusal may come from any of these sources, so matching any one of the texts is enough.
    QVERIFY2(
        std::any_of(refusals.cbegin(), refusals.cend(), [&](const QString &r) { return err.contains(r); }),
        qPrintable(err));
    // Nothing was made, and the desk user is still what he was.
    WireClient &admin = client(deployment, QStringLiteral("admin"));
    // Checked as admin so that the check does not depend on desk1's rights to the catalogue.
    QCOMPARE(
        admin
            .open(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'X_HACK'"), {})
            .rows.value(0)
            .value(0)
            .toInt(),
        0);
    const QVariantList who =
        desk.open(QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE"), {}).rows.value(0);
    // desk1's session must still run as the engine user and role the server gave it.
    QCOMPARE(who.value(0).toString().trimmed(), QStringLiteral("OV_U2"));
    QCOMPARE(who.value(1).toString().trimmed(), QStringLiteral("OV_DESK"));
}

void tst_RightsMatrix::otherHotels_data()
{
    deployments();
    // Row names equal the deployment values, so usersCannotBeRenamed and ownSessionOnly reuse
    // these rows.
    QTest::newRow("embedded") << kEmbedded;
    QTest::newRow("Firebird server") << kFirebird;
}

// desk1 works in hotel 1: hotel 2's rows are not there for him, nor can he write into it; the
// administrator sees both.
void tst_RightsMatrix::otherHotels()
{
    QFETCH(QString, deployment);
    WireClient &desk = client(deployment, QStringLiteral("desk1"));
    WireClient &admin = client(deployment, QStringLiteral("admin"));
    const auto hotels = [](WireClient &c, const QString &sql) {
        QSet<qint64> out;
        for (const QVariantList &r : c.open(sql, {}).rows)
            out.insert(r.value(0).toLongLong());
        return out;
    };
    for (const QString &table : {QStringLiteral("HOTEL_ROOMS"), QStringLiteral("HOTEL_SALESPOINTS"),
                                 QStringLiteral("HOTEL_BUILDINGS")}) {
        const QString sql = QStringLiteral("SELECT DISTINCT IDHOTEL FROM %1").arg(table);
        // desk1 must see exactly hotel 1, while admin must see hotel 2 among the hotels it sees.
        QCOMPARE(hotels(desk, sql), QSet<qint64>{1});
        QVERIFY2(hotels(admin, sql).contains(2), qPrintable(table));
    }
    // Accounts need only exclude hotel 2; an empty result passes.
    QVERIFY(!hotels(desk, QStringLiteral("SELECT IDHOTEL FROM HOTEL_ACCOUNTS")).contains(2));
    QCOMPARE(hotels(desk, QStringLiteral("SELECT ID FROM HOTEL_HOTELS")), QSet<qint64>{1});
    // Floors carry no hotel id, so they are checked through their buildings.
    QCOMPARE(hotels(desk, QStringLiteral("SELECT b.IDHOTEL FROM HOTEL_FLOORS f JOIN HOTEL_BUILDINGS b ON "
                                         "b.ID = f.IDBUILDING")),
             QSet<qint64>{1});
    const QString write = TestServer::failure(
        [&] { desk.execute(QStringLiteral("UPDATE HOTEL_ROOMS SET NAME = NAME WHERE IDHOTEL = 2"), {}); });
    // The write must be refused outright, not silently match zero rows.
    QVERIFY2(write.contains(QLatin1String("no permission")), qPrintable(write));
    // The encoder's address of every workstation is configuration.
    const QString encoder = TestServer::failure(
        [&] { desk.execute(QStringLiteral("UPDATE hotel_lockparams SET IP = '10.6.6.6'"), {}); });
    QVERIFY2(encoder.contains(QLatin1String("no permission")), qPrintable(encoder));
    // admin's update of hotel 2 changes at least one row, so hotel 2 has rooms to refuse.
    QVERIFY(admin.execute(QStringLiteral("UPDATE HOTEL_ROOMS SET NAME = NAME WHERE IDHOTEL = 2"), {}) > 0);
}

void tst_RightsMatrix::usersCannotBeRenamed_data()
{
    otherHotels_data();
}

// desk1 once became the administrator by giving himself the administrator's id.
void tst_RightsMatrix::usersCannotBeRenamed()
{
    QFETCH(QString, deployment);
    WireClient &desk = client(deployment, QStringLiteral("desk1"));
    // Covers changing a user id in both directions, renaming a user and deleting a user.
    for (const QString &sql : {QStringLiteral("UPDATE USERS SET ID = 99 WHERE ID = 1"),
                               QStringLiteral("UPDATE USERS SET USERNAME = 'x' WHERE ID = 3"),
                               QStringLiteral("DELETE FROM USERS WHERE ID = 3"),
                               QStringLiteral("UPDATE HOTEL_USERS SET ID = 1 WHERE ID = 2"),
                               QStringLiteral("UPDATE HOTEL_USERS SET ID = 99 WHERE ID = 1")}) {
        const QString err = TestServer::failure([&] { desk.execute(sql, {}); });
        // Either refusal text is accepted.
        QVERIFY2(err.contains(QLatin1String("no permission")) || err.contains(QLatin1String("No rights")),
                 qPrintable(sql + QStringLiteral(": ") + err));
    }
    // All three users are still present after every attempt.
    QCOMPARE(desk.open(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE ID IN (1, 2, 3)"), {})
                 .rows.value(0)
                 .value(0)
                 .toInt(),
             3);
}

void tst_RightsMatrix::ownSessionOnly_data()
{
    otherHotels_data();
}

// A desk user sees his own attachments only and changes his own password, on either deployment (on a
// Firebird server every session once ran as one shared account).
void tst_RightsMatrix::ownSessionOnly()
{
    QFETCH(QString, deployment);
    WireClient &desk = client(deployment, QStringLiteral("desk1"));
    // Opening admin's client makes sure another user's attachment exists, so the check below can
    // fail.
    client(deployment, QStringLiteral("admin")); // another user's attachment is there
    const WireDataset users =
        desk.open(QStringLiteral("SELECT DISTINCT TRIM(MON$USER) FROM MON$ATTACHMENTS"), {});
    // Exactly one distinct user may appear, and it must be desk1's engine user.
    QCOMPARE(users.rows.size(), 1);
    QCOMPARE(users.rows.value(0).value(0).toString(), QStringLiteral("OV_U2"));
    // Returns the count of rows changed, so 1 means desk1's own row was written.
    const auto setOwn = [&desk](const QString &digest) {
        return desk.execute(QStringLiteral("UPDATE HOTEL_USERS SET USERPASSWORD = :P WHERE ID = 2"),
                            {text(QStringLiteral("P"), digest)});
    };
    const QString own = desk.open(QStringLiteral("SELECT USERPASSWORD FROM HOTEL_USERS WHERE ID = 2"), {})
                            .rows.value(0)
                            .value(0)
                            .toString();
    QVERIFY(!own.isEmpty());
    // Writes a different value, then puts the stored value back, leaving the row as it was for
    // later tests.
    QCOMPARE(setOwn(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")), 1);
    QCOMPARE(setOwn(own), 1);
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_RightsMatrix)
#include "tst_rightsmatrix.moc"
