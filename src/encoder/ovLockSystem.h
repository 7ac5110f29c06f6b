#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

class QTcpSocket;

enum TEjectMode { emE, emR, emT };
enum TKeyCardCopyNumber { cnOriginal, cnFirst, cnSecond, cnUndefined, cnSingleOpening };

struct TErrorData {
    bool Error = false;
    QString ErrorCode;
    QString ErrorDescription;
};

struct TKeyCardData : TErrorData {
    QString EncoderNumber;
    int NeedCopyCount = 0;
    QString KeyCardDataText;
    QString Room1, Room2, Room3, Room4;
    bool ValidForMainRoom = false;
    TKeyCardCopyNumber CopyNumber = cnUndefined;
    QString GrantedAuth, DeniedAuth;
    QString StartingDate, ExpirationDate;
    QString OperatorName;
    QString Track1, Track2, Track3;
    QString CardID;
};

// The client of the lock-system server that drives one key-card encoder: frames a command, sends it
// over a TCP link opened on the first command and kept, waits for the card and decodes the answer.
// Every wait has a deadline, so a dead encoder or link ends in "Нет ответа" instead of a frozen desk.
class TLockSystem : public QObject
{
    Q_OBJECT
public:
    enum class TCommand {
        ReadKeyData,
        EncodeKeyCard,
        CopyKeyCard,
        MakeSingleOpeningKey,
        CheckOut,
        CancelLostKey,
        ReadTrack,
        WriteTrack
    };
    enum class TWaitState { Waiting, Arrived, Failed, TimedOut, Cancelled };

    explicit TLockSystem(QObject *parent = nullptr);
    ~TLockSystem() override;

    QString Host() const { return FHost; }
    void SetHost(const QString &host) { FHost = host; }
    quint16 Port() const { return FPort; }
    void SetPort(quint16 port) { FPort = port; }
    QString Encoder() const { return FEncoder; }
    void SetEncoder(const QString &encoder) { FEncoder = encoder; }
    TEjectMode EjectMode() const { return FEjectMode; }
    void SetEjectMode(TEjectMode mode) { FEjectMode = mode; }
    bool ShowWaitForm() const { return FShowWaitForm; }
    void SetShowWaitForm(bool show) { FShowWaitForm = show; }

    // Time-outs in milliseconds: reaching the server, its status byte, the card answer. The answer
    // time-out outlasts the encoder's own card wait, so the encoder's "ED" normally comes first.
    int ConnectTimeoutMs = 5000;
    int StatusTimeoutMs = 5000;
    int AnswerTimeoutMs = 60000;
    // Shows the modal wait window until PollAnswer() stops waiting; unset, the wait is a loop that
    // keeps the interface alive.
    std::function<void(TLockSystem &)> WaitWindow;

    TKeyCardData ReadKeyData();
    void EncodeKeyCard(TKeyCardData &Data);
    void CopyKeyCard(TKeyCardData &Data);
    void MakeSingleOpeningKey(TKeyCardData &Data);
    TErrorData CheckOut(const QString &RoomName);
    TErrorData CancelLostKey(const QString &RoomName);
    QString ReadTrack(int nTrack);
    TErrorData WriteTrack(int nTrack, const QString &sData);
    void CancelCurrentOperation();
    bool isAlive();
    bool Connect();
    void Disconnect();
    bool Connected() const;

    // The wait window's 300 ms check; anything but Waiting ends the wait.
    TWaitState PollAnswer();
    bool Busy() const { return FBusy; }

    // Decodes an answer to a command into Data (which holds what was sent, NeedCopyCount included).
    // code is the command's own reply code ("LT", "CN", "L2"...).
    static void DecodeAnswer(TCommand command, const QByteArray &code, const QByteArray &answer,
                             TKeyCardData &Data);
    static QString ErrorText(const QString &code);

    QByteArray LastStatusStr;
    bool LastStatusIsOK = false;
    QByteArray LastCommand, LastCommandHEX;
    QByteArray LastAnswerBin, LastAnswerHEX;

private:
    QByteArray CommandCode(const QByteArray &code, int copies) const;
    QByteArray EjectLetter() const;
    bool RefuseValues(const QStringList &values, TErrorData &result) const;
    void CardCommand(TCommand command, const QByteArray &code, TKeyCardData &Data);
    TKeyCardData RunCardCommand(TCommand command, const QByteArray &code, const QList<QByteArray> &fields,
                                TKeyCardData data);
    // False when no answer can be expected; a refused command also sets result.
    bool Send(const QByteArray &frame, TErrorData *result);
    bool WaitUntil(const std::function<bool()> &done, int timeoutMs);
    void WaitForAnswer();
    void TakeAnswer();

signals:
    void cancelRequested();

private:
    QString FHost = QStringLiteral("127.0.0.1");
    quint16 FPort = 5000;
    QString FEncoder = QStringLiteral("1");
    TEjectMode FEjectMode = emE;
    bool FShowWaitForm = false;
    QTcpSocket *c;
    QByteArray FReceived;
    QDeadlineTimer FAnswerDeadline;
    TWaitState FWaitState = TWaitState::Waiting;
    bool FBusy = false;
    bool FCancelRequested = false;
};
