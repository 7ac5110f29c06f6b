// Sending a report by SMTP to a server of the test's own: the letter as a mail reader parses it (Python's
// email package), the refusals and their messages, and a server that is gone or says nothing.
#include "net/OvError.h"
#include "net/ServerTrust.h"
#include "reports/core/TSmtpMail.h"
#include "TestSmtpServer.h"
#include "text/TextLoading.h"

#include <memory>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Envelope sender the client is configured with; delivered() expects the server to record exactly
// this as the MAIL FROM address.
const QString kSender = QStringLiteral("reports@orvanta.test");
// Login shared by the guarded server's options and by settings(), so a default TSmtpSettings
// authenticates against m_guarded.
const QString kLogin = QStringLiteral("reports");
// Paired with kLogin on both sides; refused() also checks that no failure message carries this
// password in plain or base64 form.
const QString kPassword = QStringLiteral("Kr0lik-Sekret-77");
// The guarded server refuses this one recipient, so the "recipient refused" row expects this
// address in the message and no letter at all.
const QString kRejected = QStringLiteral("nobody@orvanta.test");
// Two recipients, so delivered() can check both the envelope RCPT list and the parsed To header
// for the same addresses in the same order.
const QStringList kTo = {QStringLiteral("desk@orvanta.test"), QStringLiteral("manager@orvanta.test")};

// What a mail reader makes of the letter, as JSON.
const char *const kParse = R"(
import email, email.policy, email.utils, hashlib, json, sys
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
parts = list(m.walk())
print(json.dumps({
    'subject': str(m['subject']),
    'to': [a.addr_spec for a in m['to'].addresses],
    'headers': [k.lower() for k in m.keys()],
    'text': m.get_body(('plain',)).get_content(),
    'files': [[p.get_filename(), p.get_content_type(), hashlib.sha256(p.get_content()).hexdigest()]
              for p in m.iter_attachments()],
    'date': email.utils.parsedate_to_datetime(m['date']).timestamp(),
    'id': m['message-id'],
    'defects': [repr(d) for p in parts for d in p.defects] +
               [k + ': ' + repr(d) for p in parts for k in p.keys() for d in p[k].defects],
}))
)";

// The message is the key's text, whatever went into its %1, %2...
bool FromKey(const QString &message, const QString &key)
{
    // Cuts the key's text at every placeholder of one digit. For "Server %1 refused: %2" the
    // pieces are "Server ", " refused: " and "".
    QStringList pieces = TextByKey(key).split(QRegularExpression(QStringLiteral("%\\d")));
    // Each literal piece is escaped so dots, brackets or pluses in the translated text match only
    // themselves.
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    // The anchors force the whole message to be the key's text. DotMatchesEverything lets an
    // inserted detail that spans several lines fill a gap. The example above becomes ^Server .*
    // refused: .*$.
    const QRegularExpression re(u'^' + pieces.join(QStringLiteral(".*")) + u'$',
                                QRegularExpression::DotMatchesEverythingOption);
    // A message from another key, or with extra text around this one, gives no match and fails the
    // caller's QVERIFY2 with the message shown.
    return re.match(message).hasMatch();
}

// Turns a send into one comparable string: the OvError text on failure, or the marker "<sent>" on
// success. A failing delivery then prints the real error in the QCOMPARE diff. Exceptions of other
// types are not caught here and end the test function.
QString Failure(const TSmtpSettings &settings, const TSmtpMessage &message)
{
    try {
        // Blocks until the letter is delivered or refused, so the server's received() list can be
        // read right after this returns.
        TSmtpMail::Send(settings, message);
    } catch (const ovnet::OvError &e) {
        // The message is all the tests inspect, matched against a text key by FromKey plus an
        // optional detail.
        return e.message();
    }
    // A marker that no translated error text is expected to equal.
    return QStringLiteral("<sent>");
}

// Builds a letter whose body and attachment both need care in transfer. The body has a line
// holding only "." and one starting "..", which must survive dot-stuffing.
TSmtpMessage Letter(const QStringList &to, const QString &subject, const QString &fileName)
{
    TSmtpMessage m;
    m.To = to;
    m.Subject = subject;
    // The lone "." line would end the DATA block early if it were not stuffed. delivered()
    // compares the parsed body back against this exact text.
    m.Text = QStringLiteral("Добрый день!\n.\n..две точки в начале строки\nОтчёт во вложении.\n");
    m.AttachmentName = fileName;
    // The attachment starts with a PDF header. delivered() expects the parsed part to be
    // application/pdf with the same SHA-256.
    m.Attachment = "%PDF-1.4\n";
    // 40000 random bytes per run, so CR, LF, NUL and high bytes all occur and any change in
    // transfer shows up as a hash mismatch.
    for (int i = 0; i < 40000; ++i)
        m.Attachment += char(QRandomGenerator::global()->bounded(256));
    return m;
}
} // namespace

class tst_SmtpMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void delivered_data();
    void delivered();
    void refused_data();
    void refused();
    void unreachable_data();
    void unreachable();
    void dotStuffing_data();
    void dotStuffing();

private:
    TSmtpSettings settings(quint16 port) const;
    static QJsonObject parsed(const QByteArray &raw);

    // Holds the generated certificate and key for the whole run. It is removed with the test
    // object.
    QTemporaryDir m_dir;
    // Base options copied by every delivered row and by the guarded server. It offers STARTTLS
    // with the generated certificate and key.
    TestSmtpServer::Options m_tls; // STARTTLS with the test's certificate
    // Fingerprint of the generated certificate. settings() pins it by default, and refused()
    // clears or alters it for the trust rows.
    QByteArray m_fingerprint;
    // Started once in initTestCase and shared by all refused rows. Because it outlives each row,
    // refused() compares its received count before and after rather than expecting zero.
    std::unique_ptr<TestSmtpServer> m_guarded; // STARTTLS, login required, one recipient unknown
};

void tst_SmtpMail::initTestCase()
{
    // The text table must be loaded before any FromKey call, since FromKey builds its pattern from
    // TextByKey.
    SetDataFolder(QStringLiteral(ORVANTA_DATA_DIR));
    LoadTextTable();
    // parsed() runs python3; without it every delivered row would fail on empty JSON, so the run
    // stops here with a clear reason.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty(), "python3 is needed");
    m_tls.offerStartTls = true;
    m_tls.certificateFile = m_dir.filePath(QStringLiteral("c.pem"));
    m_tls.keyFile = m_dir.filePath(QStringLiteral("k.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-keyout"), m_tls.keyFile, QStringLiteral("-out"), m_tls.certificateFile});
    // Channels are merged above so openssl's own output becomes the failure text if it is missing,
    // times out after 60 s or exits non-zero.
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAll().constData());
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_tls.certificateFile);
    // Exactly one certificate is expected in the PEM, so first() below is the one the server will
    // present.
    QCOMPARE(certificates.size(), 1);
    m_fingerprint = ovnet::ServerTrust::fingerprint(certificates.first());

    // The guarded server is the TLS base plus a required login and one recipient it refuses. Every
    // refused row hits one of these rules or the certificate check.
    TestSmtpServer::Options guarded = m_tls;
    guarded.login = kLogin;
    guarded.password = kPassword;
    guarded.requireAuth = true;
    guarded.rejectRecipient = kRejected;
    m_guarded = std::make_unique<TestSmtpServer>(guarded);
    QString error;
    // start() fills error on failure; its text becomes the failure message.
    QVERIFY2(m_guarded->start(&error), qPrintable(error));
}

// Defaults every test starts from: the guarded credentials, the pinned fingerprint and a 10 s
// timeout. delivered() overrides Login, refused() overrides Login, Password and the fingerprint,
// and unreachable() overrides the timeout.
TSmtpSettings tst_SmtpMail::settings(quint16 port) const
{
    TSmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.TimeoutSeconds = 10;
    s.Sender = kSender;
    s.Login = kLogin;
    s.Password = kPassword;
    s.TrustedFingerprint = m_fingerprint;
    return s;
}

// Feeds the raw letter to the kParse script on stdin and returns its JSON. Closing the write
// channel gives the script end of input, without which read() would not return. On a crash or
// timeout the script's stderr is logged. The object returned is then empty, so every following
// QCOMPARE fails and shows the missing values.
QJsonObject tst_SmtpMail::parsed(const QByteArray &raw)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kParse)});
    python.write(raw);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qWarning("%s", python.readAllStandardError().constData());
    // Output that is not valid JSON also yields an empty object.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void tst_SmtpMail::delivered_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QByteArray>("mechanisms");
    QTest::addColumn<bool>("refuseEhlo");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<QString>("fileName");
    const QString cyrillic = QStringLiteral("Отчёт о загрузке за май");
    const QString longSubject =
        QStringLiteral("Загрузка номерного фонда гостиницы «Орванта» за первый квартал 2024 года 😀");
    // Both mechanisms offered over STARTTLS; a short Cyrillic subject and file name need encoded
    // header words but no folding.
    QTest::newRow("STARTTLS, AUTH PLAIN") << true << kLogin << QByteArray("PLAIN LOGIN") << false << cyrillic
                                          << cyrillic << QStringLiteral("Отчёт.pdf");
    // Only AUTH LOGIN is offered, so the client must fall back to it. The long subject with an
    // emoji and the long file name force folded header lines, which the 79-byte line check in
    // delivered() then covers.
    QTest::newRow("STARTTLS, only AUTH LOGIN, long names")
        << true << kLogin << QByteArray("LOGIN") << false << longSubject << longSubject
        << QStringLiteral("Загрузка ресурсов гостиницы по дням за первый квартал 2024 года.pdf");
    // A CR LF inside the subject must not start a new header line. The parsed subject shows it as
    // one space, and the check for a "bcc" header in delivered() proves no header was injected.
    QTest::newRow("loopback without TLS, line break in the subject")
        << false << kLogin << QByteArray("PLAIN") << false << QStringLiteral("Report\r\nBcc: spy@evil.test")
        << QStringLiteral("Report Bcc: spy@evil.test") << QStringLiteral("report.pdf");
    // The server refuses EHLO, so the client has to fall back to HELO with no extensions, no TLS
    // and no login. A bare LF in a Cyrillic subject and a file name with quotes and spaces are
    // covered as well.
    QTest::newRow("HELO only, no login, line break in a Cyrillic subject")
        << false << QString() << QByteArray() << true << QStringLiteral("Отчёт\nBcc: spy@evil.test")
        << QStringLiteral("Отчёт Bcc: spy@evil.test") << QStringLiteral("отчёт \"за\" май.pdf");
}

void tst_SmtpMail::delivered()
{
    QFETCH(bool, tls);
    QFETCH(QString, login);
    QFETCH(QByteArray, mechanisms);
    QFETCH(bool, refuseEhlo);
    QFETCH(QString, subject);
    QFETCH(QString, shownSubject);
    QFETCH(QString, fileName);
    // Each row gets its own server started from the TLS base. requireAuth follows the login, so
    // the HELO row's server accepts mail without authentication.
    TestSmtpServer::Options options = m_tls;
    options.offerStartTls = tls;
    options.login = login;
    options.password = kPassword;
    options.authMechanisms = mechanisms;
    options.requireAuth = !login.isEmpty();
    options.refuseEhlo = refuseEhlo;
    // Local to the row, so received() below holds only this row's letter.
    TestSmtpServer server(options);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    TSmtpSettings s = settings(server.port());
    // An empty Login tells the client not to authenticate; the HELO row's server offers no
    // mechanisms it could use.
    s.Login = login;
    const TSmtpMessage sent = Letter(kTo, subject, fileName);
    // Comparing with "<sent>" shows the client's error text in the diff if delivery fails.
    QCOMPARE(Failure(s, sent), QStringLiteral("<sent>"));

    const QList<TestSmtpServer::Received> letters = server.received();
    QCOMPARE(letters.size(), 1);
    const TestSmtpServer::Received &got = letters.first();
    QCOMPARE(got.from, kSender);
    QCOMPARE(got.to, kTo);
    // The server records whether the session was under TLS, so STARTTLS must be used exactly when
    // it was offered.
    QCOMPARE(got.encrypted, tls);
    // The server records the name it authenticated, or an empty name when no login happened.
    QCOMPARE(got.login, login);
    // Splitting on LF leaves each line's CR, so 79 bytes means 78 characters plus CR. This holds
    // for headers, folded subjects, file names and the encoded attachment alike.
    for (const QByteArray &line : got.data.split('\n'))
        QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR

    // From here on the letter is judged as a standard mail parser reads it, not by matching bytes.
    const QJsonObject p = parsed(got.data);
    QCOMPARE(p.value(QLatin1String("subject")).toString(), shownSubject);
    QCOMPARE(p.value(QLatin1String("to")).toVariant().toStringList(), kTo);
    // Header names come back lower-cased from the script, so this catches a Bcc line split out of
    // the subject.
    QVERIFY(!p.value(QLatin1String("headers")).toVariant().toStringList().contains(QLatin1String("bcc")));
    // The parsed body may end lines with CR LF; turned back to LF it must equal the original text.
    // This also shows the "." and ".." lines were stuffed on the way and unstuffed by the server.
    QCOMPARE(p.value(QLatin1String("text")).toString().replace(QLatin1String("\r\n"), QLatin1String("\n")),
             sent.Text);
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(sent.Attachment, QCryptographicHash::Sha256).toHex());
    const QVariantList file{fileName, QStringLiteral("application/pdf"), sha};
    // Exactly one attachment, with the row's file name, the PDF type and the SHA-256 of the bytes
    // sent.
    QCOMPARE(p.value(QLatin1String("files")).toVariant().toList(), QVariantList{file});
    // Defects of every part and every header, joined, must be empty. A comparison of strings
    // prints any defect the parser reported.
    QCOMPARE(p.value(QLatin1String("defects")).toVariant().toStringList().join(u'\n'), QString());
    // The Date header must parse and lie within 300 s of now, which allows for a slow run but not
    // a wrong zone or format.
    QVERIFY(qAbs(p.value(QLatin1String("date")).toDouble() - QDateTime::currentSecsSinceEpoch()) < 300);
    // The Message-ID must end with the same domain as kSender's address.
    QVERIFY(p.value(QLatin1String("id")).toString().endsWith(QLatin1String("@orvanta.test>")));
}

void tst_SmtpMail::refused_data()
{
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    // "none" clears the pinned fingerprint and "other" alters its first byte; "right" keeps the
    // fingerprint settings() gives.
    QTest::addColumn<QString>("trust"); // the fingerprint given: "right", "none", "other"
    QTest::addColumn<QString>("key");
    // An empty detail is contained in any message, so those rows check the key alone.
    QTest::addColumn<QString>("detail"); // the message names it as well
    const QString wrong = QStringLiteral("Not-The-Password-42");
    // The certificate rows expect the server's fingerprint in this text form in the message, so a
    // user can compare it before trusting.
    const QString fingerprint = ovnet::ServerTrust::toText(m_fingerprint);
    QTest::newRow("wrong password") << kTo << kLogin << wrong << "right"
                                    << "smtperrlogin" << QString();
    // One good and one refused recipient: the message names the refused address, and the unchanged
    // count in refused() shows nothing went to the good one either.
    QTest::newRow("recipient refused")
        << QStringList{kTo.first(), kRejected} << kLogin << kPassword << "right"
        << "smtperrrecipient" << kRejected;
    // A line break inside an address is refused with its own key.
    QTest::newRow("line break in an address")
        << QStringList{QStringLiteral("a@b\r\nBcc: x@y")} << kLogin << kPassword << "right"
        << "smtperraddress" << QString();
    // The "display name <address>" form is not accepted as a recipient.
    QTest::newRow("name with the address")
        << QStringList{QStringLiteral("Иван <desk@orvanta.test>")} << kLogin << kPassword << "right"
        << "smtperraddress" << QString();
    QTest::newRow("no recipient") << QStringList() << kLogin << kPassword << "right"
                                  << "smtperrnorecipient" << QString();
    // Entries of only blanks or separators count as no recipient at all, the same as an empty
    // list.
    QTest::newRow("blank recipients")
        << QStringList{QStringLiteral(" "), QStringLiteral(";")} << kLogin << kPassword << "right"
        << "smtperrnorecipient" << QString();
    // With no login the guarded server answers MAIL FROM with 530. The message must use the sender
    // key and quote the server's code.
    QTest::newRow("no login where one is required") << kTo << QString() << QString() << "right"
                                                    << "smtperrsender" << QStringLiteral("530");
    QTest::newRow("self-signed, no fingerprint given") << kTo << kLogin << kPassword << "none"
                                                       << "smtperrcertuntrusted" << fingerprint;
    QTest::newRow("self-signed, another fingerprint") << kTo << kLogin << kPassword << "other"
                                                      << "smtperrcertmismatch" << fingerprint;
}

void tst_SmtpMail::refused()
{
    QFETCH(QStringList, to);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, trust);
    QFETCH(QString, key);
    QFETCH(QString, detail);
    TSmtpSettings s = settings(m_guarded->port());
    s.Login = login;
    s.Password = password;
    if (trust == QLatin1String("none"))
        s.TrustedFingerprint.clear();
    else if (trust == QLatin1String("other"))
        s.TrustedFingerprint[0] = char(s.TrustedFingerprint.at(0) ^ 0x55);
    // m_guarded keeps letters across rows, so the count before this send is the baseline.
    const qsizetype before = m_guarded->received().size();
    const QString message = Failure(s, Letter(to, QStringLiteral("Отчёт"), QStringLiteral("Отчёт.pdf")));
    QVERIFY2(FromKey(message, key), qPrintable(message));
    QVERIFY2(message.contains(detail), qPrintable(message));
    // No refusal may leave a letter on the server, not even a partial delivery to the accepted
    // recipients.
    QCOMPARE(m_guarded->received().size(), before);
    // Skipped for an empty password, where contains() would always be true.
    if (!password.isEmpty()) {
        // The AUTH PLAIN payload is NUL, login, NUL, password. Its base64, the password's own
        // base64 as sent by AUTH LOGIN and the plain password must all stay out of the message.
        const QByteArray plain = '\0' + login.toUtf8() + '\0' + password.toUtf8();
        QVERIFY(!message.contains(password));
        QVERIFY(!message.contains(QString::fromLatin1(password.toUtf8().toBase64())));
        QVERIFY(!message.contains(QString::fromLatin1(plain.toBase64())));
    }
}

void tst_SmtpMail::unreachable_data()
{
    // Unset, the port is closed before connecting, so the connection is refused at once.
    QTest::addColumn<bool>("listening"); // a server that takes the connection and never says a word
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // A 60 s timeout with a 5 s limit proves a refused connection is reported straight away, not
    // after waiting out the timeout.
    QTest::newRow("closed port") << false << 60 << "smtperrrefused" << 0 << 5000;
    // With a 1 s timeout the error must come after at least 0.9 s and before 2.5 s, so the timeout
    // is honoured and not stretched.
    QTest::newRow("silent server") << true << 1 << "smtperrtimeout" << 900 << 2500;
}

void tst_SmtpMail::unreachable()
{
    QFETCH(bool, listening);
    QFETCH(int, timeoutSeconds);
    QFETCH(QString, key);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    // The system completes the connection itself; nobody ever reads it.
    QTcpServer silent;
    // Listening on an ephemeral loopback port gives a free port number for both rows.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const quint16 port = silent.serverPort();
    if (!listening)
        silent.close();
    TSmtpSettings s = settings(port);
    s.TimeoutSeconds = timeoutSeconds;
    QElapsedTimer clock;
    // Timed around the send alone, so only the client's connect and wait are measured.
    clock.start();
    const QString message = Failure(s, Letter(kTo, QStringLiteral("Отчёт"), QStringLiteral("Отчёт.pdf")));
    const qint64 ms = clock.elapsed();
    QVERIFY2(FromKey(message, key), qPrintable(message));
    // Both failures must name the host and port tried.
    QVERIFY2(message.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(message));
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString::number(ms)));
}

void tst_SmtpMail::dotStuffing_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<QByteArray>("block");
    // The DATA block always ends with a line holding one dot.
    QTest::newRow("plain") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n.\r\n");
    // A line starting with a dot gets one more dot in front.
    QTest::newRow("dot first") << QByteArray(".a\r\n") << QByteArray("..a\r\n.\r\n");
    // A lone "." line inside the letter becomes ".." so it cannot end the block.
    QTest::newRow("lone dot inside") << QByteArray("a\r\n.\r\nb\r\n") << QByteArray("a\r\n..\r\nb\r\n.\r\n");
    // Dots that are not at the start of a line stay as they are.
    QTest::newRow("dots within lines") << QByteArray("a.b\r\nc..\r\n") << QByteArray("a.b\r\nc..\r\n.\r\n");
    // A last line without CR LF is still stuffed, then ended with CR LF before the closing dot:
    // "a\r\n." gives "a\r\n..\r\n.\r\n".
    QTest::newRow("no final line end") << QByteArray("a\r\n.") << QByteArray("a\r\n..\r\n.\r\n");
}

void tst_SmtpMail::dotStuffing()
{
    QFETCH(QByteArray, letter);
    QFETCH(QByteArray, block);
    QCOMPARE(TSmtpMail::DataBlock(letter), block);
}

QTEST_GUILESS_MAIN(tst_SmtpMail)
#include "tst_smtpmail.moc"
