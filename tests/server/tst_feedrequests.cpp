// What the calendar feed reads of a request before any database work: the head, bounded in size and
// strict in form, and the rate of the client's address, counted in a table of bounded size.

#include "FeedRateLimit.h"
#include "HttpRequestHead.h"

#include <QtTest>

using namespace std::chrono_literals;

class TstFeedRequests : public QObject
{
    Q_OBJECT

private slots:
    void heads_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("target");
        const auto row = [](const char *name, const QByteArray &bytes, HttpRequestHead::State s,
                            const QByteArray &target = {}) {
            QTest::newRow(name) << bytes << int(s) << target;
        };
        using S = HttpRequestHead::State;
        row("whole", "GET /calendar/a.ics HTTP/1.1\r\nHost: x\r\nIf-None-Match: \"t\"\r\n\r\n", S::Ready,
            "/calendar/a.ics");
        row("lines ended by LF alone", "HEAD /x HTTP/1.0\nHost: x\n\n", S::Ready, "/x");
        row("not yet ended", "GET /calendar/a.ics HTTP/1.1\r\nHost: x\r\n", S::NeedMore);
        row("no version", "GET /x\r\n\r\n", S::Malformed);
        row("another protocol", "GET /x SPDY/3\r\n\r\n", S::Malformed);
        row("a space in the target", "GET /a b HTTP/1.1\r\n\r\n", S::Malformed);
        row("a field without a colon", "GET /x HTTP/1.1\r\nHost x\r\n\r\n", S::Malformed);
        row("a field name with a space", "GET /x HTTP/1.1\r\nHo st: x\r\n\r\n", S::Malformed);
        row("a control character", "GET /x\x01 HTTP/1.1\r\n\r\n", S::Malformed);
        row("too long, unended", "GET /" + QByteArray(HttpRequestHead::kMaxBytes, 'a'), S::TooLarge);
        row("too long, ended",
            "GET /x HTTP/1.1\r\nX: " + QByteArray(HttpRequestHead::kMaxBytes, 'a') + "\r\n\r\n", S::TooLarge);
        row("too many fields", "GET /x HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(100) + "\r\n",
            S::TooLarge);
    }

    void heads()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, state);
        QFETCH(QByteArray, target);
        HttpRequestHead head;
        QCOMPARE(int(head.parse(received)), state);
        if (state == int(HttpRequestHead::State::Ready)) {
            QCOMPARE(head.target(), target);
            QCOMPARE(head.field("host"), QByteArray("x"));
        }
    }

    // A burst, then one request per refill; the wait said is the time until the next one fits.
    void rate()
    {
        FeedRateLimit limit(10, 20, 100);
        const auto t0 = FeedRateLimit::Clock::time_point{};
        for (int i = 0; i < 20; ++i)
            QCOMPARE(limit.take(QStringLiteral("10.0.0.1"), t0), 0);
        QCOMPARE(limit.take(QStringLiteral("10.0.0.1"), t0), 1);
        QCOMPARE(limit.take(QStringLiteral("10.0.0.2"), t0), 0); // another address has its own
        QCOMPARE(limit.take(QStringLiteral("10.0.0.1"), t0 + 100ms), 0);
        QCOMPARE(limit.take(QStringLiteral("10.0.0.1"), t0 + 150ms), 1);
        QCOMPARE(FeedRateLimit(0.1, 1, 10).take(QStringLiteral("a"), t0), 0);
        FeedRateLimit slow(0.1, 1, 10);
        slow.take(QStringLiteral("a"), t0);
        QCOMPARE(slow.take(QStringLiteral("a"), t0 + 1s), 9);
    }

    // Past the bound, idle addresses go first, then the longest quiet: a flooding address, seen more
    // often than the table turns over, stays counted (a new bucket would let a burst through again).
    void tableBounded()
    {
        FeedRateLimit limit(10, 20, 50);
        auto t = FeedRateLimit::Clock::time_point{};
        const QString flooding = QStringLiteral("10.6.6.6");
        for (int i = 0; i < 10000; ++i) {
            t += 10ms;
            for (int j = 0; j < 20; ++j) // every address spends its burst: none is forgotten for being idle
                limit.take(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250), t);
            for (int j = 0; i % 5 == 0 && j < 5; ++j)
                limit.take(flooding, t);
            QVERIFY(limit.size() <= 50);
        }
        QVERIFY(limit.take(flooding, t) > 0);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("key");
        QTest::newRow("IPv4") << QStringLiteral("192.0.2.7") << QStringLiteral("192.0.2.7");
        QTest::newRow("IPv4 mapped") << QStringLiteral("::ffff:192.0.2.7") << QStringLiteral("192.0.2.7");
        QTest::newRow("IPv6 by its /64")
            << QStringLiteral("2001:db8:1:2:aaaa:bbbb:cccc:dddd") << QStringLiteral("2001:db8:1:2::/64");
    }

    void addresses()
    {
        QFETCH(QString, peer);
        QFETCH(QString, key);
        QCOMPARE(FeedRateLimit::keyOf(peer), key);
    }
};

QTEST_GUILESS_MAIN(TstFeedRequests)
#include "tst_feedrequests.moc"
