/*
 * Talks to the server over a raw TCP socket, without WireClient, to split a request's cost into
 * parts. probeBulkFetch sends one framed open request and times the wait for the 4-byte length
 * header (server time) and then the rest of the body (transfer). Optionally it also times
 * inflating and reading the reply and re-deflating it at levels 9 and 1. rawRoundtrips repeats one
 * prebuilt request over a single connection, and each sample includes inflating and CBOR-decoding
 * the reply. smallFramePackNs times packing a small request on its own.
 */
#include "WireProbe.h"

#include "net/WireReplyReader.h"

#include "BenchStats.h"
#include "net/WireDataset.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"

#include <QCborArray>
#include <QCborMap>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtEndian>

namespace
{
// Applies to each connect and to each wait for more data.
constexpr int kTimeoutMs = 60000;

QByteArray requestPlain(const QString &token, const QString &sql)
{
    // The open request as a CBOR map: the client identity, the token, the query service, the SQL
    // and an empty parameter array.
    QCborMap body;
    body.insert(ovnet::key::user, ovnet::kClientUser);
    body.insert(ovnet::key::pass, ovnet::kDefaultIdentityPassword);
    body.insert(ovnet::key::token, token);
    body.insert(ovnet::key::op, ovnet::op::open);
    body.insert(ovnet::key::service, ovnet::kQueryService);
    body.insert(ovnet::key::sql, sql);
    body.insert(ovnet::key::params, QCborArray());
    return body.toCborValue().toCbor();
}

QByteArray requestFrame(const QString &token, const QString &sql)
{
    return ovnet::WireFrame::pack(requestPlain(token, sql));
}

// Appends until out holds n bytes and asks only for what is still missing, so bytes of any
// following frame stay in the socket. It waits only when nothing is buffered and returns false on
// timeout.
bool readExactly(QTcpSocket &s, qint64 n, QByteArray *out)
{
    while (out->size() < n) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(kTimeoutMs))
            return false;
        out->append(s.read(n - out->size()));
    }
    return true;
}

double msSince(QElapsedTimer &clock)
{
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // Restarting the clock lets consecutive calls time consecutive steps.
    clock.restart();
    return ms;
}

void timeClientSteps(const QByteArray &zipped, WireProbeResult *r)
{
    QElapsedTimer clock;
    clock.start();
    // A failed inflate becomes an empty buffer instead of stopping the probe.
    const QByteArray plain = ovnet::WireFrame::inflate(zipped).value_or(QByteArray());
    r->inflateMs = msSince(clock);
    // The client reads replies straight into typed rows; there is no separate parse step any more.
    ovnet::WireReplyReader::Reply reply;
    ovnet::WireReplyReader::read(plain, &reply);
    r->cborParseMs = 0;
    // Covers reading the inflated reply into typed rows.
    r->datasetMs = msSince(clock);
    r->plainBytes = plain.size();
    // Only the time at level 9 is kept; the size is discarded.
    const qint64 level9Bytes = ovnet::WireFrame::deflate(plain, 9).size();
    r->deflate9Ms = msSince(clock);
    Q_UNUSED(level9Bytes);
    r->deflate1Bytes = ovnet::WireFrame::deflate(plain, 1).size();
    r->deflate1Ms = msSince(clock);
}

bool connectSocket(QTcpSocket &s, quint16 port, QString *error)
{
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (s.waitForConnected(kTimeoutMs)) {
        // Turns off Nagle's delay on this end, so small frames go out at once.
        s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    *error = s.errorString();
    return false;
}
} // namespace

std::optional<WireProbeResult> probeBulkFetch(quint16 port, const QString &token, const QString &sql,
                                              bool detail, QString *error)
{
    QTcpSocket s;
    if (!connectSocket(s, port, error))
        return std::nullopt;
    WireProbeResult r;
    QElapsedTimer clock;
    clock.start();
    s.write(requestFrame(token, sql));
    QByteArray header;
    if (!readExactly(s, 4, &header)) {
        *error = QStringLiteral("no reply header");
        return std::nullopt;
    }
    // Measured from the write until the whole header has arrived.
    r.serverMs = msSince(clock);
    // A big-endian 32-bit body length that excludes the header itself, which is why wireBytes adds
    // 4.
    const qint64 len = qFromBigEndian<quint32>(header.constData());
    QByteArray zipped;
    if (!readExactly(s, len, &zipped)) {
        *error = QStringLiteral("reply cut short");
        return std::nullopt;
    }
    // Measured from the header until the whole body has arrived.
    r.transferMs = msSince(clock);
    r.wireBytes = len + 4;
    if (detail)
        timeClientSteps(zipped, &r);
    return r;
}

QList<qint64> rawRoundtrips(quint16 port, const QString &token, const QString &sql, int iterations,
                            QString *error)
{
    QTcpSocket s;
    if (!connectSocket(s, port, error))
        return {};
    const QByteArray frame = requestFrame(token, sql);
    QList<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < iterations; ++i) {
        clock.start();
        s.write(frame);
        QByteArray header, payload;
        if (!readExactly(s, 4, &header) ||
            !readExactly(s, qFromBigEndian<quint32>(header.constData()), &payload)) {
            *error = QStringLiteral("no reply");
            return {};
        }
        // The decoded value is thrown away; decoding is done only so that its cost is part of the
        // sample.
        QCborValue::fromCbor(ovnet::WireFrame::inflate(payload).value_or(QByteArray()));
        samples << clock.nsecsElapsed();
    }
    return samples;
}

double smallFramePackNs(int level)
{
    // The request uses a 32-character token and a one-row statement; only packing is timed, 500
    // times, and the median is returned.
    const QByteArray plain = requestPlain(QString(32, u'0'), QStringLiteral("select 1 from rdb$database"));
    QList<qint64> samples;
    QElapsedTimer clock;
    for (int i = 0; i < 500; ++i) {
        clock.start();
        ovnet::WireFrame::pack(plain, level);
        samples << clock.nsecsElapsed();
    }
    return benchstats::medianNs(samples);
}
