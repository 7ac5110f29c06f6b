// The TCP side of the encoder link: connect, send, the status byte, the wait and the answer.
// Every wait runs the event loop (the interface stays alive) and ends at its deadline or on cancel.
#include "LockFrame.h"
#include "net/ovCodePages.h"
#include "ovLockSystem.h"
#include "text/TextLoading.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

bool TLockSystem::Connected() const
{
    return c->state() == QAbstractSocket::ConnectedState;
}

bool TLockSystem::Connect()
{
    // A live link is reused; otherwise abort drops any half-open or closing socket, so
    // connectToHost starts from the unconnected state.
    if (Connected())
        return true;
    c->abort();
    c->connectToHost(FHost, FPort);
    // The wait ends as soon as the socket settles either way: connected, or back to unconnected
    // after a refused connection or failed lookup. Otherwise it ends after ConnectTimeoutMs.
    WaitUntil(
        [this] {
            return c->state() == QAbstractSocket::ConnectedState ||
                   c->state() == QAbstractSocket::UnconnectedState;
        },
        ConnectTimeoutMs);
    // A connection still pending at the deadline is aborted, so the next call starts afresh
    // instead of finding a socket in the lookup or connecting state.
    if (!Connected())
        c->abort();
    return Connected();
}

void TLockSystem::Disconnect()
{
    c->abort(); // errors on closing do not matter
}

bool TLockSystem::WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    // When the condition already holds or a cancel is pending, no loop runs; the result is done()
    // either way.
    if (done() || FCancelRequested)
        return done();
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // check runs on each socket event and on cancelRequested, and quits the loop once the
    // condition holds or a cancel came. The deadline timer quits it regardless.
    const auto check = [&] {
        if (FCancelRequested || done())
            loop.quit();
    };
    connect(c, &QTcpSocket::readyRead, &loop, check);
    connect(c, &QTcpSocket::connected, &loop, check);
    connect(c, &QTcpSocket::stateChanged, &loop, check);
    connect(this, &TLockSystem::cancelRequested, &loop, check);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    // The caller learns only whether the condition holds now, not whether the deadline or a cancel
    // ended the wait.
    return done();
}

bool TLockSystem::Send(const QByteArray &frame, TErrorData *result)
{
    LastCommand = frame;
    LastCommandHEX = ovlock::ToHex(frame);
    LastStatusStr.clear();
    LastStatusIsOK = false;
    if (!Connect())
        return false;
    c->readAll(); // whatever a cancelled command left behind
    c->write(frame);
    // Waits for the status byte; a dropped link also ends the wait.
    WaitUntil([this] { return c->bytesAvailable() > 0 || !Connected(); }, StatusTimeoutMs);
    if (c->bytesAvailable() == 0)
        return false;
    // Only the first byte is the status; anything after it stays in the socket for PollAnswer to
    // read as the answer.
    LastStatusStr = c->read(1);
    LastStatusIsOK = LastStatusStr.at(0) == ovlock::ACK;
    // Any byte other than ACK is a refusal, but result is marked only when the caller passed one.
    if (!LastStatusIsOK && result) {
        result->Error = true;
        result->ErrorDescription = TextByKey(QStringLiteral("lockrefused"));
    }
    return LastStatusIsOK;
}

TLockSystem::TWaitState TLockSystem::PollAnswer()
{
    // Once the state has left Waiting it sticks, so a Cancelled state set by
    // CancelCurrentOperation is never overwritten by later polls.
    if (FWaitState != TWaitState::Waiting)
        return FWaitState;
    FReceived += c->readAll();
    // A status byte that came late (that of a cancel) is no part of the answer.
    while (!FReceived.isEmpty() && (FReceived.at(0) == ovlock::ACK || FReceived.at(0) == ovlock::NAK))
        FReceived.remove(0, 1);
    const ovlock::TFrameScan scan = ovlock::ScanFrame(FReceived);
    // A frame failing its check and bytes that form no frame both count as arrived; judging them
    // is left to decoding. A lost link is checked before the deadline, so it ends as Failed.
    if (scan == ovlock::TFrameScan::Complete || scan == ovlock::TFrameScan::BadCheck ||
        scan == ovlock::TFrameScan::Junk)
        FWaitState = TWaitState::Arrived;
    else if (!Connected())
        FWaitState = TWaitState::Failed;
    else if (FAnswerDeadline.hasExpired())
        FWaitState = TWaitState::TimedOut;
    return FWaitState;
}

void TLockSystem::WaitForAnswer()
{
    FReceived.clear();
    FWaitState = TWaitState::Waiting;
    FAnswerDeadline = QDeadlineTimer(AnswerTimeoutMs);
    // The window is shown only when no answer has already arrived. Otherwise, or with no window
    // set, the event-loop wait polls on each socket event.
    if (FShowWaitForm && WaitWindow && PollAnswer() == TWaitState::Waiting)
        WaitWindow(*this);
    else
        WaitUntil([this] { return PollAnswer() != TWaitState::Waiting; }, AnswerTimeoutMs);
    // A last poll reads bytes that came after the window or loop returned and settles the state
    // once more.
    PollAnswer();
}

void TLockSystem::TakeAnswer()
{
    // A cancelled wait yields an empty answer, whatever bytes came in.
    QByteArray answer = FWaitState == TWaitState::Cancelled ? QByteArray() : FReceived;
    qsizetype length = 0;
    const ovlock::TFrameScan scan = ovlock::ScanFrame(answer, &length);
    // A whole frame, even one failing its check, is cut to its scanned length, so trailing bytes
    // are dropped. Junk and partial data stay as received.
    if (scan == ovlock::TFrameScan::Complete || scan == ovlock::TFrameScan::BadCheck)
        answer.truncate(length);
    // Leading zero bytes are stripped, so 00 00 X is stored as X.
    qsizetype zeros = 0;
    while (zeros < answer.size() && answer.at(zeros) == 0)
        ++zeros;
    LastAnswerBin = answer.mid(zeros);
    LastAnswerHEX = ovlock::ToHex(LastAnswerBin);
}

TKeyCardData TLockSystem::RunCardCommand(TCommand command, const QByteArray &code,
                                         const QList<QByteArray> &fields, TKeyCardData data)
{
    // Only one command runs at a time. A call made while another waits fails at once with the busy
    // text; such a call can come from the event loop that the wait runs.
    if (FBusy) {
        data.Error = true;
        data.ErrorDescription = TextByKey(QStringLiteral("lockbusy"));
        return data;
    }
    FBusy = true;
    // Each command starts with the cancel flag cleared and empty buffers, so nothing from an
    // earlier command is decoded.
    FCancelRequested = false;
    LastAnswerBin.clear();
    LastAnswerHEX.clear();
    FReceived.clear();
    FWaitState = TWaitState::Waiting;
    TErrorData refused;
    bool cancelled = false;
    if (Send(ovlock::BuildFrame(fields), &refused)) {
        WaitForAnswer();
        cancelled = FWaitState == TWaitState::Cancelled;
        TakeAnswer();
    }
    FBusy = false;
    // Decoding runs even when the send failed, and the decoder then sees an empty answer.
    DecodeAnswer(command, code, LastAnswerBin, data);
    // The refusal text replaces the decoder's text only when no answer bytes came.
    if (refused.Error && LastAnswerBin.isEmpty())
        data.ErrorDescription = refused.ErrorDescription;
    if (cancelled) { // the user's own choice, not a silent encoder
        data.Error = true;
        data.ErrorDescription = TextByKey(QStringLiteral("lockcancelled"));
    }
    return data;
}

void TLockSystem::CancelCurrentOperation()
{
    // The cancel frame is sent whenever the link is up, even with no command running; the wait
    // itself is ended only while busy.
    if (Connected())
        c->write(ovlock::BuildFrame({"EX", ovutil::ToCp1251(FEncoder)}));
    if (FBusy) {
        FCancelRequested = true;
        // Cancelled is set only over Waiting, so an answer that has already arrived is kept.
        if (FWaitState == TWaitState::Waiting)
            FWaitState = TWaitState::Cancelled;
        // The signal wakes WaitUntil's loop at once instead of at the next socket event.
        emit cancelRequested();
    }
}

bool TLockSystem::isAlive()
{
    // The probe needs an open link and no running command, since its status byte would otherwise
    // mix with a command's.
    if (!Connected() || FBusy)
        return false;
    FBusy = true;
    FCancelRequested = false;
    // Stale bytes are drained so that the next byte read is the reply to ENQ.
    c->readAll();
    c->write(QByteArray(1, ovlock::ENQ));
    WaitUntil([this] { return c->bytesAvailable() > 0 || !Connected(); }, StatusTimeoutMs);
    // When nothing came, read gives an empty array, which never equals ACK.
    LastStatusStr = c->read(1);
    LastStatusIsOK = LastStatusStr == QByteArray(1, ovlock::ACK);
    FBusy = false;
    return Connected() && LastStatusIsOK;
}
