// libFuzzer target: a request's CBOR as the server decodes it before touching the database —
// parameters, column descriptions and every row value against its column. Refusals are FbError.
#include "FuzzInput.h"
#include "ServerReading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ovfuzz::DecodeRequest(ovfuzz::Bytes(data, size));
    return 0;
}
