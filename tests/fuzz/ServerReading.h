// What the server does with a peer's bytes before it touches the database: frames read with the
// limits before login, inflated with the cap, and each request decoded (parameters, column
// descriptions, every row value against its column). Refusals are FbError; anything else is a finding.
#pragma once

#include "FbError.h"
#include "net/WireFrame.h"
#include "net/WireProtocol.h"
#include "RequestDecoder.h"

#include <cstdlib>
#include <QCborMap>

namespace ovfuzz
{
inline void DecodeRows(const QCborArray &rows, const QList<ovnet::WireColumn> &columns)
{
    for (const QCborValue &row : rows) {
        const QCborArray cells = row.toArray();
        for (qsizetype i = 0; i < cells.size() && i < columns.size(); ++i) {
            try {
                RequestDecoder::value(cells[i], columns[i].type, columns[i].scale, columns[i].name);
            } catch (const FbError &) {
            }
        }
    }
}

inline void DecodeRequest(const QByteArray &cbor)
{
    namespace key = ovnet::key;
    // Damaged CBOR or anything but a map is refused before use.
    QCborParserError error;
    const QCborValue parsed = QCborValue::fromCbor(cbor, &error);
    if (error.error != QCborError::NoError || !parsed.isMap())
        return;
    const QCborMap request = parsed.toMap();
    try {
        RequestDecoder::params(request.value(key::params).toArray());
    } catch (const FbError &) {
    }
    try {
        const auto columns = RequestDecoder::columns(request.value(key::columns).toArray());
        DecodeRows(request.value(key::inserted).toArray(), columns);
        DecodeRows(request.value(key::modified).toArray(), columns);
        DecodeRows(request.value(key::deleted).toArray(), columns);
    } catch (const FbError &) {
    }
}

// Frames as a connection before login reads them, each request decoded; no frame or inflated
// request may pass its cap.
inline void ReadAsServer(ovnet::FrameReader &reader, const QByteArray &bytes)
{
    constexpr quint32 kFrameLimit = ovnet::kMaxFrameBeforeLogin;
    constexpr qsizetype kPlainLimit = 1048576;
    reader.setLimit(kFrameLimit);
    reader.append(bytes);
    while (reader.state() == ovnet::FrameReader::State::Ready) {
        const QByteArray zipped = reader.take();
        if (zipped.size() > qsizetype(kFrameLimit))
            std::abort();
        const auto plain = ovnet::WireFrame::inflate(zipped, kPlainLimit);
        if (!plain)
            continue;
        if (plain->size() > kPlainLimit)
            std::abort();
        DecodeRequest(*plain);
    }
    if (reader.state() == ovnet::FrameReader::State::Oversized)
        reader.clear(); // the server drops such a connection
}
} // namespace ovfuzz
