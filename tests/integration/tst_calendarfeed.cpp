// The read-only calendar feed of a real server, fetched with curl over HTTPS and read with Python's
// icalendar: a feed's occurrences are the database's bookings, with names only when chosen; a cached
// copy is confirmed with 304; every token that does not open a feed (wrong, revoked, guessed, of a
// blocked user) gets the same 404 in the same time; other paths and methods are refused; one address's
// flood gets 429 while others are served; connections are bounded in number and time.

#include "IcsReadBack.h"
#include "net/WireProtocol.h"
#include "scheduling/TfCalendarFeeds.h"
#include "TestServer.h"
#include "TestSession.h"

#include <algorithm>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QtTest>

using namespace ovnet;

namespace
{
// Must match the TIMEZONE written to HOTEL_SETTINGS in initTestCase. expected() converts stored
// local times to UTC with it.
const QString kZone = QStringLiteral("Europe/Berlin");
constexpr int kResource = 7;        // «Переговорная №2», group 3
constexpr int kBrokenSeries = 9002; // its rule cannot be read: its bookings stand on their own
// Passed as ics_max_connections. connectionsBounded opens exactly this many idle sockets to fill
// the limit.
constexpr int kMaxConnections = 6;
// Passed as ics_timeout_ms. connectionsBounded measures its closing times against this value.
constexpr int kTimeoutMs = 2000;

// When curl gets no answer its output is empty. The status line is then empty too, so status ends
// up 0, which connectionsBounded expects while the feed is full.
struct Fetched {
    int status = 0;
    QMap<QByteArray, QByteArray> fields; // names in lower case
    QByteArray body;
};

// A loopback address not used before, so that only the tests of the rate limit meet it.
QString freshAddress()
{
    static int used = 0;
    ++used;
    return QStringLiteral("127.10.%1.%2").arg(used / 200).arg(used % 200 + 1);
}

// One request with curl from a loopback address; the head comes with the body.
Fetched fetch(const QString &url, const QStringList &extra = {}, const QString &from = freshAddress())
{
    QProcess p;
    // -k accepts the test server's certificate and -i puts the head before the body. --path-as-is
    // sends "..", "//" and encoded segments exactly as written, which the otherRequestsRefused
    // rows need.
    p.start(QStringLiteral("curl"),
            QStringList{"-sk", "--path-as-is", "--max-time", "20", "--interface", from, "-i"} + extra +
                QStringList{url});
    p.waitForFinished(30000);
    const QByteArray out = p.readAllStandardOutput();
    Fetched f;
    // The head ends at the first blank line. For example, "HTTP/1.1 404 Not Found" gives 404 as
    // the second word of the first line. trimmed() removes the trailing carriage return from each
    // field.
    const qsizetype end = out.indexOf("\r\n\r\n");
    QList<QByteArray> lines = out.left(end).split('\n');
    f.status = lines.value(0).split(' ').value(1).toInt();
    for (const QByteArray &l : lines.mid(1)) {
        const qsizetype colon = l.indexOf(':');
        f.fields.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
    }
    // With no blank line the body stays empty. Otherwise it starts after the four separator bytes.
    f.body = end < 0 ? QByteArray() : out.mid(end + 4);
    return f;
}

// Many requests on one curl from one address: each one's status and the seconds from its request
// (TLS set up) to the first byte of the answer.
QList<std::pair<int, double>> fetchMany(const QStringList &urls, const QString &from)
{
    // -w prints one line per request: the code, the time the TLS setup finished and the time of
    // the first answer byte. Their difference is the server's time to answer, without the
    // handshake.
    QStringList args{"-sk", "--path-as-is", "--interface",
                     from,  "-w",           "%{http_code} %{time_appconnect} %{time_starttransfer}\\n"};
    for (const QString &url : urls)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(120000);
    QList<std::pair<int, double>> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        // Only three-word lines count, so the empty line after the last newline is skipped.
        if (w.size() == 3)
            out.append({w[0].toInt(), w[2].toDouble() - w[1].toDouble()});
    }
    return out;
}

// For an even count this takes the upper middle. For example, {3, 1, 2, 4} sorts to 1, 2, 3, 4 and
// gives 3. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

WireParam param(const QString &name, FieldType type, const QVariant &v)
{
    return {name, type, v, 0};
}
} // namespace

// The slots share the server, its feed address and the feeds created so far. Several slots add
// feeds for desk1 or desk2, which is why deskDialog counts the list before it adds one. Each slot
// sends from its own loopback addresses so that one slot's requests do not use up another's rate.
class tst_CalendarFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void feedIsTheBookings_data();
    void feedIsTheBookings();
    void cachedCopyConfirmed();
    void listAndRevoke();
    void createRefused_data();
    void createRefused();
    void createRefusedWhileOff();
    void deadTokensLookAlike();
    void otherRequestsRefused_data();
    void otherRequestsRefused();
    void floodOfOneAddress();
    void connectionsBounded();
    void deskDialog();

private:
    // Returns the address that CalendarFeedCreate answers with. kind is "resource" or "group", and
    // id is the resource's or the group's id.
    static QString create(WireClient &c, const QString &kind, int id, bool withNames,
                          const QString &label = {});
    static QVariantList feeds(WireClient &c);
    // The end time is start plus minutes. A missing series or an invalid seriesStart is stored as
    // NULL.
    void book(int id, int resource, const QDateTime &start, int minutes, const QString &name,
              const QString &phone, const QVariant &series = {}, const QDateTime &seriesStart = {});
    QStringList expected(const QString &kind, int id, bool withNames);
    // m_base has no trailing slash, so path must start with "/".
    QString url(const QString &path) const { return m_base + path; }

    TestServer m_server;
    std::unique_ptr<WireClient> m_admin;
    std::unique_ptr<WireClient> m_desk;
    // The date is taken in the hotel's zone, so "today" is the same day the server counts from.
    QDate m_today;     // the hotel's
    QString m_base;    // https://127.0.0.1:<port>
    QString m_feedUrl; // desk1's feed of the resource, with names
};

QString tst_CalendarFeed::create(WireClient &c, const QString &kind, int id, bool withNames,
                                 const QString &label)
{
    return c
        .callFunction(kQueryService, kServiceVersion, QStringLiteral("CalendarFeedCreate"),
                      {kind, id, withNames, label})
        .toString();
}

QVariantList tst_CalendarFeed::feeds(WireClient &c)
{
    return c.callFunction(kQueryService, kServiceVersion, QStringLiteral("CalendarFeedList"), {}).toList();
}

void tst_CalendarFeed::book(int id, int resource, const QDateTime &start, int minutes, const QString &name,
                            const QString &phone, const QVariant &series, const QDateTime &seriesStart)
{
    m_admin->execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCEITEMS (ID, NAME, IDRESOURCE, DATESTART, DATEEND, "
                       "PHONE, IDSERIES, SERIESSTART) VALUES (:ID, :NAME, :RES, :S, :E, :PHONE, "
                       ":SERIES, :SS)"),
        {param(QStringLiteral("ID"), FieldType::Integer, id),
         param(QStringLiteral("NAME"), FieldType::Text, name),
         param(QStringLiteral("RES"), FieldType::Integer, resource),
         param(QStringLiteral("S"), FieldType::Timestamp, start),
         param(QStringLiteral("E"), FieldType::Timestamp, start.addSecs(60 * minutes)),
         param(QStringLiteral("PHONE"), FieldType::Text, phone),
         param(QStringLiteral("SERIES"), FieldType::Integer, series),
         param(QStringLiteral("SS"), FieldType::Timestamp,
               seriesStart.isValid() ? QVariant(seriesStart) : QVariant())});
}

// A weekly series of 30 on resource 7 from ten weeks ago (its first rows lie before the feed's month
// back, yet belong to it): two dates skipped, one moved to resource 6, one to later in the day. Single
// bookings before, in and after the period.
void tst_CalendarFeed::initTestCase()
{
    m_server.setSetting(QStringLiteral("ics_listen"), QStringLiteral("127.0.0.1"));
    // Port 0 lets the server choose the port. It is read back from the first feed's address at the
    // end of initTestCase.
    m_server.setSetting(QStringLiteral("ics_port"), 0);
    m_server.setSetting(QStringLiteral("ics_max_connections"), kMaxConnections);
    m_server.setSetting(QStringLiteral("ics_timeout_ms"), kTimeoutMs);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    m_admin = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    m_desk = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    // Set before any bookings, so the feed and expected() read the stored times in the same zone.
    m_admin->execute(QStringLiteral("UPDATE HOTEL_SETTINGS SET TIMEZONE = 'Europe/Berlin'"), {});
    m_today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(kZone.toLatin1())).date();

    // The series starts 70 days ago at 07:00, so its 30 weekly dates run up to 133 days ahead.
    const QDateTime first(m_today.addDays(-70), QTime(7, 0));
    m_admin->execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCESERIES (ID, IDRESOURCE, DATESTART, DATEEND, RRULE, "
                       "NAME, PHONE) VALUES (9001, 7, :S, :E, 'FREQ=WEEKLY;COUNT=30', "
                       "'Совет; директоров, план', '+7 900 9001')"),
        {param(QStringLiteral("S"), FieldType::Timestamp, first),
         param(QStringLiteral("E"), FieldType::Timestamp, first.addSecs(90 * 60))});
    // This writes 28 of the 30 dates, ids 90000 + i. Dates 3 and 15 get no row. Date 12 moves to
    // resource 6 and date 13 stays on 7; both start four hours later and last 60 minutes. Every
    // row keeps its date in the rule as SERIESSTART.
    for (int i = 0; i < 30; ++i) {
        const QDateTime at = first.addDays(7 * i);
        if (i == 3 || i == 15)
            continue;
        const bool moved = i == 12 || i == 13;
        book(90000 + i, i == 12 ? 6 : 7, moved ? at.addSecs(4 * 3600) : at, moved ? 60 : 90,
             QStringLiteral("Совет; директоров, план"), QStringLiteral("+7 900 9001"), 9001, at);
    }
    // The RRULE text here is not a rule, so the booking below must appear as a single booking.
    m_admin->execute(
        QStringLiteral("INSERT INTO HOTEL_RESOURCESERIES (ID, IDRESOURCE, DATESTART, DATEEND, RRULE) "
                       "VALUES (%1, 7, :S, :E, 'каждый вторник')")
            .arg(kBrokenSeries),
        {param(QStringLiteral("S"), FieldType::Timestamp, QDateTime(m_today.addDays(10), QTime(7, 0))),
         param(QStringLiteral("E"), FieldType::Timestamp, QDateTime(m_today.addDays(10), QTime(8, 0)))});
    book(92001, 7, QDateTime(m_today.addDays(10), QTime(7, 0)), 60, QStringLiteral("По вторникам"), {},
         kBrokenSeries, QDateTime(m_today.addDays(10), QTime(7, 0)));
    const QString phone = QStringLiteral("+7 900 555");
    // Single bookings at +3 and -20 days fall inside the feed's period. The ones at -40 and +400
    // days fall outside it and must be left out.
    book(91001, 7, QDateTime(m_today.addDays(3), QTime(18, 30)), 60, QStringLiteral("Иванов И.И."), phone);
    book(91002, 7, QDateTime(m_today.addDays(-20), QTime(18, 30)), 60, QStringLiteral("Прошлый гость"), {});
    book(91003, 7, QDateTime(m_today.addDays(-40), QTime(18, 30)), 60, QStringLiteral("Давний гость"), phone);
    book(91004, 7, QDateTime(m_today.addDays(400), QTime(18, 30)), 60, QStringLiteral("Дальний гость"),
         phone);
    // desk1's feed of resource 7 with names. The later slots fetch it as the live address.
    m_feedUrl = create(*m_desk, QStringLiteral("resource"), kResource, true, QStringLiteral("Переговорная"));
    const QUrl feed(m_feedUrl);
    QCOMPARE(feed.scheme(), QStringLiteral("https"));
    QCOMPARE(feed.host(), QStringLiteral("127.0.0.1"));
    m_base = QStringLiteral("https://127.0.0.1:%1").arg(feed.port());
}

// The database's bookings the feed must show, each as the reader's line: the feed's resources'
// rows in the period and every row of a series with one there.
QStringList tst_CalendarFeed::expected(const QString &kind, int id, bool withNames)
{
    // Chooses either one resource or every resource of a group. %1 becomes the alias i or j, so
    // the same filter serves both the outer query and the subquery.
    const QString target =
        kind == QLatin1String("resource")
            ? QStringLiteral("%1.IDRESOURCE = :T")
            : QStringLiteral("%1.IDRESOURCE IN (SELECT ID FROM HOTEL_RESOURCES WHERE IDRESOURCEGROUP = :T)");
    // A row counts if it overlaps the period from 31 days ago to 366 days ahead. It also counts if
    // it is any row of the feed's resources whose series has at least one row in that period,
    // which is how the series' early dates get in.
    const QString sql =
        QStringLiteral("SELECT i.ID, i.IDSERIES, r.NAME, i.DATESTART, i.DATEEND, i.NAME, i.PHONE FROM "
                       "HOTEL_RESOURCEITEMS i JOIN HOTEL_RESOURCES r ON r.ID = i.IDRESOURCE WHERE %1 AND "
                       "((i.DATEEND >= :F AND i.DATESTART < :TO) OR i.IDSERIES IN (SELECT j.IDSERIES FROM "
                       "HOTEL_RESOURCEITEMS j WHERE %2 AND j.DATEEND >= :F AND j.DATESTART < :TO))")
            .arg(target.arg(QLatin1Char('i')), target.arg(QLatin1Char('j')));
    const WireDataset rows = m_admin->open(
        sql,
        {param(QStringLiteral("T"), FieldType::Integer, id),
         param(QStringLiteral("F"), FieldType::Timestamp, QDateTime(m_today.addDays(-31), QTime(0, 0))),
         param(QStringLiteral("TO"), FieldType::Timestamp, QDateTime(m_today.addDays(366), QTime(0, 0)))});
    QStringList out;
    for (const QVariantList &r : rows.rows) {
        // Rows with no series or of the unreadable series become one event each. All rows of a
        // readable series share one UID, "orvanta-series-" followed by the series id.
        const bool single = r.value(1).isNull() || r.value(1).toInt() == kBrokenSeries;
        const QString uid = single ? QStringLiteral("orvanta-booking-%1").arg(r.value(0).toLongLong())
                                   : QStringLiteral("orvanta-series-%1").arg(r.value(1).toLongLong());
        const QString name = r.value(5).toString().trimmed();
        // The summary is "resource: guest" only when names are chosen and the trimmed name is not
        // empty. The phone is given only with names.
        const QString summary = withNames && !name.isEmpty()
                                    ? r.value(2).toString() + QStringLiteral(": ") + name
                                    : r.value(2).toString();
        out << IcsLine(IcsUtc(r.value(3).toDateTime(), kZone), IcsUtc(r.value(4).toDateTime(), kZone), uid,
                       summary, withNames ? r.value(6).toString() : QString());
    }
    // Sorted, like the feed's lines in feedIsTheBookings, so only the content is compared, not the
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

void tst_CalendarFeed::feedIsTheBookings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("withNames");
    QTest::addColumn<QString>("calendarName");
    // An empty calendarName means the feed takes the resource's own name, as the check of calname
    // shows.
    QTest::newRow("a resource with names") << QStringLiteral("resource") << kResource << true << QString();
    QTest::newRow("a resource without names")
        << QStringLiteral("resource") << kResource << false << QString();
    QTest::newRow("a group with names") << QStringLiteral("group") << 3 << true << QStringLiteral("Залы");
}

void tst_CalendarFeed::feedIsTheBookings()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(bool, withNames);
    QFETCH(QString, calendarName);
    // Each row creates a new desk1 feed, so the feed matches that row's kind, target and choice of
    // names.
    const QString address = create(*m_desk, kind, id, withNames, calendarName);
    const Fetched f = fetch(address);
    QCOMPARE(f.status, 200);
    QCOMPARE(f.fields.value("content-type"), QByteArray("text/calendar; charset=utf-8"));
    QCOMPARE(f.fields.value("cache-control"), QByteArray("private, max-age=60"));
    const QJsonObject read = IcsReadBack(f.body);
    QStringList lines = IcsOccurrenceLines(read);
    std::sort(lines.begin(), lines.end());
    const QStringList want = expected(kind, id, withNames);
    // Guards against comparing two short or empty lists.
    QVERIFY(want.size() > 30);
    QCOMPARE(lines, want);
    QCOMPARE(read.value(QStringLiteral("calname")).toString(),
             calendarName.isEmpty() ? QStringLiteral("Переговорная №2") : calendarName);
    // A folded line goes on after CRLF and a space. Removing those joins the folded lines so that
    // a guest's name split across them is still found.
    const QString text = QString::fromUtf8(QByteArray(f.body).replace("\r\n ", ""));
    // Guest words and phones must appear exactly when names were chosen.
    for (const char *guest : {"Совет", "Иванов", "+7 900"})
        QCOMPARE(text.contains(QString::fromUtf8(guest)), withNames);
}

// A client that has the current document is told so without it; HEAD gives the head alone.
void tst_CalendarFeed::cachedCopyConfirmed()
{
    const Fetched whole = fetch(m_feedUrl);
    QCOMPARE(whole.status, 200);
    const QByteArray tag = whole.fields.value("etag");
    // The ETag is quoted and longer than 10 characters.
    QVERIFY(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 10);
    QCOMPARE(fetch(m_feedUrl).fields.value("etag"), tag); // the same data, the same document
    const Fetched again = fetch(
        m_feedUrl, {QStringLiteral("-H"), QStringLiteral("If-None-Match: %1").arg(QString::fromLatin1(tag))});
    QCOMPARE(again.status, 304);
    QVERIFY(again.body.isEmpty());
    QCOMPARE(again.fields.value("etag"), tag);
    // A tag that does not match gets the full document, the same as the first answer.
    const Fetched stale = fetch(m_feedUrl, {QStringLiteral("-H"), QStringLiteral("If-None-Match: \"0123\"")});
    QCOMPARE(stale.status, 200);
    QCOMPARE(stale.body, whole.body);
    const Fetched head = fetch(m_feedUrl, {QStringLiteral("-I")});
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    // HEAD reports the Content-Length of the full GET body while sending no body.
    QCOMPARE(head.fields.value("content-length").toInt(), whole.body.size());
    // A changed booking changes the document.
    m_admin->execute(
        QStringLiteral("UPDATE HOTEL_RESOURCEITEMS SET NAME = 'Иванов И.И. (VIP)' WHERE ID = 91001"), {});
    // The old ETag no longer matches after the edit, so the full document comes back.
    QVERIFY(fetch(m_feedUrl,
                  {QStringLiteral("-H"), QStringLiteral("If-None-Match: %1").arg(QString::fromLatin1(tag))})
                .status == 200);
}

// A user sees his own feeds without their tokens and revokes only those; a revoked address is gone.
void tst_CalendarFeed::listAndRevoke()
{
    auto desk2 = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    // desk2's first feed, so its list must hold exactly this one entry.
    const QString own = create(*desk2, QStringLiteral("group"), 1, false, QStringLiteral("СПА"));
    QCOMPARE(fetch(own).status, 200);
    const QVariantList listed = feeds(*desk2);
    QCOMPARE(listed.size(), 1);
    const QVariantMap f = listed.first().toMap();
    QCOMPARE(f.value(QStringLiteral("kind")).toString(), QStringLiteral("group"));
    QCOMPARE(f.value(QStringLiteral("targetId")).toInt(), 1);
    QCOMPARE(f.value(QStringLiteral("targetName")).toString(), QStringLiteral("SPA: специалисты"));
    QCOMPARE(f.value(QStringLiteral("withNames")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("label")).toString(), QStringLiteral("СПА"));
    QVERIFY(f.value(QStringLiteral("created")).toDateTime().isValid());
    // The token is the last path segment without its 4-character ".ics".
    const QString token = QUrl(own).path().section(u'/', -1).chopped(4);
    QVERIFY(token.size() >= 43);
    // Neither user's list may contain the token in any field, so a listed feed cannot be turned
    // back into its address.
    for (const QVariant &v : feeds(*m_desk) + listed)
        for (const QVariant &field : v.toMap())
            QVERIFY(!field.toString().contains(token));
    // Not desk1's to revoke; desk2's own revoke ends it.
    const QVariant id = f.value(QStringLiteral("id"));
    // Returns "<no error>" when the revoke went through, and the error text otherwise.
    const auto revoke = [&id](WireClient &c) {
        return TestServer::failure([&] {
            c.callFunction(kQueryService, kServiceVersion, QStringLiteral("CalendarFeedRevoke"), {id});
        });
    };
    // desk1's attempt fails and leaves the feed serving; only then does desk2 revoke it.
    QVERIFY(revoke(*m_desk) != QLatin1String("<no error>"));
    QCOMPARE(fetch(own).status, 200);
    QCOMPARE(revoke(*desk2), QStringLiteral("<no error>"));
    QCOMPARE(fetch(own).status, 404);
    QVERIFY(feeds(*desk2).isEmpty());
}

void tst_CalendarFeed::createRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::newRow("neither resource nor group") << QStringLiteral("room") << kResource;
    QTest::newRow("no such resource") << QStringLiteral("resource") << 999999;
    QTest::newRow("no such group") << QStringLiteral("group") << 999999;
}

void tst_CalendarFeed::createRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    const int before = feeds(*m_desk).size();
    // Creation must fail and add no entry to desk1's list.
    QVERIFY(TestServer::failure([&] { create(*m_desk, kind, id, true); }) != QLatin1String("<no error>"));
    QCOMPARE(feeds(*m_desk).size(), before);
}

// A server that serves no feed makes no addresses.
void tst_CalendarFeed::createRefusedWhileOff()
{
    // This second server gets no ics_listen setting. Its refusal names that setting.
    TestServer off;
    QString error;
    QVERIFY2(off.start(&error), qPrintable(error));
    auto desk = off.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const QString refused =
        TestServer::failure([&] { create(*desk, QStringLiteral("resource"), kResource, true); });
    QVERIFY2(refused.contains(QLatin1String("ics_listen")), qPrintable(refused));
    QVERIFY(feeds(*desk).isEmpty());
}

// A wrong, a revoked, a guessed token and one of a blocked user get one and the same 404, and a wrong
// one takes as long as a revoked one: the answer's time tells nothing of which tokens were ever valid.
void tst_CalendarFeed::deadTokensLookAlike()
{
    const QString revokedAddress = create(*m_desk, QStringLiteral("resource"), kResource, true);
    // The last entry in the list is taken as the feed just created.
    const qint64 revokedId = feeds(*m_desk).constLast().toMap().value(QStringLiteral("id")).toLongLong();
    m_desk->callFunction(kQueryService, kServiceVersion, QStringLiteral("CalendarFeedRevoke"), {revokedId});
    auto desk2 = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    const QString blockedAddress = create(*desk2, QStringLiteral("resource"), kResource, true);
    QCOMPARE(fetch(blockedAddress).status, 200);
    // Blocks desk2 by marking the user inactive. It is undone below.
    m_admin->execute(QStringLiteral("UPDATE HOTEL_USERS SET ISACTIVE = 0 WHERE USERLOGIN = 'desk2'"), {});
    const QString wrong = url(QStringLiteral("/calendar/%1.ics").arg(QString(43, u'A')));
    QString guessed = m_feedUrl;
    // The character 5 from the end is the token's last one, just before ".ics". It becomes 'x', or
    // 'y' if it already was 'x', so the address always differs from the live one.
    guessed[guessed.size() - 5] = guessed.at(guessed.size() - 5) == u'x' ? u'y' : u'x';

    const Fetched reference = fetch(wrong);
    QCOMPARE(reference.status, 404);
    for (const QString &address : {revokedAddress, blockedAddress, guessed}) {
        const Fetched f = fetch(address);
        QCOMPARE(f.status, 404);
        // The whole head and body must match the unknown token's answer, so no field tells the
        // cases apart.
        QCOMPARE(f.fields, reference.fields);
        QCOMPARE(f.body, reference.body);
    }
    m_admin->execute(QStringLiteral("UPDATE HOTEL_USERS SET ISACTIVE = 1 WHERE USERLOGIN = 'desk2'"), {});
    QCOMPARE(fetch(blockedAddress).status, 200); // the block, not the token, had stopped it

    // Wrong and revoked in turn, from 15 addresses (within each one's rate): their middle times agree.
    QList<double> wrongTimes, revokedTimes;
    for (int a = 0; a < 15; ++a) {
        QStringList urls;
        for (int i = 0; i < 10; ++i)
            urls << wrong << revokedAddress;
        const auto timed = fetchMany(urls, QStringLiteral("127.0.1.%1").arg(10 + a));
        QCOMPARE(timed.size(), urls.size());
        for (int i = 0; i < timed.size(); ++i) {
            QCOMPARE(timed[i].first, 404);
            (i % 2 ? revokedTimes : wrongTimes) << timed[i].second;
        }
    }
    const double w = median(wrongTimes), r = median(revokedTimes);
    qInfo("median time to answer: wrong token %.2f ms, revoked token %.2f ms", w * 1000, r * 1000);
    // The medians may differ by half of the larger one, or by 2 ms if that is more. For example, 4
    // ms and 6 ms differ by 2 ms, within the allowed 3 ms.
    QVERIFY2(qAbs(w - r) <= qMax(0.5 * qMax(w, r), 0.002),
             qPrintable(QStringLiteral("%1 s / %2 s").arg(w).arg(r)));
}

void tst_CalendarFeed::otherRequestsRefused_data()
{
    QTest::addColumn<QStringList>("curl");
    QTest::addColumn<QString>("path"); // %1: a live token
    QTest::addColumn<int>("status");
    // An empty list adds no options, so curl sends a plain GET.
    const QStringList get;
    QTest::newRow("root") << get << QStringLiteral("/") << 404;
    QTest::newRow("the folder") << get << QStringLiteral("/calendar/") << 404;
    QTest::newRow("no token") << get << QStringLiteral("/calendar/.ics") << 404;
    QTest::newRow("no suffix") << get << QStringLiteral("/calendar/%1") << 404;
    QTest::newRow("another suffix") << get << QStringLiteral("/calendar/%1.ICS") << 404;
    QTest::newRow("trailing slash") << get << QStringLiteral("/calendar/%1.ics/") << 404;
    QTest::newRow("capital folder") << get << QStringLiteral("/Calendar/%1.ics") << 404;
    QTest::newRow("double slash") << get << QStringLiteral("//calendar/%1.ics") << 404;
    QTest::newRow("dot segments") << get << QStringLiteral("/calendar/../calendar/%1.ics") << 404;
    QTest::newRow("dot segments before") << get << QStringLiteral("/x/../calendar/%1.ics") << 404;
    QTest::newRow("encoded slash") << get << QStringLiteral("/calendar/..%2F%1.ics") << 404;
    QTest::newRow("encoded token") << get << QStringLiteral("/calendar/%25%1.ics") << 404;
    QTest::newRow("a file") << get << QStringLiteral("/calendar/../../../../etc/passwd") << 404;
    // The query string is ignored, so the live token is still served.
    QTest::newRow("query kept out") << get << QStringLiteral("/calendar/%1.ics?refresh=1") << 200;
    QTest::newRow("POST") << QStringList{"-X", "POST", "-d", "x"} << QStringLiteral("/calendar/%1.ics")
                          << 405;
    QTest::newRow("PUT") << QStringList{"-X", "PUT"} << QStringLiteral("/calendar/%1.ics") << 405;
    QTest::newRow("DELETE") << QStringList{"-X", "DELETE"} << QStringLiteral("/calendar/%1.ics") << 405;
    QTest::newRow("OPTIONS") << QStringList{"-X", "OPTIONS"} << QStringLiteral("/") << 405;
    // A 9000-character header field makes the head too large to accept.
    QTest::newRow("head too large") << QStringList{"-H", "X-Pad: " + QString(9000, u'p')}
                                    << QStringLiteral("/calendar/%1.ics") << 431;
}

// Only GET and HEAD of a feed's own address: nothing else reaches a calendar or a file.
void tst_CalendarFeed::otherRequestsRefused()
{
    QFETCH(QStringList, curl);
    QFETCH(QString, path);
    QFETCH(int, status);
    const QString token = QUrl(m_feedUrl).path().section(u'/', -1).chopped(4);
    const Fetched f = fetch(url(path.contains(QLatin1String("%1")) ? path.arg(token) : path), curl,
                            QStringLiteral("127.0.2.1"));
    QCOMPARE(f.status, status);
    if (status == 404)
        QCOMPARE(f.body, fetch(url(QStringLiteral("/calendar/x.ics"))).body);
    if (status == 405)
        QCOMPARE(f.fields.value("allow"), QByteArray("GET, HEAD"));
}

// A thousand requests from one address: most get 429 and are told when to come back, while another
// address is served meanwhile; after the wait the flooding address is served again.
void tst_CalendarFeed::floodOfOneAddress()
{
    const QString flooding = QStringLiteral("127.0.3.1");
    QProcess flood;
    // One curl sends 1000 requests and prints each one's status and Retry-After value.
    QStringList args{"-sk", "--interface", flooding, "-w", "%{http_code} %header{retry-after}\\n"};
    for (int i = 0; i < 1000; ++i)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << m_feedUrl;
    flood.start(QStringLiteral("curl"), args);
    QVERIFY(flood.waitForStarted());
    // Waits half a second so the flood is running before another address asks.
    QTest::qWait(500);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fetch(m_feedUrl, {}, QStringLiteral("127.0.3.2")).status, 200);
    qInfo("another address served in %lld ms during the flood", clock.elapsed());
    QVERIFY(flood.waitForFinished(60000));
    QMap<int, int> statuses;
    int longestWait = 0;
    for (const QByteArray &line : flood.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // Skips the empty line after the last newline.
        if (words.value(0).isEmpty())
            continue;
        ++statuses[words[0].toInt()];
        if (words[0] == "429") {
            QVERIFY2(words.value(1).toInt() >= 1, line.constData()); // Retry-After
            longestWait = qMax(longestWait, words.value(1).toInt());
        }
    }
    qInfo() << "statuses of the flood:" << statuses;
    // Each request got either 200 or 429. More than 500 were limited and at least 20 were served.
    QCOMPARE(statuses.value(200) + statuses.value(429), 1000);
    QVERIFY(statuses.value(429) > 500 && statuses.value(200) >= 20);
    // Every 429 said to come back after 1 second, so 1.2 seconds later the flooding address must
    // be served again.
    QCOMPARE(longestWait, 1);
    QTest::qWait(1200);
    QCOMPARE(fetch(m_feedUrl, {}, flooding).status, 200);
}

// Connections that never send a request hold the feed's places only until the time-out; while they
// do, a further connection is closed at once, and the desks' own port is not affected.
void tst_CalendarFeed::connectionsBounded()
{
    const quint16 port = quint16(QUrl(m_feedUrl).port());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // These sockets connect but never send a request, filling every place the feed allows.
    for (int i = 0; i < kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(idle.back()->waitForConnected(2000));
    }
    // Gives the server time to accept the idle connections.
    QTest::qWait(300);
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(extra.waitForConnected(2000));
    QElapsedTimer clock;
    clock.start();
    // The extra connection may be accepted, but it must close within half the timeout. Closing by
    // the idle timeout would take the full 2 seconds.
    QVERIFY(extra.state() == QAbstractSocket::UnconnectedState || extra.waitForDisconnected(1000));
    QVERIFY(clock.elapsed() < kTimeoutMs / 2);
    // While the places are full, curl gets no answer at all, which fetch reports as status 0.
    QCOMPARE(fetch(m_feedUrl, {}, QStringLiteral("127.0.4.1")).status, 0);
    // The desks' wire connection still answers while the feed's places are full.
    QVERIFY(!m_desk->callFunction(kQueryService, kServiceVersion, QStringLiteral("CalendarFeedList"), {})
                 .toList()
                 .isEmpty());
    for (auto &s : idle)
        QVERIFY(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(kTimeoutMs + 2000));
    // Once the idle connections are gone the same address is served again.
    QCOMPARE(fetch(m_feedUrl, {}, QStringLiteral("127.0.4.1")).status, 200);
}

// The desk's subscription dialog: an address made, copied, fetched and listed; revoked, it is gone.
void tst_CalendarFeed::deskDialog()
{
    auto desk = LoggedInDesk(m_server, QStringLiteral("desk2"));
    // The dialog is opened for group 3 with resources 6 and 7, with resource 7 chosen.
    TfCalendarFeeds dialog(*desk->settings().Client(), desk->dialogs, 3, QStringLiteral("Залы"),
                           {{6, QStringLiteral("Зал")}, {kResource, QStringLiteral("Переговорная")}},
                           kResource);
    const int before = dialog.List->topLevelItemCount(); // the cases above made some
    dialog.edLabel->setText(QStringLiteral("Телефон администратора"));
    // Create returns true when the address was made and puts it into edAddress.
    QVERIFY(dialog.Create());
    const QString address = dialog.edAddress->text();
    QVERIFY2(address.startsWith(m_base + QStringLiteral("/calendar/")), qPrintable(address));
    dialog.btCopy->click();
    QCOMPARE(QApplication::clipboard()->text(), address);
    QCOMPARE(fetch(address).status, 200);
    QCOMPARE(dialog.List->topLevelItemCount(), before + 1);
    QTreeWidgetItem *mine = nullptr;
    // Finds the new feed by the label in column 2. If several match, the last one is kept.
    for (int i = 0; i < dialog.List->topLevelItemCount(); ++i)
        if (dialog.List->topLevelItem(i)->text(2) == QStringLiteral("Телефон администратора"))
            mine = dialog.List->topLevelItem(i);
    QVERIFY(mine);
    dialog.List->setCurrentItem(mine);
    // Revoke acts on the current item, which is why it is selected first.
    QVERIFY(dialog.Revoke());
    QCOMPARE(dialog.List->topLevelItemCount(), before);
    QCOMPARE(fetch(address).status, 404);
    // The dialog must have shown no messages during all of this.
    QVERIFY2(desk->dialogs.messages.isEmpty(), qPrintable(desk->dialogs.messages.join(u';')));
}

QTEST_MAIN(tst_CalendarFeed) // the desk's dialog needs widgets
#include "tst_calendarfeed.moc"
