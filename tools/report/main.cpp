// orvanta-report: prepares a report of the server without the desk client, for scheduled and batch
// runs. The password comes from the ORVANTA_PASSWORD variable, a file, or the first line of input.
#include "dataaccess/IniFile.h"
#include "dataaccess/StartupSettings.h"
#include "net/OvError.h"
#include "net/ServerTrust.h"
#include "net/WireProtocol.h"
#include "reports/core/TfrxOVComponents.h"
#include "reports/core/TFunctions.h"
#include "reports/core/TMailSettings.h"
#include "reports/engine/PreparedReportFile.h"
#include "reports/engine/ReportExport.h"
#include "text/TextLoading.h"
#include "TReportBatch.h"

#include <cstdio>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace
{
QString text(const char *key)
{
    return TextByKey(QLatin1String(key));
}

// A set ORVANTA_PASSWORD wins even when it is empty, and then neither a file nor stdin is read.
QString readPassword(const QString &file)
{
    if (qEnvironmentVariableIsSet("ORVANTA_PASSWORD"))
        return qEnvironmentVariable("ORVANTA_PASSWORD");
    QFile f;
    if (!file.isEmpty())
        f.setFileName(file);
    // With no file given, stdin is read. Only the first line is used, trimmed of its line break
    // and any surrounding spaces; a file that cannot be opened gives an empty password.
    if (!(file.isEmpty() ? f.open(stdin, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly)))
        return QString();
    return QString::fromUtf8(f.readLine()).trimmed();
}

// Exit code 2 marks usage and fingerprint errors, 1 marks the others.
int fail(const QString &message, int code)
{
    QTextStream(stderr) << message << Qt::endl;
    return code;
}

// Recipients, subject and text; the mail server from the settings' [MAIL], --smtp over it, and its
// password from ORVANTA_SMTP_PASSWORD only (never on the command line, where others can read it).
void readMail(const QCommandLineParser &parser, TReportBatchOptions &o, const QList<QCommandLineOption> &opts)
{
    // One --mail-to may hold several addresses: "a@x;b@y," gives two recipients, because empty
    // parts are dropped. The order of opts (recipients, subject, text, smtp) must match the list
    // built at the call.
    for (const QString &to : parser.values(opts.at(0)))
        o.mailTo << to.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    o.mailSubject = parser.value(opts.at(1));
    o.mailText = parser.value(opts.at(2));
    if (!o.settingsPath.isEmpty())
        o.smtp = TMailSettings::Read(o.settingsPath);
    if (parser.isSet(opts.at(3))) {
        const QString value = parser.value(opts.at(3));
        // "mailhost:2525" gives host mailhost and port 2525. Without a colon, only the host
        // changes and the port from the settings stays.
        o.smtp.Host = value.section(u':', 0, 0);
        if (value.contains(u':'))
            o.smtp.Port = quint16(value.section(u':', 1).toUInt());
    }
    // This is assigned whether or not the variable is set; if it is unset, the password is empty.
    o.smtp.Password = qEnvironmentVariable("ORVANTA_SMTP_PASSWORD");
}

// A prepared report written again in another format: no server, no login.
int convertPrepared(const QString &input, const QString &output, const QString &format)
{
    // The format is checked before the input file is touched. Load and write errors both arrive as
    // OvError.
    if (!ovrep::ReportExport::knows(format))
        return fail(text("repunknownformat"), 1);
    try {
        QString title;
        const ovrep::PreparedReport report = ovrep::PreparedReportFile::loadFromFile(input, &title);
        ovrep::ReportExport::toFile(report, output, title, format);
    } catch (const ovnet::OvError &e) {
        return fail(e.message(), 1);
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // A batch run has no screen; fonts and painting still work off-screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable must be set before this constructor runs, since the application
    // chooses its platform when it is constructed.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvanta-report"));

    QCommandLineParser parser;
    parser.setApplicationDescription(text("repclidescription"));
    parser.addHelpOption();
    const QCommandLineOption server({QStringLiteral("s"), QStringLiteral("server")}, text("repcliserver"),
                                    QStringLiteral("host:port"));
    const QCommandLineOption settings(QStringLiteral("settings"), text("repclisettings"),
                                      QStringLiteral("settings.ini"));
    const QCommandLineOption login({QStringLiteral("u"), QStringLiteral("login")}, text("repclilogin"),
                                   QStringLiteral("login"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), text("repclipassword"),
                                          QStringLiteral("file"));
    const QCommandLineOption id(QStringLiteral("id"), text("repcliid"), QStringLiteral("N"));
    const QCommandLineOption file(QStringLiteral("file"), text("repclifile"), QStringLiteral("name.fr3"));
    const QCommandLineOption local(QStringLiteral("local"), text("repclilocal"), QStringLiteral("path.fr3"));
    const QCommandLineOption param({QStringLiteral("p"), QStringLiteral("param")}, text("repcliparam"),
                                   QStringLiteral("NAME=VALUE"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")}, text("repclioutput"),
        QStringLiteral("file.pdf|.xlsx|.ods|.odt|.csv|.html|.txt|.rtf|.png|.jpg|.tiff"));
    const QCommandLineOption format(QStringLiteral("format"), text("repcliformat"),
                                    QStringLiteral("pdf|xlsx|ods|odt|csv|html|txt|rtf|png|jpg|tiff"));
    const QCommandLineOption open(QStringLiteral("open"), text("repcliopen"), QStringLiteral("report.orp"));
    const QCommandLineOption mailTo(QStringLiteral("mail-to"), text("repclimailto"),
                                    QStringLiteral("address"));
    const QCommandLineOption mailSubject(QStringLiteral("mail-subject"), text("repclimailsubject"),
                                         QStringLiteral("text"));
    const QCommandLineOption mailText(QStringLiteral("mail-text"), text("repclimailtext"),
                                      QStringLiteral("text"));
    const QCommandLineOption smtp(QStringLiteral("smtp"), text("repclismtp"), QStringLiteral("host:port"));
    const QCommandLineOption fingerprint(QStringLiteral("fingerprint"), text("repclifingerprint"),
                                         QStringLiteral("HEX"));
    parser.addOptions({server, settings, login, passwordFile, id, file, local, open, param, output, format,
                       fingerprint, mailTo, mailSubject, mailText, smtp});
    // process() handles --help and rejects unknown options before any of the reading below.
    parser.process(app);

    TReportBatchOptions o;
    // The startup settings give the host, port, identity password and TLS choice; --server,
    // further down, overrides host and port.
    const TStartupSettings startup =
        ReadStartupSettings(parser.isSet(settings) ? parser.value(settings) : QStringLiteral("/nonexistent"));
    o.host = startup.host;
    o.port = quint16(startup.port);
    o.identityPassword = startup.identityPassword;
    o.plainTcp = startup.plainTcp;
    o.settingsPath = parser.isSet(settings) ? parser.value(settings) : QString();
    if (parser.isSet(fingerprint)) {
        // As read aloud or copied: groups, spaces, colons and line breaks are all the same digits.
        QString digits = parser.value(fingerprint);
        // "ab:CD ef" keeps "abCDef"; any character that is not a hex digit is dropped before
        // parsing.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
        o.fingerprint = ovnet::ServerTrust::fromText(digits);
        // A fingerprint that cannot be parsed stops the run with code 2 before any connection is
        // made.
        if (o.fingerprint.isEmpty())
            return fail(text("repclibadfingerprint"), 2);
    }
    if (parser.isSet(server)) {
        const QString value = parser.value(server);
        o.host = value.section(u':', 0, 0);
        if (value.contains(u':'))
            o.port = quint16(value.section(u':', 1).toUInt());
    }
    o.login = parser.value(login);
    // A missing or non-numeric --id gives 0, which counts as no identifier.
    o.reportId = parser.value(id).toLongLong();
    o.serverFile = parser.value(file);
    o.localFile = parser.value(local);
    o.output = parser.value(output);
    // --format wins; otherwise the output's suffix is used, so "out.PDF" gives "pdf".
    o.format = parser.isSet(format) ? parser.value(format).toLower() : QFileInfo(o.output).suffix().toLower();
    for (const QString &p : parser.values(param))
        o.variables.insert(p.section(u'=', 0, 0), p.section(u'=', 1));
    // --open with an output only converts a prepared file, with no login. Without an output,
    // --open is ignored and the normal checks follow.
    if (parser.isSet(open) && !o.output.isEmpty())
        return convertPrepared(parser.value(open), o.output, o.format);
    readMail(parser, o, {mailTo, mailSubject, mailText, smtp});
    const int sources = int(o.reportId > 0) + int(!o.serverFile.isEmpty()) + int(!o.localFile.isEmpty());
    // A run needs a login, a destination (an output file or recipients) and exactly one report
    // source; otherwise it prints usage and exits with 2.
    if (o.login.isEmpty() || (o.output.isEmpty() && o.mailTo.isEmpty()) || sources != 1)
        return fail(text("repcliusage") + u'\n' + parser.helpText(), 2);
    if (!o.output.isEmpty() && !ovrep::ReportExport::knows(o.format))
        return fail(text("repunknownformat"), 1);
    // The password is read only after every check passes, so stdin is not consumed for a run that
    // would be refused.
    o.password = readPassword(parser.value(passwordFile));

    // Functions and components are registered around the run and removed in reverse order
    // afterwards.
    TFunctions::Install();
    TfrxOVComponents::RegisterComponents();
    QString error;
    const int code = TReportBatch::Run(o, error);
    TfrxOVComponents::UnregisterComponents();
    TFunctions::Uninstall();
    // The error text is printed only on failure; on success, any notices are dropped.
    return code == 0 ? 0 : fail(error, code);
}
