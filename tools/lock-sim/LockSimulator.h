#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

// How the simulated encoder misbehaves, for trying the desk's error handling without hardware.
struct TLockSimOptions {
    QString errorCode;           // every card command answered with this error code
    int delayMs = 1500;          // time until the "card" is on the encoder and the answer goes out
    bool dropConnection = false; // close the connection when a command arrives
    bool garbage = false;        // answer with bytes that are no frame
    bool badCheck = false;       // answer with a wrong check byte
    bool split = false;          // answer in small pieces with pauses between them
    bool noAnswer = false;       // status byte, then silence
    bool timeoutED = false;      // the card never comes: "ED" after the delay
    bool nak = false;            // refuse every command with NAK
};

// The simulated lock-system server with one encoder: keeps the last card written and answers
// every command of the protocol.
class TLockSimulator : public QObject
{
    Q_OBJECT
public:
    explicit TLockSimulator(const TLockSimOptions &options = {}, QObject *parent = nullptr);
    ~TLockSimulator() override;

    bool Listen(const QString &address, quint16 port);
    quint16 Port() const;
    TLockSimOptions &Options() { return FOptions; }

    // Every frame received, in order (for diagnosis and tests).
    QList<QByteArray> Received;
    bool Verbose = false;

signals:
    void frameReceived(const QByteArray &frame);

private:
    struct TCard {
        QList<QByteArray> rooms = {"101", "", "", ""};
        QByteArray granted = "1", start = "010125", end = "311299", operatorName = "Simulator";
        QByteArray copy = "0";
        QList<QByteArray> tracks = {"", "", ""};
    };

    void Accept();
    void Read(QTcpSocket *socket);
    void Handle(QTcpSocket *socket, const QByteArray &frame);
    QList<QByteArray> Answer(const QList<QByteArray> &request);
    QList<QByteArray> Written(const QList<QByteArray> &request, bool copy);
    void SendAnswer(QTcpSocket *socket, QByteArray frame);

    TLockSimOptions FOptions;
    QTcpServer *FServer;
    QHash<QTcpSocket *, QByteArray> FBuffers;
    QHash<QTcpSocket *, QPointer<QTimer>> FPending;
    TCard FCard;
    QHash<QByteArray, int> FRoomCards; // rooms with a valid card, for copies
    int FSerial = 0x1A2B3C00;
};
