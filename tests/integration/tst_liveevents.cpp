// Live updates on the wire against a real server: the events a committed change posts reach the
// connections that subscribed to them, and only those; a refused or rolled-back change posts
// nothing; repeated changes are coalesced; a connection that never subscribes sees no change.

#include "net/LiveEventNames.h"
#include "net/WireError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "TestServer.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslSocket>
#include <QtTest>

namespace live = ovnet::live;

namespace
{
const QDate Day1(2030, 5, 6);
const QDate Day2(2030, 5, 7);
constexpr int Quiet = 700; // ms a test waits to be sure nothing comes
} // namespace

class tst_LiveEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void relaysWhatWasAskedFor_data();
    void relaysWhatWasAskedFor();
    void refusesUnknownNames_data();
    void refusesUnknownNames();
    void coalescesBursts();
    void unsubscribedSeesNoChange();
    void changeWhileResting();
    void subscribedMeansRegistered();

private:
    QSet<QString> received(int waitMs);
    static QString at(const QDate &day, int hour)
    {
        return day.toString(Qt::ISODate) + QStringLiteral(" %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
    }

    TestServer m_server;
    std::unique_ptr<ovnet::WireClient> m_watcher; // desk that subscribes
    std::unique_ptr<ovnet::WireClient> m_writer;  // desk that changes data
    std::unique_ptr<QSignalSpy> m_spy;
};

void tst_LiveEvents::initTestCase()
{
    m_server.setFixture(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEGROUPS (ID, NAME, TIMESIZE) VALUES (4, 'Окна', 60);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (8, 'Окно А', 4);\n"
                       "INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (9, 'Окно Б', 4);\n"
                       "INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND)\n"
                       "VALUES (500, 'Иванов', 8, '2030-05-06 10:00:00', '2030-05-06 11:00:00');\n"
                       "INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND)\n"
                       "VALUES (501, 'Петров', 8, '2030-05-06 12:00:00', '2030-05-06 13:00:00');\n"));
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_watcher = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    m_writer = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    m_watcher->subscribe({live::bookingEvent(8, Day1), live::bookingEvent(8, Day2),
                          live::tableEvent(QStringLiteral("HOTEL_RESOURCES")),
                          live::rowEvent(QStringLiteral("HOTEL_RESOURCES"), 9)});
    m_spy = std::make_unique<QSignalSpy>(m_watcher.get(), &ovnet::WireClient::notified);
}

void tst_LiveEvents::cleanupTestCase()
{
    m_spy.reset();
    m_writer.reset();
    m_watcher.reset();
}

// Everything notified within waitMs of the first notification (or nothing after waitMs).
QSet<QString> tst_LiveEvents::received(int waitMs)
{
    QSet<QString> out;
    if (m_spy->isEmpty() && !m_spy->wait(waitMs))
        return out;
    QTest::qWait(2 * 250); // a second delivery of the same commit is coalesced into the next slot
    for (const QList<QVariant> &args : std::as_const(*m_spy))
        for (const QString &n : args.at(0).toStringList())
            out.insert(n);
    m_spy->clear();
    return out;
}

void tst_LiveEvents::relaysWhatWasAskedFor_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    const QString res8day1 = live::bookingEvent(8, Day1), res8day2 = live::bookingEvent(8, Day2);
    QTest::newRow("booking on the day")
        << QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) VALUES "
                          "(502, 'А', 8, '%1', '%2')")
               .arg(at(Day1, 14), at(Day1, 15))
        << QStringList{res8day1};
    QTest::newRow("another resource")
        << QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) VALUES "
                          "(503, 'Б', 9, '%1', '%2')")
               .arg(at(Day1, 14), at(Day1, 15))
        << QStringList{};
    QTest::newRow("another day")
        << QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) VALUES "
                          "(504, 'В', 8, '2030-05-09 10:00:00', '2030-05-09 11:00:00')")
        << QStringList{};
    QTest::newRow("moved to the next day")
        << QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET DATESTART = '%1', DATEEND = '%2' WHERE ID = 502")
               .arg(at(Day2, 9), at(Day2, 10))
        << QStringList{res8day1, res8day2};
    QTest::newRow("overnight booking names both days")
        << QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET DATESTART = '%1', DATEEND = '%2' WHERE ID = 504")
               .arg(at(Day1, 22), at(Day2, 2))
        << QStringList{res8day1, res8day2};
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM HOTEL_RESOURCEITEMS WHERE ID = 502")
                             << QStringList{res8day2};
    QTest::newRow("refused overlap posts nothing")
        << QStringLiteral(
               "UPDATE HOTEL_RESOURCEITEMS SET DATESTART = '%1', DATEEND = '%2' WHERE ID IN (500, 501)")
               .arg(at(Day1, 10), at(Day1, 11))
        << QStringList{};
    QTest::newRow("book row changed")
        << QStringLiteral("UPDATE HOTEL_RESOURCES SET PHONE = '1' WHERE ID = 9")
        << QStringList{QStringLiteral("HOTEL_RESOURCES"), QStringLiteral("HOTEL_RESOURCES:9")};
    QTest::newRow("book row added")
        << QStringLiteral("INSERT INTO HOTEL_RESOURCES (ID, NAME, IDRESOURCEGROUP) VALUES (11, 'Окно В', 4)")
        << QStringList{QStringLiteral("HOTEL_RESOURCES")};
    QTest::newRow("table not asked for")
        << QStringLiteral("UPDATE HOTEL_RESOURCEHOLIDAYS SET NAME = 'Ремонт окна'") << QStringList{};
}

void tst_LiveEvents::relaysWhatWasAskedFor()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    m_spy->clear();
    try {
        m_writer->execute(sql, {});
    } catch (const ovnet::WireError &e) {
        QVERIFY2(e.message().startsWith(QLatin1String("The resource is already booked")),
                 qPrintable(e.message()));
    }
    const QSet<QString> got = received(expected.isEmpty() ? Quiet : 1000);
    QCOMPARE(got, QSet<QString>(expected.cbegin(), expected.cend()));
}

void tst_LiveEvents::refusesUnknownNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("error");
    QTest::newRow("table without events")
        << QStringList{QStringLiteral("OV_TOKENS")} << QStringLiteral("Unknown event: OV_TOKENS");
    QTest::newRow("lower case") << QStringList{QStringLiteral("hotel_resources")}
                                << QStringLiteral("Unknown event: hotel_resources");
    QTest::newRow("not a key") << QStringList{QStringLiteral("HOTEL_RESOURCES:1 OR 1=1")}
                               << QStringLiteral("Unknown event: HOTEL_RESOURCES:1 OR 1=1");
    QStringList many;
    for (int i = 0; i < 2001; ++i)
        many << live::rowEvent(QStringLiteral("HOTEL_RESOURCES"), i);
    QTest::newRow("too many") << many << QStringLiteral("Too many events: 2001");
}

void tst_LiveEvents::refusesUnknownNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, error);
    auto client = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    QCOMPARE(TestServer::failure([&] { client->subscribe(names); }), error);
}

// Twenty changes in a row: the watcher hears of them a few times, the last time after the last one.
void tst_LiveEvents::coalescesBursts()
{
    m_spy->clear();
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = 0;
    for (int i = 0; i < 20; ++i) {
        lastChange = clock.elapsed();
        m_writer->execute(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET NAME = '%1' WHERE ID = 500").arg(i),
                          {});
    }
    const qint64 burst = clock.elapsed();
    qint64 lastNote = -1;
    while (m_spy->wait(Quiet))
        lastNote = clock.elapsed();
    QVERIFY(lastNote >= lastChange);
    QVERIFY2(m_spy->size() <= burst / 250 + 2, qPrintable(QString::number(m_spy->size())));
    m_spy->clear();
}

// A raw connection that never subscribes: replies only, nothing unasked, while bookings go on.
void tst_LiveEvents::unsubscribedSeesNoChange()
{
    const QString token = m_writer->token();
    auto socket = m_server.rawSocket();
    QCborMap ask;
    ask.insert(ovnet::key::op, ovnet::op::call);
    ask.insert(ovnet::key::service, ovnet::kQueryService);
    ask.insert(ovnet::key::function, QStringLiteral("GetUserIDByToken"));
    ask.insert(ovnet::key::args, QCborArray{token});
    ask.insert(ovnet::key::token, token);
    QVERIFY(TestServer::exchange(*socket, ask).value(ovnet::key::ok).toBool());
    m_writer->execute(QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET NAME = 'x' WHERE ID = 500"), {});
    QVERIFY(m_spy->wait(1000)); // the subscriber heard of it
    QVERIFY(!socket->waitForReadyRead(Quiet));
    const QCborMap reply = TestServer::exchange(*socket, ask);
    QVERIFY(reply.value(ovnet::key::ok).toBool());
    QVERIFY(!reply.contains(ovnet::key::note));
}

// After the database announced a booking, the server renews its interest a moment later; a booking
// committed in between is announced when it does, unless nobody wants it by then. A long rest makes
// "in between" certain.
void tst_LiveEvents::changeWhileResting()
{
    TestServer server;
    server.setSetting(QStringLiteral("live_rest_ms"), 1500);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    auto watcher = server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    auto writer = server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    const QDate day(2031, 6, 2);
    watcher->subscribe({live::bookingEvent(1, day)});
    QSignalSpy spy(watcher.get(), &ovnet::WireClient::notified);
    QTest::qWait(2000); // the first answer to a new interest has rested
    const auto book = [&](int id, int hour) {
        writer->execute(QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, "
                                       "DATEEND) VALUES (%1, 'А', 1, '%2', '%3')")
                            .arg(id)
                            .arg(at(day, hour), at(day, hour + 1)),
                        {});
    };
    QElapsedTimer clock;
    clock.start();
    book(900, 9);
    QVERIFY(spy.wait(1000)); // announced at once: the interest was in place
    QVERIFY(clock.elapsed() < 1000);
    spy.clear();
    book(901, 11); // the interest is resting now
    QVERIFY(!spy.wait(700));
    QVERIFY(spy.wait(2500));
    QCOMPARE(spy.first().at(0).toStringList(), QStringList{live::bookingEvent(1, day)});

    // Given up while resting, booked while nobody wanted it, wanted again: that booking is no news.
    QTest::qWait(2000);
    spy.clear();
    book(902, 13);
    QVERIFY(spy.wait(3000)); // announced (how soon is checked above; a loaded machine is slower)
    watcher->subscribe({});
    book(903, 15);
    QTest::qWait(2000);
    spy.clear();
    watcher->subscribe({live::bookingEvent(1, day)});
    QVERIFY(!spy.wait(Quiet));
}

// The subscribe reply comes once the server hears of every change of those names: a booking made
// right after it is announced, even when many names had to be registered first.
void tst_LiveEvents::subscribedMeansRegistered()
{
    const QDate day(2031, 7, 1);
    QStringList names;
    for (int i = 0; i < 1999; ++i)
        names << live::rowEvent(QStringLiteral("HOTEL_RESOURCES"), 100000 + i);
    names << live::bookingEvent(9, day);
    auto watcher = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    QSignalSpy spy(watcher.get(), &ovnet::WireClient::notified);
    watcher->subscribe(names);
    m_writer->execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND) "
                       "VALUES (910, 'А', 9, '%1', '%2')")
            .arg(at(day, 10), at(day, 11)),
        {});
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.first().at(0).toStringList(), QStringList{live::bookingEvent(9, day)});
}

QTEST_MAIN(tst_LiveEvents)
#include "tst_liveevents.moc"
