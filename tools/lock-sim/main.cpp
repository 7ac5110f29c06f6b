// orvanta-lock-sim: the encoder simulator for trying key cards without hardware.
#include "LockSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-lock-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Key-card encoder simulator (lock-system protocol)"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address (127.0.0.1)."),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (5000)."),
                                  QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption error(
        QStringLiteral("error"),
        QStringLiteral("Answer every card command with this error code (ES, NC, EP...)."),
        QStringLiteral("CODE"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Milliseconds until the card is on the encoder (1500)."),
                                   QStringLiteral("MS"), QStringLiteral("1500"));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Close the connection on every command."));
    const QCommandLineOption garbage(QStringLiteral("garbage"),
                                     QStringLiteral("Answer with bytes that are no frame."));
    const QCommandLineOption badCheck(QStringLiteral("bad-check"),
                                      QStringLiteral("Answer with a wrong check byte."));
    const QCommandLineOption split(QStringLiteral("split"),
                                   QStringLiteral("Send answers in small delayed pieces."));
    const QCommandLineOption noAnswer(QStringLiteral("no-answer"),
                                      QStringLiteral("Acknowledge, then never answer."));
    const QCommandLineOption timeoutEd(
        QStringLiteral("timeout-ed"), QStringLiteral("The card never comes: answer \"ED\" after the delay."));
    const QCommandLineOption nak(QStringLiteral("nak"), QStringLiteral("Refuse every command with NAK."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Print every frame in hex."));
    parser.addOptions(
        {listen, port, error, delay, drop, garbage, badCheck, split, noAnswer, timeoutEd, nak, verbose});
    // process ends the program on --help or on an unknown option, before the simulator is built.
    parser.process(app);

    TLockSimOptions options;
    // Upper-casing lets "--error es" give the code ES; an empty value leaves error mode off.
    options.errorCode = parser.value(error).toUpper();
    // A non-number or a negative value becomes 0, so the answer goes out on the next pass of the
    // event loop.
    options.delayMs = qMax(0, parser.value(delay).toInt());
    options.dropConnection = parser.isSet(drop);
    options.garbage = parser.isSet(garbage);
    options.badCheck = parser.isSet(badCheck);
    options.split = parser.isSet(split);
    options.noAnswer = parser.isSet(noAnswer);
    options.timeoutED = parser.isSet(timeoutEd);
    options.nak = parser.isSet(nak);
    TLockSimulator simulator(options);
    simulator.Verbose = parser.isSet(verbose);
    bool portOk = false;
    // The port is parsed as unsigned and range-checked before narrowing to quint16, so 70000 is
    // rejected instead of wrapping to 4464.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // Any failure here exits with code 1 and nothing is served.
    if (!portOk || portNumber > 65535 || !simulator.Listen(parser.value(listen), quint16(portNumber))) {
        QTextStream(stderr) << "orvanta-lock-sim: cannot listen on " << parser.value(listen) << ':'
                            << parser.value(port) << Qt::endl;
        return 1;
    }
    // Port() reports the port actually bound, which differs from the option when port 0 asks the
    // system for a free one.
    QTextStream(stdout) << "orvanta-lock-sim listens on " << parser.value(listen) << ':' << simulator.Port()
                        << Qt::endl;
    // Everything from here on runs from socket and timer signals in the event loop until the
    // process is stopped.
    return QCoreApplication::exec();
}
