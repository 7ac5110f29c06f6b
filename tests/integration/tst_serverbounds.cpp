// One connection cannot take the server's memory or descriptors, nor wipe the login throttle: each
// case runs against a real server, reads the server's peak resident memory (VmHWM, reset before the
// case) against a bound, and ends with a fresh client served as usual.

#include "net/LiveEventNames.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "TestServer.h"

#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslSocket>
#include <QtEndian>
#include <QtTest>

using namespace ovnet;

namespace
{
// 400 rows of about 7 KB of hex digits: a reply zlib cannot shrink much.
const char *const kFixture = R"(
CREATE TABLE T_BIG (ID INTEGER NOT NULL PRIMARY KEY, PAYLOAD VARCHAR(8000));
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE J INTEGER;
DECLARE P VARCHAR(8000);
BEGIN
  WHILE (I < 400) DO BEGIN
    P = '';
    J = 0;
    WHILE (J < 220) DO BEGIN
      P = P || UUID_TO_CHAR(GEN_UUID());
      J = J + 1;
    END
    INSERT INTO T_BIG (ID, PAYLOAD) VALUES (:I, :P);
    I = I + 1;
  END
END^
SET TERM ; ^
)";

// An "open" request as a raw frame, with the identity and token a client adds.
QByteArray openFrame(const QString &token, const QString &sql)
{
    QCborMap body;
    body.insert(key::service, kQueryService);
    body.insert(key::op, op::open);
    body.insert(key::sql, sql);
    body.insert(key::token, token);
    body.insert(key::user, kClientUser);
    body.insert(key::pass, kDefaultIdentityPassword);
    return WireFrame::pack(body.toCborValue().toCbor());
}

// Lets the socket send what it holds for ms milliseconds while nothing is read from it.
void sendWithoutReading(QTcpSocket &s, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        s.waitForBytesWritten(100);
        QTest::qWait(100);
    }
}

QCborMap call(const QString &function, const QCborArray &args)
{
    QCborMap m;
    m.insert(key::service, kQueryService);
    m.insert(key::op, op::call);
    m.insert(key::function, function);
    m.insert(key::args, args);
    return m;
}
} // namespace

class tst_ServerBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unreadRepliesStopReading();
    void wideResultRefused();
    void streamedResult();
    void parallelLargeFrames();
    void loweredDescriptorLimit();
    void throttleFloodKeepsTheTarget();
    void subscriptionFlood();
    void limitsReloadedOnHangup();

private:
    qint64 peakKb() const;  // VmHWM of the server
    void resetPeak() const; // VmHWM back to what it holds now
    bool servedAsUsual();
    QString login(QTcpSocket &s, const QString &name, const QString &password);

    TestServer m_server;
};

void tst_ServerBounds::initTestCase()
{
    m_server.setFixture(QString::fromUtf8(kFixture));
    m_server.setSetting(QStringLiteral("max_output_kb"), 1024);
    m_server.setSetting(QStringLiteral("max_reply_bytes"), 16 * 1024 * 1024);
    m_server.setSetting(QStringLiteral("login_throttle_entries"), 100);
    m_server.setSetting(QStringLiteral("login_free_failures"), 3);
    m_server.setSetting(QStringLiteral("max_memory_mb"), 64);
    m_server.setSetting(QStringLiteral("live_max_names"), 5000);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void tst_ServerBounds::cleanupTestCase()
{
    // After all of it, SIGTERM still ends the server cleanly and in time.
    QElapsedTimer clock;
    clock.start();
    m_server.stop();
    qInfo("stopped in %lld ms", clock.elapsed());
    QCOMPARE(m_server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_server.process().exitCode(), 0);
    QVERIFY(clock.elapsed() < 15000);
}

qint64 tst_ServerBounds::peakKb() const
{
    QFile f(QStringLiteral("/proc/%1/status").arg(m_server.pid()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void tst_ServerBounds::resetPeak() const
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(m_server.pid()));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

bool tst_ServerBounds::servedAsUsual()
{
    QElapsedTimer clock;
    clock.start();
    auto c = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    const bool ok =
        c->open(QStringLiteral("SELECT COUNT(*) FROM T_BIG"), {}).rows.value(0).value(0).toInt() == 400;
    qInfo("a fresh client served in %lld ms", clock.elapsed());
    return ok && clock.elapsed() < 5000;
}

QString tst_ServerBounds::login(QTcpSocket &s, const QString &name, const QString &password)
{
    return TestServer::exchange(s, call(QStringLiteral("LOGIN"), {name, password}))
        .value(key::value)
        .toString();
}

// A client sends request after request and reads nothing: once a megabyte of replies waits for it, the
// server stops reading its requests, so the kernel's buffers fill instead of the server's memory.
void tst_ServerBounds::unreadRepliesStopReading()
{
    auto s = m_server.rawSocket();
    const QString token = login(*s, QStringLiteral("desk1"), QStringLiteral("desk1"));
    QVERIFY(!token.isEmpty());
    resetPeak();
    const qint64 before = peakKb();
    const QByteArray frame = openFrame(token, QStringLiteral("SELECT PAYLOAD FROM T_BIG"));
    s->setReadBufferSize(64 * 1024); // and then it reads no more
    for (int i = 0; i < 60; ++i)     // about 90 MB of zipped replies if they were all made
        s->write(frame);
    sendWithoutReading(*s, 4000);
    const qint64 grown = peakKb() - before;
    qInfo("peak grew by %lld kB while 60 replies went unread", grown);
    QVERIFY2(grown < 40 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(servedAsUsual());
}

// 160,000 rows of 7 KB: refused once its rows pass max_reply_bytes, long before they fill the memory.
void tst_ServerBounds::wideResultRefused()
{
    auto c = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    resetPeak();
    const qint64 before = peakKb();
    const QString err =
        TestServer::failure([&] { c->open(QStringLiteral("SELECT a.PAYLOAD FROM T_BIG a, T_BIG b"), {}); });
    QVERIFY2(err.contains(QLatin1String("larger than 16 MB")), qPrintable(err));
    const qint64 grown = peakKb() - before;
    qInfo("peak grew by %lld kB for a refused 1 GB result", grown);
    QVERIFY2(grown < 8 * 1024, qPrintable(QString::number(grown))); // the parts went out as it grew
    QVERIFY(servedAsUsual());
}

// An 11 MB result goes out in parts as it is fetched: a client that does not read it for a while
// costs the server the output bound, not the result; read then, every row arrives once, and the
// library's client puts the parts together.
void tst_ServerBounds::streamedResult()
{
    // No ORDER BY: the engine would sort the 11 MB in its own memory first.
    const QString sql = QStringLiteral("SELECT a.ID, b.ID, a.PAYLOAD FROM T_BIG a, T_BIG b WHERE b.ID < 4");
    auto s = m_server.rawSocket();
    const QString token = login(*s, QStringLiteral("desk1"), QStringLiteral("desk1"));
    QVERIFY(!token.isEmpty());
    resetPeak();
    const qint64 before = peakKb();
    s->setReadBufferSize(64 * 1024);
    s->write(openFrame(token, sql));
    sendWithoutReading(*s, 2000);
    const qint64 grown = peakKb() - before;
    qInfo("peak grew by %lld kB while an 11 MB result went unread", grown);
    QVERIFY2(grown < 6 * 1024, qPrintable(QString::number(grown)));

    s->setReadBufferSize(0);
    QElapsedTimer clock;
    clock.start();
    FrameReader reader;
    int parts = 0;
    int rows = 0;
    bool more = true;
    QSet<qint64> seen;
    while (more && clock.elapsed() < 30000) {
        if (reader.state() != FrameReader::State::Ready) {
            if (s->bytesAvailable() || s->waitForReadyRead(1000))
                reader.append(s->readAll());
            continue;
        }
        const QCborMap part = QCborValue::fromCbor(*WireFrame::inflate(reader.take())).toMap();
        QVERIFY2(part.value(key::ok).toBool(), qPrintable(part.value(key::error).toString()));
        const QCborArray data =
            (parts == 0 ? part.value(key::dataset).toMap() : part).value(key::data).toArray();
        for (const QCborValue &row : data) {
            seen.insert(row.toArray().at(0).toInteger() * 4 + row.toArray().at(1).toInteger());
            ++rows;
        }
        more = part.value(key::more).toBool();
        ++parts;
    }
    QVERIFY(!more);
    QCOMPARE(rows, 1600);
    QCOMPARE(seen.size(), 1600);
    QVERIFY2(parts > 10, qPrintable(QString::number(parts)));

    auto c = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const WireDataset ds = c->open(sql, {});
    QCOMPARE(ds.rows.size(), 1600);
    QCOMPARE(ds.rows.at(1599).value(2).toString().size(), 7920);
    QVERIFY(servedAsUsual());
}

// Eight logged-in clients send a 32 MB frame each at once: a frame is read only when it fits the 64 MB
// budget beside the others, so the server holds about two at a time instead of all eight.
void tst_ServerBounds::parallelLargeFrames()
{
    std::vector<std::unique_ptr<QSslSocket>> senders;
    for (int i = 0; i < 8; ++i) {
        senders.push_back(m_server.rawSocket());
        QVERIFY(!login(*senders.back(), QStringLiteral("desk1"), QStringLiteral("desk1")).isEmpty());
    }
    resetPeak();
    const qint64 before = peakKb();
    QByteArray junk(32 * 1024 * 1024 - 4, '\0');
    for (qsizetype i = 0; i < junk.size(); i += 4096)
        junk[i] = char(i / 4096); // not a zlib stream: refused once read
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(junk.size()), frame.data());
    frame += junk;
    for (auto &s : senders)
        s->write(frame);
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    while (answered < 8 && clock.elapsed() < 60000) {
        QTest::qWait(50);
        answered = int(std::count_if(senders.cbegin(), senders.cend(), [](const auto &s) {
            return s->bytesAvailable() > 0 || s->state() != QAbstractSocket::ConnectedState;
        }));
    }
    QCOMPARE(answered, 8); // each got its refusal, one after another
    const qint64 grown = peakKb() - before;
    qInfo("peak grew by %lld kB for 8 parallel 32 MB frames in %lld ms", grown, clock.elapsed());
    QVERIFY2(grown < 160 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(servedAsUsual());
}

// The descriptor limit lowered while the server runs: far more connections than it allows are refused or
// push out the ones that never logged in, and the server neither aborts nor stops serving.
void tst_ServerBounds::loweredDescriptorLimit()
{
    QProcess prlimit;
    prlimit.start(QStringLiteral("prlimit"), {QStringLiteral("--pid"), QString::number(m_server.pid()),
                                              QStringLiteral("--nofile=256:256")});
    QVERIFY(prlimit.waitForFinished(10000));
    QCOMPARE(prlimit.exitCode(), 0);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 400; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, m_server.port());
    }
    for (auto &s : idle)
        s->waitForConnected(1000);
    QTest::qWait(500);
    QCOMPARE(m_server.process().state(), QProcess::Running);
    QVERIFY(servedAsUsual());
    idle.clear();
    QTest::qWait(200);
    QCOMPARE(m_server.process().state(), QProcess::Running);
}

// A flood of invented names from many addresses: the throttle forgets those, not the name under attack.
void tst_ServerBounds::throttleFloodKeepsTheTarget()
{
    const auto attempt = [this](const QString &from, const QString &name) {
        auto s = m_server.rawSocket(from);
        return login(*s, name, QStringLiteral("wrong"));
    };
    for (int i = 0; i < 5; ++i) // three free failures, then 250 and 500 ms
        QVERIFY(attempt(QStringLiteral("127.0.0.1"), QStringLiteral("admin")).isEmpty());
    resetPeak();
    const qint64 before = peakKb();
    for (int a = 0; a < 30; ++a) {
        auto s = m_server.rawSocket(QStringLiteral("127.0.1.%1").arg(a + 1));
        for (int n = 0; n < 10; ++n)
            QVERIFY(login(*s, QStringLiteral("invented%1_%2").arg(a).arg(n), QStringLiteral("x")).isEmpty());
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(attempt(QStringLiteral("127.0.0.1"), QStringLiteral("admin")).isEmpty());
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed()))); // 1 s: the count stayed
    qInfo("peak grew by %lld kB over 300 invented names", peakKb() - before);
    QVERIFY(servedAsUsual());
}

// Twenty connections ask for 2,000 names each: the server registers at most 5,000 distinct names here,
// refuses the subscriptions past that with a clear error, and a desk watching a real name still hears
// a change within a second.
void tst_ServerBounds::subscriptionFlood()
{
    auto watcher = m_server.client(QStringLiteral("desk2"), QStringLiteral("desk2"));
    watcher->subscribe({live::tableEvent(QStringLiteral("HOTEL_RESOURCES"))});
    QSignalSpy heard(watcher.get(), &WireClient::notified);
    resetPeak();
    const qint64 before = peakKb();
    std::vector<std::unique_ptr<WireClient>> flood;
    int refused = 0;
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < 20; ++c) {
        flood.push_back(m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1")));
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names << live::rowEvent(QStringLiteral("HOTEL_RESOURCES"), 100000 + c * 2000 + i);
        const QString err = TestServer::failure([&] { flood.back()->subscribe(names); });
        if (err != QLatin1String("<no error>")) {
            QVERIFY2(err.contains(QLatin1String("Too many live update names")), qPrintable(err));
            ++refused;
        }
    }
    qInfo("20 subscriptions of 2,000 names in %lld ms, %d refused", clock.elapsed(), refused);
    QCOMPARE(refused, 18); // 4,001 names are held (two floods and the watcher's one)
    auto writer = m_server.client(QStringLiteral("admin"), QStringLiteral("admin"));
    clock.restart();
    writer->execute(QStringLiteral("UPDATE HOTEL_RESOURCES SET PHONE = PHONE WHERE ID = 1"), {});
    QVERIFY(heard.wait(3000));
    qInfo("the watcher heard the change after %lld ms", clock.elapsed());
    QVERIFY(clock.elapsed() < 1500);
    qInfo("peak grew by %lld kB", peakKb() - before);
    QVERIFY(servedAsUsual());
}

// SIGHUP reads the configuration file again: a lowered row cap holds for the next request of a
// connection already open, the server goes on, and the old cap comes back the same way.
void tst_ServerBounds::limitsReloadedOnHangup()
{
    auto c = m_server.client(QStringLiteral("desk1"), QStringLiteral("desk1"));
    const auto rows = [&] {
        return TestServer::failure([&] { c->open(QStringLiteral("SELECT ID FROM T_BIG"), {}); });
    };
    QCOMPARE(rows(), QStringLiteral("<no error>"));
    const auto reload = [&](const QVariant &cap) {
        QSettings ini(m_server.dataDir() + QStringLiteral("/server.ini"), QSettings::IniFormat);
        if (cap.isValid())
            ini.setValue(QStringLiteral("server/max_result_rows"), cap);
        else
            ini.remove(QStringLiteral("server/max_result_rows"));
        ini.sync();
        ::kill(pid_t(m_server.pid()), SIGHUP);
    };
    reload(100);
    QString err;
    for (int i = 0; i < 50 && !err.contains(QLatin1String("more than 100 rows")); ++i) {
        QTest::qWait(100);
        err = rows();
    }
    QVERIFY2(err.contains(QLatin1String("more than 100 rows")), qPrintable(err));
    reload({});
    for (int i = 0; i < 50 && err != QLatin1String("<no error>"); ++i) {
        QTest::qWait(100);
        err = rows();
    }
    QCOMPARE(err, QStringLiteral("<no error>"));
    QCOMPARE(m_server.process().state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_ServerBounds)
#include "tst_serverbounds.moc"
