// libFuzzer target: a reply's CBOR as the client reads it — the streaming reader of query results,
// and the tree readers of column and parameter lists.
#include "FuzzInput.h"
#include "net/WireDataset.h"
#include "net/WireProtocol.h"
#include "net/WireReplyReader.h"

#include <cstdlib>
#include <QCborMap>
#include <QCborValue>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = ovfuzz::Bytes(data, size);
    ovnet::WireReplyReader::Reply reply;
    if (ovnet::WireReplyReader::read(bytes, &reply)) {
        // A row never holds more cells than there are columns.
        for (const QVariantList &row : reply.dataset.rows)
            if (row.size() > reply.dataset.columns.size())
                std::abort();
    }
    // The tree path of every other reply (calls, files): only a cleanly parsed value is looked into.
    QCborParserError error;
    const QCborValue parsed = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        return 0;
    const QCborMap map = parsed.toMap();
    map.value(ovnet::key::ok).toBool();
    map.value(ovnet::key::error).toString();
    map.value(ovnet::key::value).toVariant();
    ovnet::WireDataset::columnsFromCbor(parsed.toArray());
    ovnet::WireDataset::paramsFromCbor(parsed.toArray());
    return 0;
}
