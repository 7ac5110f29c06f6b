// The simulated encoder: framing from the client's own codec, card memory, and switchable faults.
#include "LockSimulator.h"

#include "encoder/LockFrame.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace
{
// In split mode an answer goes out three bytes at a time, 40 ms apart: a 10-byte frame is sent as
// four pieces at 0, 40, 80 and 120 ms.
constexpr int kSplitPieceBytes = 3;
constexpr int kSplitPauseMs = 40;
} // namespace

TLockSimulator::TLockSimulator(const TLockSimOptions &options, QObject *parent)
    : QObject(parent), FOptions(options), FServer(new QTcpServer(this))
{
    connect(FServer, &QTcpServer::newConnection, this, &TLockSimulator::Accept);
}

TLockSimulator::~TLockSimulator() = default;

bool TLockSimulator::Listen(const QString &address, quint16 port)
{
    return FServer->listen(QHostAddress(address), port);
}

quint16 TLockSimulator::Port() const
{
    return FServer->serverPort();
}

void TLockSimulator::Accept()
{
    // One newConnection signal can stand for several queued connections, so the loop drains them
    // all. On disconnect, the buffer and any pending answer timer are dropped before the socket is
    // deleted, so the hashes hold no stale pointers.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FBuffers.remove(socket);
            FPending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TLockSimulator::Read(QTcpSocket *socket)
{
    // operator[] creates an empty buffer the first time a socket sends data.
    QByteArray &buffer = FBuffers[socket];
    buffer += socket->readAll();
    for (;;) {
        // Zero bytes in front of a message are discarded.
        while (!buffer.isEmpty() && buffer.at(0) == 0)
            buffer.remove(0, 1);
        if (buffer.isEmpty())
            return;
        // A lone ENQ gets ACK at once and never reaches Handle.
        if (buffer.at(0) == ovlock::ENQ) {
            buffer.remove(0, 1);
            socket->write(QByteArray(1, ovlock::ACK));
            continue;
        }
        qsizetype length = 0;
        const ovlock::TFrameScan scan = ovlock::ScanFrame(buffer, &length);
        // An incomplete frame stays buffered until more bytes arrive.
        if (scan == ovlock::TFrameScan::Partial)
            return;
        // Any other result gets NAK. A bad check byte removes only that frame's length; every
        // other failure drops everything buffered.
        if (scan != ovlock::TFrameScan::Complete) {
            socket->write(QByteArray(1, ovlock::NAK));
            if (scan == ovlock::TFrameScan::BadCheck)
                buffer.remove(0, length);
            else
                buffer.clear();
            continue;
        }
        const QByteArray frame = buffer.left(length);
        buffer.remove(0, length);
        Handle(socket, frame);
        // Drop mode removes the buffer and aborts the socket inside Handle, which would leave the
        // buffer reference dangling, so reading stops here.
        if (!FBuffers.contains(socket))
            return;
    }
}

void TLockSimulator::Handle(QTcpSocket *socket, const QByteArray &frame)
{
    // Answers come in two steps: an immediate ACK or NAK status byte, then, for most commands, a
    // full answer frame sent after delayMs by a single-shot timer owned by the socket.
    Received << frame;
    emit frameReceived(frame);
    if (Verbose)
        QTextStream(stdout) << "<- " << ovlock::ToHex(frame) << Qt::endl;
    const QList<QByteArray> request = ovlock::FrameFields(frame);
    // EX is acknowledged even in drop or nak mode, and it cancels any answer still waiting.
    if (request.value(0) == "EX") {
        socket->write(QByteArray(1, ovlock::ACK));
        if (QTimer *pending = FPending.take(socket))
            pending->deleteLater(); // the card is no longer awaited
        return;
    }
    if (FOptions.dropConnection) {
        FBuffers.remove(socket);
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, FOptions.nak ? ovlock::NAK : ovlock::ACK));
    if (FOptions.nak || FOptions.noAnswer)
        return;
    // The answer is built now, so the card state changes at once, although the client only sees
    // the answer after the delay.
    const QByteArray answer = ovlock::BuildFrame(Answer(request));
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket, timer, answer] {
        FPending.remove(socket);
        timer->deleteLater();
        SendAnswer(socket, answer);
    });
    // Only one timer per socket is kept; a newer command discards the earlier one, so only the
    // latest answer is sent.
    if (QTimer *earlier = FPending.value(socket))
        earlier->deleteLater();
    FPending.insert(socket, timer);
    timer->start(FOptions.delayMs);
}

QList<QByteArray> TLockSimulator::Answer(const QList<QByteArray> &request)
{
    const QByteArray code = request.value(0).left(2);
    const QByteArray encoder = request.value(1);
    // The error code is checked first, so it overrides every command that gets this far, not only
    // card commands.
    if (!FOptions.errorCode.isEmpty())
        return {FOptions.errorCode.toLatin1()};
    const bool cardCommand = code == "LT" || code == "CN" || code == "CC" || code == "CA" ||
                             code.startsWith('L') || code.startsWith('P');
    if (FOptions.timeoutED && cardCommand)
        return {"ED"};
    if (code == "LT")
        return {"LT", encoder,    FCard.rooms[0], FCard.rooms[1], FCard.rooms[2], FCard.rooms[3],
                "CI", FCard.copy, FCard.granted,  FCard.start,    FCard.end,      FCard.operatorName};
    if (code == "CN" || code == "CC")
        return Written(request, code == "CC");
    if (code == "CA") {
        FCard.rooms = request.mid(3, 4);
        FCard.copy = "A";
        return {request.value(0), encoder};
    }
    if (code == "CO" || code == "CP") {
        FRoomCards.remove(request.value(2));
        return {code};
    }
    // The second character of a two-character code picks the track: L1 reads track 0 and P3 writes
    // track 2. Any other code gives -1 and ends as ES.
    const int track = code.size() == 2 ? code.at(1) - '1' : -1;
    if (track >= 0 && track < 3 && code.at(0) == 'L')
        return {code, encoder, FCard.tracks[track]};
    if (track >= 0 && track < 3 && code.at(0) == 'P') {
        FCard.tracks[track] = request.value(3);
        return {code, encoder};
    }
    return {"ES"};
}

// A new card or a copy: the copy needs a room that already has a card.
QList<QByteArray> TLockSimulator::Written(const QList<QByteArray> &request, bool copy)
{
    // Field 3 holds the first of four rooms (3 to 6), 7 holds granted, 9 and 10 hold start and
    // end, 11 the operator and 12 to 14 the tracks; field 8 is not read.
    const QByteArray room = request.value(3);
    if (room.isEmpty())
        return {"TD"};
    if (copy && !FRoomCards.contains(room))
        return {"EA"};
    FCard.rooms = request.mid(3, 4);
    FCard.granted = request.value(7);
    FCard.start = request.value(9);
    FCard.end = request.value(10);
    FCard.operatorName = request.value(11);
    FCard.tracks = request.mid(12, 3);
    // Every write raises the room's count, so copy is 0 for the first card, 1 for the second and 2
    // from the third on.
    const int copies = ++FRoomCards[room];
    FCard.copy = QByteArray::number(qMin(copies - 1, 2));
    // Each write returns a new serial in upper-case hex, one above the previous one.
    return {request.value(0), request.value(1), QByteArray::number(++FSerial, 16).toUpper()};
}

void TLockSimulator::SendAnswer(QTcpSocket *socket, QByteArray frame)
{
    // garbage replaces the whole frame; otherwise badCheck flips bits in the last byte.
    if (FOptions.garbage)
        frame = QByteArray("\x15no frame here\xff\xfe\r\n");
    else if (FOptions.badCheck)
        frame.back() = char(frame.back() ^ 0x5A);
    if (Verbose)
        QTextStream(stdout) << "-> " << ovlock::ToHex(frame) << Qt::endl;
    if (!FOptions.split) {
        socket->write(frame);
        return;
    }
    for (qsizetype at = 0, piece = 0; at < frame.size(); at += kSplitPieceBytes, ++piece) {
        const QByteArray part = frame.mid(at, kSplitPieceBytes);
        // The piece timers are owned by the socket, so pieces not yet sent are dropped if the
        // socket goes away.
        QTimer::singleShot(int(piece) * kSplitPauseMs, socket, [socket, part] { socket->write(part); });
    }
}
