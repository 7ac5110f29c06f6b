// The encrypted link against real servers: trust on first use, a changed certificate, plain/TLS
// mismatches on either side, and certificates a CA signed for the right and the wrong host.

#include "net/ServerTrust.h"
#include "net/WireError.h"
#include "net/WireProtocol.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

using namespace ovnet;

class tst_Tls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstContactAsks_data();
    void firstContactAsks();
    void changedCertificateRefused();
    void mismatchFailsFast_data();
    void mismatchFailsFast();
    void caSignedCertificate_data();
    void caSignedCertificate();
    void brokenTlsDropsOnlyThatPeer_data();
    void brokenTlsDropsOnlyThatPeer();

private:
    bool openssl(const QStringList &args);
    bool makeCaSigned(const QString &name, const QString &altName);
    void restartSpare(const QVariantMap &settings);
    QString firstFailure(WireClient &client);

    TestServer m_server; // TLS with its own certificate, as on first start
    TestServer m_spare;  // restarted with the settings each case needs
    QTemporaryDir m_certs;
    std::unique_ptr<WireClient> asking(std::unique_ptr<WireClient> client);
    QStringList m_asked; // servers the person was asked about on first contact
};

bool tst_Tls::openssl(const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(m_certs.path());
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A key and a certificate for altName (an openssl subjectAltName value), signed by the test's CA.
bool tst_Tls::makeCaSigned(const QString &name, const QString &altName)
{
    QFile ext(m_certs.filePath(name + QStringLiteral(".ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=" + altName.toLatin1() + '\n');
    ext.close();
    const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
    return openssl({"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", name + ".key", "-out",
                    name + ".csr", "-subj", "/CN=" + name}) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                    "-CAcreateserial", "-days", "2", "-out", name + ".crt", "-extfile", name + ".ext"});
}

void tst_Tls::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY2(m_spare.start(&error), qPrintable(error));
    QVERIFY(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", "ca.key", "-out", "ca.crt", "-subj", "/CN=Orvanta test CA", "-days", "2"}));
    QVERIFY(makeCaSigned(QStringLiteral("right"), QStringLiteral("IP:127.0.0.1")));
    QVERIFY(makeCaSigned(QStringLiteral("wrong"), QStringLiteral("DNS:wrong.invalid")));
    // The CA is one this program trusts, as a system's CA store would.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(m_certs.filePath(QStringLiteral("ca.crt"))));
    QSslConfiguration::setDefaultConfiguration(conf);
}

// A client whose person declines every first contact, and is recorded as asked.
std::unique_ptr<WireClient> tst_Tls::asking(std::unique_ptr<WireClient> client)
{
    client->setFirstContact([this](const QString &server, const QByteArray &) {
        m_asked << server;
        return false;
    });
    return client;
}

void tst_Tls::cleanup()
{
    m_asked.clear();
}

void tst_Tls::restartSpare(const QVariantMap &settings)
{
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        m_spare.setSetting(it.key(), it.value());
    QVERIFY(m_spare.restart());
}

QString tst_Tls::firstFailure(WireClient &client)
{
    return TestServer::failure([&] {
        client.callFunction(kQueryService, kServiceVersion, QStringLiteral("LOGIN"),
                            {QStringLiteral("desk1"), QStringLiteral("desk1")});
    });
}

void tst_Tls::firstContactAsks_data()
{
    QTest::addColumn<bool>("trust");
    QTest::newRow("person trusts it") << true;
    QTest::newRow("person declines") << false;
}

void tst_Tls::firstContactAsks()
{
    QFETCH(bool, trust);
    const QString server = m_server.serverName();
    ServerTrust::forget(server);
    QByteArray shown;
    const WireClient::FirstContact ask = [&](const QString &name, const QByteArray &fingerprint) {
        m_asked << name;
        shown = fingerprint;
        return trust;
    };
    auto c = m_server.client();
    c->setFirstContact(ask);
    const QString failure = firstFailure(*c);
    auto again = m_server.client();
    again->setFirstContact(ask);
    const QString second = firstFailure(*again);
    ServerTrust::pin(server, m_server.fingerprint());

    QCOMPARE(shown, m_server.fingerprint());
    // Asked once when trusted (then pinned); asked again on every try when declined.
    const QStringList expectedAsks = trust ? QStringList{server} : QStringList{server, server};
    QCOMPARE(m_asked, expectedAsks);
    if (trust) {
        QCOMPARE(failure, QStringLiteral("<no error>"));
        QCOMPARE(second, QStringLiteral("<no error>"));
    } else {
        QCOMPARE(failure, wiretext::certificateNotTrusted + server);
    }
    // Read aloud as two lines of eight groups of four hex digits.
    const QStringList lines = ServerTrust::readable(shown).split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().split(u' ').size(), 8);
}

void tst_Tls::changedCertificateRefused()
{
    restartSpare({{QStringLiteral("tls"), true},
                  {QStringLiteral("tls_certificate"), QString()},
                  {QStringLiteral("tls_key"), QString()}});
    const QByteArray before = m_spare.fingerprint();
    ServerTrust::pin(m_spare.serverName(), before);
    // A reinstalled server: its data directory has lost the key, so it makes a new one.
    QVERIFY(QFile::remove(m_spare.dataDir() + QStringLiteral("/server.key")));
    QVERIFY(QFile::remove(m_spare.dataDir() + QStringLiteral("/server.crt")));
    QVERIFY(m_spare.restart());
    const QByteArray after = m_spare.fingerprint();
    QVERIFY(!after.isEmpty() && after != before);

    auto c = asking(m_spare.client());
    QCOMPARE(firstFailure(*c), wiretext::certificateChanged + m_spare.serverName());
    QCOMPARE(c->offeredFingerprint(), after);
    QVERIFY(m_asked.isEmpty()); // a change is not a first contact: nobody is offered a quick yes
    // Only an explicit decision to trust the new certificate lets the client in.
    ServerTrust::pin(m_spare.serverName(), c->offeredFingerprint());
    QCOMPARE(firstFailure(*c), QStringLiteral("<no error>"));
}

void tst_Tls::mismatchFailsFast_data()
{
    QTest::addColumn<bool>("serverPlain");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain client, TLS server") << false << QString(kTlsOnly);
    QTest::newRow("TLS client, plain server") << true << QString(wiretext::notEncrypted);
}

void tst_Tls::mismatchFailsFast()
{
    QFETCH(bool, serverPlain);
    QFETCH(QString, expected);
    restartSpare({{QStringLiteral("tls"), !serverPlain}});
    auto c = asking(m_spare.client());
    c->setPlainTcp(!serverPlain);
    c->setConnectTimeout(30000);
    c->setRequestTimeout(30000);
    QElapsedTimer clock;
    clock.start();
    const QString failure = firstFailure(*c);
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // Both sides set to plain TCP do talk.
    if (serverPlain) {
        c->setPlainTcp(true);
        QCOMPARE(firstFailure(*c), QStringLiteral("<no error>"));
    }
}

void tst_Tls::caSignedCertificate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("made out to 127.0.0.1") << "right"
                                           << "<no error>";
    QTest::newRow("made out to another name")
        << "wrong" << QString(wiretext::certificateWrongHost + QStringLiteral("127.0.0.1"));
}

void tst_Tls::caSignedCertificate()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    restartSpare({{QStringLiteral("tls"), true},
                  {QStringLiteral("tls_certificate"), m_certs.filePath(name + QStringLiteral(".crt"))},
                  {QStringLiteral("tls_key"), m_certs.filePath(name + QStringLiteral(".key"))}});
    ServerTrust::forget(m_spare.serverName()); // no pin: the CA alone decides
    auto c = asking(m_spare.client());
    QCOMPARE(firstFailure(*c), expected);
    QVERIFY(m_asked.isEmpty());
    // Even pinned, a certificate for another name stays refused.
    ServerTrust::pin(m_spare.serverName(), m_spare.fingerprint());
    QCOMPARE(firstFailure(*c), expected);
}

QTEST_MAIN(tst_Tls)
#include "tst_tls.moc"

void tst_Tls::brokenTlsDropsOnlyThatPeer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a hello behind the handshake byte") << QByteArray("\x16\x03\x01\x00\x08garbage!", 13);
    QTest::newRow("a record longer than any may be") << QByteArray("\x16\x03\x01\xff\xff", 5);
    QTest::newRow("after the handshake, its goodbye") << QByteArray();
}

// The server's side of TLS hangs up on a peer that breaks it (or says goodbye), and serves others.
void tst_Tls::brokenTlsDropsOnlyThatPeer()
{
    QFETCH(QByteArray, bytes);
    QSslSocket peer;
    QSignalSpy gone(&peer, &QAbstractSocket::disconnected);
    if (bytes.isEmpty()) {
        peer.setPeerVerifyMode(QSslSocket::VerifyNone);
        peer.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server.port());
        QVERIFY(peer.waitForEncrypted(10000));
        peer.disconnectFromHost(); // close_notify, then the socket waits for the server's side
    } else {
        peer.connectToHost(QStringLiteral("127.0.0.1"), m_server.port());
        QVERIFY(peer.waitForConnected(10000));
        peer.write(bytes);
        peer.flush();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty() || peer.state() == QAbstractSocket::UnconnectedState, 5000);
    ServerTrust::pin(m_server.serverName(), m_server.fingerprint());
    auto c = m_server.client();
    QCOMPARE(firstFailure(*c), QStringLiteral("<no error>"));
}
