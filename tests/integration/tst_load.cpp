// Clients writing through resolve at once against one server: afterwards every row is there exactly
// once with the value its client wrote, and the counters add up.
#include "LoadRun.h"
#include "TestServer.h"

#include <QtTest>

class tst_Load : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void concurrentWritesAddUp_data();
    void concurrentWritesAddUp();

private:
    TestServer m_server;
};

void tst_Load::initTestCase()
{
    m_server.setFixture(loadrun::kFixture);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void tst_Load::concurrentWritesAddUp_data()
{
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("ops");
    QTest::newRow("one client") << 1 << 200;
    QTest::newRow("ten clients") << 10 << 100;
}

void tst_Load::concurrentWritesAddUp()
{
    QFETCH(int, clients);
    QFETCH(int, ops);
    const auto before = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    before->execute(QStringLiteral("DELETE FROM LOAD_ROWS"), {});
    const loadrun::Result r = loadrun::Run({{m_server.port()}, clients, ops});
    QVERIFY2(r.consistent(), qPrintable(r.summary()));
    QCOMPARE(r.inserts + r.updates + r.deletes, qint64(clients) * ops);
    QCOMPARE(r.reads, qint64(clients) * (ops / 10));
    QVERIFY(r.inserts > 0 && r.updates > 0 && r.deletes > 0);
}

QTEST_GUILESS_MAIN(tst_Load)
#include "tst_load.moc"
