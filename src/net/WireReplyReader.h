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
        bool more = false; // a part of the reply, more follow
        qint64 cursor = 0; // of a window reply
        qint64 count = -1;
        qint64 first = -1;
    };
    // False when the bytes are not a well-formed reply. Called again with the same Reply for each
    // further part, it adds that part's rows.
    static bool read(const QByteArray &cbor, Reply *out);
};

} // namespace ovnet
