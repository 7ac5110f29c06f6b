#include "ServerApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>

namespace
{
// Under systemd (JOURNAL_STREAM set) each line carries its level the way the journal reads it.
void logLine(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    static const bool journal = qEnvironmentVariableIsSet("JOURNAL_STREAM");
    int level = 6;
    switch (type) {
    case QtDebugMsg:
        level = 7;
        break;
    case QtInfoMsg:
        level = 6;
        break;
    case QtWarningMsg:
        level = 4;
        break;
    case QtCriticalMsg:
        level = 3;
        break;
    case QtFatalMsg:
        level = 2;
        break;
    }
    const QByteArray text = message.toUtf8();
    if (journal)
        fprintf(stderr, "<%d>%s\n", level, text.constData());
    else
        fprintf(stderr, "%s\n", text.constData());
    fflush(stderr);
    if (type == QtFatalMsg)
        abort();
}
} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(logLine);
    // Every session thread runs an event loop woken on each request: Qt's own poll dispatcher costs
    // less per wake-up than the GLib one, which shows with many clients at once.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Orvanta application server"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (127.0.0.1)."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("TCP port (3005; 0 picks a free one)."), QStringLiteral("N"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("File to write the bound port to once listening."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("Data directory; created, with the demo database, when missing."),
        QStringLiteral("DIR"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Database file, or host:/path on a Firebird server."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral(
            "INI file with a [server] section: listen, port, data_dir, "
            "database, db_user, db_password, identity_password, compression, extra_schema, demo_workstation, "
            "tls, tls_certificate, tls_key "
            "and the limits (see README)."),
        QStringLiteral("FILE"));
    const QCommandLineOption backup(
        QStringLiteral("backup"),
        QStringLiteral("Back the database up into FILE with the engine's backup, read it back, and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Make the database from the backup FILE and exit; an existing database is never "
                       "replaced."),
        QStringLiteral("FILE"));
    parser.addOptions({listen, port, portFile, dataDir, database, config, backup, restore});
    parser.process(app);

    ServerConfig cfg;
    QString error;
    if (parser.isSet(config))
        cfg.configPath = parser.value(config);
    if (parser.isSet(config) && !cfg.loadIni(parser.value(config), &error)) {
        qCritical("orvanta-server: %s", qPrintable(error));
        return 2;
    }
    if (parser.isSet(listen))
        cfg.listen = parser.value(listen);
    if (parser.isSet(port)) {
        bool ok = false;
        const uint p = parser.value(port).toUInt(&ok);
        if (!ok || p > 65535) {
            qCritical("orvanta-server: bad port %s", qPrintable(parser.value(port)));
            return 2;
        }
        cfg.port = quint16(p);
    }
    if (parser.isSet(portFile))
        cfg.portFile = parser.value(portFile);
    if (parser.isSet(dataDir))
        cfg.dataDir = parser.value(dataDir);
    if (parser.isSet(database))
        cfg.database = parser.value(database);
    cfg.finish();

    ServerApp server(cfg);
    // The engine asks for the next volume of a cut-off backup on standard input: nobody answers.
    if (parser.isSet(backup) || parser.isSet(restore)) {
        const int none = ::open("/dev/null", O_RDONLY);
        if (none >= 0)
            ::dup2(none, STDIN_FILENO);
    }
    if (parser.isSet(backup) || parser.isSet(restore)) {
        const bool done = parser.isSet(backup) ? server.backupTo(parser.value(backup))
                                               : server.restoreFrom(parser.value(restore));
        // Every attachment of ours is closed and the file complete by now. The engine's service
        // thread may still be unwinding, and tearing the engine down under it can crash the
        // process after the work succeeded: leave without it.
        fflush(stdout);
        fflush(stderr);
        ::_exit(done ? 0 : 1);
    }
    if (!server.start())
        return 1;
    return app.exec();
}
