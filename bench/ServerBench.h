#pragma once

#include <QList>
#include <QtGlobal>

namespace ovnet
{
class WireClient;
}

// Timings through the server with one logged-in client (nanoseconds per sample).
namespace serverbench
{
QList<qint64> roundtrips(ovnet::WireClient &client, int warmup, int iterations);
// A request the server answers without touching the database (GetUserIDByToken).
QList<qint64> noDatabaseRoundtrips(ovnet::WireClient &client, int iterations);
QList<qint64> bulkFetches(ovnet::WireClient &client, int repetitions); // throws WireError
} // namespace serverbench
