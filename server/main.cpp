#include "ServerApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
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
        QStringLiteral("INI file with a [server] section: listen, port, data_dir, "
                       "database, db_user, db_password, identity_password, compression, extra_schema, "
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
    if (parser.isSet(config) && !cfg.loadIni(parser.value(config), &error)) {
        fprintf(stderr, "orvanta-server: %s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(listen))
        cfg.listen = parser.value(listen);
    if (parser.isSet(port)) {
        bool ok = false;
        const uint p = parser.value(port).toUInt(&ok);
        if (!ok || p > 65535) {
            fprintf(stderr, "orvanta-server: bad port %s\n", qPrintable(parser.value(port)));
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
    if (parser.isSet(backup))
        return server.backupTo(parser.value(backup)) ? 0 : 1;
    if (parser.isSet(restore))
        return server.restoreFrom(parser.value(restore)) ? 0 : 1;
    if (!server.start())
        return 1;
    return app.exec();
}
