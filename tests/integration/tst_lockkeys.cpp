// The key-card registration statements of the connection module, run by a front-desk user.
#include "dataaccess/HotelConnection.h"
#include "dataaccess/ovQuery.h"
#include "TestServer.h"
#include "TestSession.h"

#include <QtTest>

// Logs in once as desk1, then every check drives two prepared statements of that connection: the
// registration statement and the list by account. Both always use account 2, so the tests share
// one account and see each other's cards.
class tst_LockKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_hc = LoggedInConnection(m_server, QStringLiteral("desk1"));
    }

    void registerAndList();

private:
    // Account and creating user are fixed at 2, so only the serial, room and action differ between
    // calls.
    void registerKey(const QString &serial, const QString &room, int action);
    QStringList serials(qint64 account);

    TestServer m_server;
    std::unique_ptr<TmHC> m_hc;
};

void tst_LockKeys::registerKey(const QString &serial, const QString &room, int action)
{
    // The query belongs to the connection and is reused, so all five parameters are set again on
    // every call before ExecSQL.
    TovQuery &q = m_hc->qRegisterLockKeys();
    q.ParamByName(QStringLiteral("IDACCOUNT")).SetAsInteger(2);
    q.ParamByName(QStringLiteral("CARDSERIAL")).SetAsString(serial);
    q.ParamByName(QStringLiteral("IDUSERCREATE")).SetAsInteger(2);
    q.ParamByName(QStringLiteral("ROOMNAME")).SetAsString(room);
    q.ParamByName(QStringLiteral("IDACTION")).SetAsInteger(action);
    q.ExecSQL();
}

// Returns the serials the list statement gives for the account. An account with no cards gives an
// empty list.
QStringList tst_LockKeys::serials(qint64 account)
{
    TovQuery &q = m_hc->qGetLockKeysByAccount();
    // Closed first because this query may still be open from an earlier use of the connection.
    // Parameters are set while it is closed.
    q.Close();
    q.ParamByName(QStringLiteral("IDACCOUNT")).SetAsInteger(account);
    q.Open();
    QStringList result;
    for (; !q.Eof(); q.Next())
        result << q.FieldByName(QStringLiteral("CARDSERIAL")).AsString();
    q.Close();
    result.sort(); // demo cards may carry a later time than the ones made now
    return result;
}

// New key and copy open the room; a lost key closes one card; check-out closes them all.
void tst_LockKeys::registerAndList()
{
    // The demo data may already hold cards for account 2, so the expected lists are built on top
    // of these.
    const QStringList before = serials(2);
    registerKey(QStringLiteral("T-NEW"), QStringLiteral("204"), 1);
    registerKey(QStringLiteral("T-COPY"), QStringLiteral("204"), 2);
    // As the comparison below shows, a card registered with action 3 does not appear in the list.
    registerKey(QStringLiteral("T-ONCE"), QStringLiteral("204"), 3);
    QStringList expected = before + QStringList({QStringLiteral("T-NEW"), QStringLiteral("T-COPY")});
    expected.sort();
    QCOMPARE(serials(2), expected);
    // Action 5 on T-NEW removes that one serial and leaves T-COPY.
    registerKey(QStringLiteral("T-NEW"), QStringLiteral("204"), 5);
    expected.removeOne(QStringLiteral("T-NEW"));
    QCOMPARE(serials(2), expected);
    // Action 4 with an empty serial and room empties the whole list, including the demo cards read
    // at the start.
    registerKey(QString(), QString(), 4);
    QVERIFY(serials(2).isEmpty());
}

QTEST_MAIN(tst_LockKeys)
#include "tst_lockkeys.moc"
