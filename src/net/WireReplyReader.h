#pragma once

#include "WireDataset.h"

#include <QByteArray>

namespace ovnet
{

// Reads an "open" reply straight into typed rows, without first building a CBOR tree of the whole
// result (which costs more than the rows themselves on large results).
class WireReplyReader
{
public:
    struct Reply {
        bool ok = false;
        QString error;
        int engineCode = 0; // the database engine's code of a refused statement, 0 when none
        WireDataset dataset;
    };
    // False when the bytes are not a well-formed reply.
    static bool read(const QByteArray &cbor, Reply *out);
};

} // namespace ovnet
