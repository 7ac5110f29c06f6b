// The batch report command as an administrator runs it: the real binary against a real TLS server. It
// trusts what the desk trusts (the [CERTIFICATES] of its settings) or the fingerprint it is given, and
// shows the fingerprint it saw when it refuses; a plain-TCP server is reached with TLS=0.

#include "net/ServerTrust.h"
#include "ReportFileCheck.h"
#include "TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_ReportCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trust_data();
    void trust();
    void plainServerWithTlsOff();
    void everyDemoReport_data();
    void everyDemoReport();
    void localReportSeesTheSession();

private:
    struct TRun {
        int code = -1;
        QString out;
    };
    TRun run(quint16 port, const QStringList &extra, const QString &output, qint64 id = 4);
    static TRun runArgs(const QStringList &args);
    QString settings(const QString &lines);

    TestServer m_server;
    QTemporaryDir m_dir;
};

void tst_ReportCli::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

tst_ReportCli::TRun tst_ReportCli::run(quint16 port, const QStringList &extra, const QString &output,
                                       qint64 id)
{
    return runArgs(QStringList{QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("-u"), QStringLiteral("desk1"), QStringLiteral("--id"),
                               QString::number(id), QStringLiteral("-o"), output} +
                   extra);
}

// desk1's password comes the way the README recommends, from the environment.
tst_ReportCli::TRun tst_ReportCli::runArgs(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_PASSWORD"), QStringLiteral("desk1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ORVANTA_REPORT_BINARY), args);
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString tst_ReportCli::settings(const QString &lines)
{
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("settings%1.ini").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(lines.toUtf8());
    return path;
}

void tst_ReportCli::trust_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reached");
    QTest::newRow("no trust: refused, fingerprint shown") << "none" << false;
    QTest::newRow("--fingerprint as read aloud") << "fingerprint" << true;
    QTest::newRow("--fingerprint of another server") << "wrong" << false;
    QTest::newRow("the desk's trusted servers") << "settings" << true;
    QTest::newRow("a damaged fingerprint") << "damaged" << false;
}

void tst_ReportCli::trust()
{
    QFETCH(QString, how);
    QFETCH(bool, reached);
    const QByteArray real = m_server.fingerprint();
    QVERIFY(!real.isEmpty());
    QByteArray other = real;
    other[0] = char(other[0] ^ 0x55);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_server.port());
    QStringList extra;
    if (how == QLatin1String("fingerprint"))
        extra << QStringLiteral("--fingerprint") << ovnet::ServerTrust::readable(real);
    else if (how == QLatin1String("wrong"))
        extra << QStringLiteral("--fingerprint") << ovnet::ServerTrust::toText(other);
    else if (how == QLatin1String("damaged"))
        extra << QStringLiteral("--fingerprint") << QStringLiteral("12AB");
    else if (how == QLatin1String("settings"))
        extra << QStringLiteral("--settings")
              << settings(
                     QStringLiteral("[CERTIFICATES]\n%1=%2\n").arg(server, ovnet::ServerTrust::toText(real)));
    const QString pdf = m_dir.filePath(how + QStringLiteral(".pdf"));
    const TRun r = run(m_server.port(), extra, pdf);
    QCOMPARE(r.code == 0, reached);
    QCOMPARE(QFile::exists(pdf), reached);
    if (reached) {
        QVERIFY2(PdfPages(pdf).join(u'\n').contains(QStringLiteral("Список ресурсов")), qPrintable(r.out));
        return;
    }
    if (how == QLatin1String("damaged")) {
        QCOMPARE(r.code, 2);
        return;
    }
    // Refused, with the fingerprint the server showed for the person to compare.
    QVERIFY2(r.out.contains(ovnet::ServerTrust::toText(real)), qPrintable(r.out));
}

void tst_ReportCli::plainServerWithTlsOff()
{
    TestServer plain;
    plain.setSetting(QStringLiteral("tls"), false);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    const QString pdf = m_dir.filePath(QStringLiteral("plain.pdf"));
    const TRun r =
        run(plain.port(), {QStringLiteral("--settings"), settings(QStringLiteral("[HOST]\nTLS=0\n"))}, pdf);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    QVERIFY(QFile::exists(pdf));
}

// Every report the demo ships runs to both formats; what it wrote is read back.
void tst_ReportCli::everyDemoReport_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title");
    const QList<QPair<qint64, QString>> reports = {{1, QStringLiteral("Брони ресурсов")},
                                                   {2, QStringLiteral("Загрузка ресурсов по дням")},
                                                   {3, QStringLiteral("Журнал записи на")},
                                                   {4, QStringLiteral("Список ресурсов")}};
    for (const auto &[id, title] : reports)
        for (const char *format : {"pdf", "xlsx"})
            QTest::addRow("%lld %s", id, format) << id << QString::fromLatin1(format) << title;
}

void tst_ReportCli::everyDemoReport()
{
    QFETCH(qint64, id);
    QFETCH(QString, format);
    QFETCH(QString, title);
    const QString path = m_dir.filePath(QStringLiteral("report%1.%2").arg(id).arg(format));
    const TRun r =
        run(m_server.port(),
            {QStringLiteral("--fingerprint"), ovnet::ServerTrust::toText(m_server.fingerprint())}, path, id);
    QVERIFY2(r.code == 0, qPrintable(r.out));
    const QString text =
        format == QLatin1String("pdf") ? PdfPages(path).join(u'\n') : XlsxCells(path).values().join(u'\n');
    QVERIFY2(text.contains(title), qPrintable(text.left(500)));
}

// A report file of the user's own computer declares no variables: the session's are given to it all the same.
void tst_ReportCli::localReportSeesTheSession()
{
    const QString local = m_dir.filePath(QStringLiteral("own.fr3"));
    QFile f(local);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="utf-8"?>
<Report Version="1" Name="Свой">
 <Page Name="Page1">
  <Band Name="T" Type="ReportTitle" Height="8">
   <Text Name="S" Width="180" Height="6">[IdUser]|[NAMEDatabase]|[IsTestDatabase]</Text>
  </Band>
 </Page>
</Report>)");
    f.close();
    const QString pdf = m_dir.filePath(QStringLiteral("own.pdf"));
    const TRun r = runArgs({QStringLiteral("-s"), QStringLiteral("127.0.0.1:%1").arg(m_server.port()),
                            QStringLiteral("-u"), QStringLiteral("desk1"), QStringLiteral("--local"), local,
                            QStringLiteral("-o"), pdf, QStringLiteral("--fingerprint"),
                            ovnet::ServerTrust::toText(m_server.fingerprint())});
    QVERIFY2(r.code == 0, qPrintable(r.out));
    const QString text = PdfPages(pdf).join(u'\n');
    QVERIFY2(text.contains(QStringLiteral("2|Orvanta: демонстрационная база|false")), qPrintable(text));
}

QTEST_MAIN(tst_ReportCli)
#include "tst_reportcli.moc"
