// libFuzzer target: a request's CBOR as the server decodes it before touching the database —
// parameters, column descriptions and every row value against its column. Refusals are FbError.
#include "FbError.h"
#include "FuzzInput.h"
#include "RequestDecoder.h"
#include "WireProtocol.h"

#include <QCborMap>

namespace key = ovnet::key;

namespace
{
void decodeRows(const QCborArray &rows, const QList<ovnet::WireColumn> &columns)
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the server reads a request: damaged CBOR or anything but a map is refused before use.
    QCborParserError error;
    const QCborValue parsed = QCborValue::fromCbor(ovfuzz::Bytes(data, size), &error);
    if (error.error != QCborError::NoError || !parsed.isMap())
        return 0;
    const QCborMap request = parsed.toMap();
    try {
        RequestDecoder::params(request.value(key::params).toArray());
    } catch (const FbError &) {
    }
    try {
        const auto columns = RequestDecoder::columns(request.value(key::columns).toArray());
        decodeRows(request.value(key::inserted).toArray(), columns);
        decodeRows(request.value(key::modified).toArray(), columns);
        decodeRows(request.value(key::deleted).toArray(), columns);
    } catch (const FbError &) {
    }
    return 0;
}
