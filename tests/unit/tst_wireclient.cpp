// The transport on its own, without a server: one request at a time per link, and the reconnect
// countdown only for a session.

#include "net/WireClient.h"
#include "net/WireError.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

class TstWireClient : public QObject
{
    Q_OBJECT

    static quint16 deadPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort(); // closed again when probe goes
    }

private slots:
    // A request started while another waits (here: from the reconnect signal) is refused with a
    // clear error instead of reading the first one's reply.
    void secondRequestWhileOneIsUnderWay()
    {
        ovnet::WireClient client;
        client.setPort(deadPort());
        client.setReconnectCountdown(true);
        client.setMaxReconnectAttempts(2);
        client.setReconnectInterval(0);
        QString nested;
        connect(&client, &ovnet::WireClient::reconnecting, this, [&client, &nested] {
            try {
                client.execute(QStringLiteral("select 1 from rdb$database"), {});
            } catch (const ovnet::WireError &error) {
                nested = error.message();
            }
        });
        QVERIFY_THROWS_EXCEPTION(ovnet::WireError,
                                 client.execute(QStringLiteral("select 1 from rdb$database"), {}));
        QCOMPARE(nested, QString(ovnet::wiretext::requestInFlight));
        // Once the first one is over the link takes requests again (and fails for its own reason).
        try {
            client.execute(QStringLiteral("select 1 from rdb$database"), {});
        } catch (const ovnet::WireError &error) {
            QVERIFY(error.message().startsWith(ovnet::wiretext::cannotConnect));
        }
    }

    void countdownOnlyWithASession_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<int>("attempts");
        QTest::newRow("logged out: one try, no countdown") << false << 0;
        QTest::newRow("session: every attempt counted") << true << 3;
    }
    void countdownOnlyWithASession()
    {
        QFETCH(bool, session);
        QFETCH(int, attempts);
        ovnet::WireClient client;
        client.setPort(deadPort());
        client.setReconnectCountdown(session);
        client.setMaxReconnectAttempts(3);
        client.setReconnectInterval(0);
        QSignalSpy reconnecting(&client, &ovnet::WireClient::reconnecting);
        QVERIFY_THROWS_EXCEPTION(ovnet::WireError, client.connectToServer());
        QCOMPARE(reconnecting.count(), attempts);
    }
};

QTEST_MAIN(TstWireClient)
#include "tst_wireclient.moc"
