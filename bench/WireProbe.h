#pragma once

#include <optional>
#include <QList>
#include <QString>

// One bulk fetch sent over a plain socket so the reply frame can be measured and taken apart:
// bytes on the wire, time until the frame header arrives (the server's whole work: fetch, CBOR
// encoding, compression), then each client-side step timed on its own.
struct WireProbeResult {
    qint64 wireBytes = 0;
    qint64 plainBytes = 0;
    double serverMs = 0;    // request sent until the 4-byte header arrives
    double transferMs = 0;  // header until the last byte
    double inflateMs = 0;   // client: zlib inflate
    double cborParseMs = 0; // client: QCborValue::fromCbor
    double datasetMs = 0;   // client: reply read into typed rows (WireReplyReader)
    double deflate9Ms = 0;  // the same payload compressed here at level 9 (server default)
    double deflate1Ms = 0;  // ... and at level 1
    qint64 deflate1Bytes = 0;
};

// detail: also time the client-side steps and compression levels (slow: level 9 takes seconds).
std::optional<WireProbeResult> probeBulkFetch(quint16 port, const QString &token, const QString &sql,
                                              bool detail, QString *error);

// Round trips of one statement over a plain blocking socket, without WireClient (nanoseconds each).
QList<qint64> rawRoundtrips(quint16 port, const QString &token, const QString &sql, int iterations,
                            QString *error);

// Time to pack one small request frame at the given zlib level (nanoseconds, median of many).
double smallFramePackNs(int level);
