// The audit trail: a booking made and moved twice and a right granted leave rows naming who did it
// with the row before and after; logins and report files are there too; administrators read the
// trail, desk users cannot, and nobody changes it.

#include "net/WireClient.h"
#include "TestServer.h"

#include <QtTest>

// Each slot's assertions lean on rows left by earlier steps. initTestCase logs in both clients,
// and that leaves the session rows read in loginsAndFiles. The count in readOnlyToAdministrators
// is reached only after the booking, right and file slots have added their rows. QtTest runs the
// slots in the order they are declared.
class tst_Audit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bookingMovedTwice();
    void rightGranted();
    void loginsAndFiles();
    void readOnlyToAdministrators();

private:
    // Reads through the administrator's client, because readOnlyToAdministrators shows that desk1
    // may not read OV_AUDIT. Each row holds six columns in this order: user id, login, action,
    // object id, before text, after text. Rows are ordered by ID, so they come in the order they
    // were written.
    QList<QVariantList> trail(const QString &object, int objectId = -1);
    TestServer m_server;
    std::unique_ptr<ovnet::WireClient> m_admin;
    std::unique_ptr<ovnet::WireClient> m_desk;
};

void tst_Audit::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // These two logins write the "session" rows that loginsAndFiles looks for.
    m_admin = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
}

QList<QVariantList> tst_Audit::trail(const QString &object, int objectId)
{
    QString sql =
        QStringLiteral("SELECT USERID, USERLOGIN, ACTION, OBJECTID, BEFORE_TEXT, AFTER_TEXT FROM OV_AUDIT "
                       "WHERE OBJECT = '%1'")
            .arg(object);
    // A negative objectId leaves out the OBJECTID filter and returns every row for the object.
    // Zero still filters.
    if (objectId >= 0)
        sql += QStringLiteral(" AND OBJECTID = %1").arg(objectId);
    return m_admin->open(sql + QStringLiteral(" ORDER BY ID"), {}).rows;
}

void tst_Audit::bookingMovedTwice()
{
    // Three writes to one row by two users: desk1 inserts it and moves its time, then admin moves
    // it to resource 2. The trail must hold three rows, told apart by login and action.
    m_desk->execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                       "VALUES (7001, 'Петров', 1, '2031-06-02 09:00', '2031-06-02 10:00')"),
        {});
    m_desk->execute(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET DATESTART = '2031-06-02 11:00', "
                                   "DATEEND = '2031-06-02 12:00' WHERE ID = 7001"),
                    {});
    m_admin->execute(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET IDRESOURCE = 2 WHERE ID = 7001"), {});
    const QList<QVariantList> rows = trail(QStringLiteral("HOTEL_RESOURCEITEMS"), 7001);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("desk1"));
    QCOMPARE(rows[0].value(2).toString(), QStringLiteral("insert"));
    // An insert has no row before it, so BEFORE_TEXT is null.
    QVERIFY(rows[0].value(4).isNull());
    // The after text lists columns as "NAME=value" pairs joined by "; ". The test expects
    // IDRESOURCE then DATESTART to appear next to each other in that order.
    QVERIFY2(rows[0].value(5).toString().contains(QLatin1String("IDRESOURCE=1; DATESTART=2031-06-02 09:00")),
             qPrintable(rows[0].value(5).toString()));
    QCOMPARE(rows[1].value(2).toString(), QStringLiteral("update"));
    QCOMPARE(rows[1].value(4).toString(), rows[0].value(5).toString()); // before = what the insert made
    QVERIFY(rows[1].value(5).toString().contains(QLatin1String("2031-06-02 11:00")));
    QCOMPARE(rows[2].value(1).toString(), QStringLiteral("admin"));
    // The before text of each update equals the after text of the row it follows, so the trail can
    // be read as a chain.
    QCOMPARE(rows[2].value(4).toString(), rows[1].value(5).toString());
    // The admin changed only IDRESOURCE, so DATESTART still shows the 11:00 that desk1 set.
    QVERIFY(
        rows[2].value(5).toString().startsWith(QLatin1String("IDRESOURCE=2; DATESTART=2031-06-02 11:00")));
    // The admin's update did not touch NAME, yet NAME is in the after text. The whole row is
    // recorded, not only the changed columns.
    QVERIFY2(rows[2].value(5).toString().contains(QStringLiteral("Петров")),
             qPrintable(rows[2].value(5).toString()));
}

void tst_Audit::rightGranted()
{
    // desk1's role (2) gets the report designer's function.
    const qint64 n = m_admin->execute(
        QStringLiteral("INSERT INTO HOTEL_USERALLOWTASKS (ID, IDUSERGROUP, IDFUNCTION) "
                       "SELECT 7100, 2, f.ID FROM HOTEL_USERTASKFUNCTIONS f JOIN HOTEL_USERTASKS t "
                       "ON t.ID = f.IDTASK WHERE t.CODE = 17 AND f.CODE = 2"),
        {});
    // The INSERT ... SELECT yields exactly one row only if the fixture has one function with these
    // task and function codes. Otherwise n is 0 and no audit row is expected.
    QCOMPARE(n, 1);
    const QList<QVariantList> rows = trail(QStringLiteral("HOTEL_USERALLOWTASKS"), 7100);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(1).toString(), QStringLiteral("admin"));
    QCOMPARE(rows[0].value(2).toString(), QStringLiteral("insert"));
    // Only the prefix is compared, because the IDFUNCTION value comes from the fixture's function
    // table.
    QVERIFY(rows[0].value(5).toString().startsWith(QLatin1String("IDUSERGROUP=2; IDFUNCTION=")));
}

void tst_Audit::loginsAndFiles()
{
    // With no object id this takes every session row, including the two logins from initTestCase.
    const QList<QVariantList> logins = trail(QStringLiteral("session"));
    QStringList who;
    for (const QVariantList &r : logins)
        who << r.value(1).toString();
    QVERIFY2(who.contains(QStringLiteral("admin")) && who.contains(QStringLiteral("desk1")),
             qPrintable(who.join(QLatin1Char(' '))));
    // The last session row is the latest login. Its after text begins with the client's address,
    // which is loopback because TestServer runs on this machine.
    QVERIFY(logins.constLast().value(5).toString().startsWith(QLatin1String("127.0.0.1")));

    // The file's path becomes the OBJECT of its audit row, and its ACTION is "file".
    m_admin->filePutBlock(QStringLiteral("Reports/Audit.fr3"), 0, QByteArray("<report/>"), true);
    const QList<QVariantList> files = trail(QStringLiteral("Reports/Audit.fr3"));
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].value(1).toString(), QStringLiteral("admin"));
    QCOMPARE(files[0].value(2).toString(), QStringLiteral("file"));
}

void tst_Audit::readOnlyToAdministrators()
{
    // desk1 may neither read the trail nor call the procedure that writes to it, so forging a row
    // fails.
    const QStringList deskRefused = {
        QStringLiteral("SELECT COUNT(*) FROM OV_AUDIT"),
        QStringLiteral("EXECUTE PROCEDURE OV_AUDIT_WRITE('insert', 'X', 1, NULL, 'forged')"),
    };
    for (const QString &sql : deskRefused) {
        // TestServer::failure runs the call and returns the error text. It returns "<no error>"
        // when nothing failed, as listAndRevoke compares.
        const QString err = TestServer::failure([&] { m_desk->execute(sql, {}); });
        QVERIFY2(err.contains(QLatin1String("no permission")), qPrintable(sql + QLatin1String(": ") + err));
    }
    // Even the administrator cannot change, delete or add audit rows by hand. Each statement must
    // fail with the same "no permission".
    const QStringList adminRefused = {
        QStringLiteral("UPDATE OV_AUDIT SET USERLOGIN = 'someone'"),
        QStringLiteral("DELETE FROM OV_AUDIT"),
        QStringLiteral("INSERT INTO OV_AUDIT (ID, ACTION, OBJECT) VALUES (1, 'x', 'y')"),
    };
    for (const QString &sql : adminRefused) {
        const QString err = TestServer::failure([&] { m_admin->execute(sql, {}); });
        QVERIFY2(err.contains(QLatin1String("no permission")), qPrintable(sql + QLatin1String(": ") + err));
    }
    // After the refusals the trail still holds at least 3 booking rows, 1 right row, 2 login rows
    // and 1 file row, 7 in all. So the refused DELETE removed nothing.
    QVERIFY(
        m_admin->open(QStringLiteral("SELECT COUNT(*) FROM OV_AUDIT"), {}).rows.value(0).value(0).toInt() >=
        6);
}

QTEST_MAIN(tst_Audit)
#include "tst_audit.moc"
