/*
 * Fetches record identifiers by calling the server's GENERATOR function through FClient and
 * rethrows transport errors as TovDataError.
 */
#include "GenId.h"

#include "net/WireClient.h"
#include "net/WireError.h"
#include "ovDataError.h"

qint64 TGenId::GetId(const QString &sGeneratorName)
{
    // A missing client throws before any call is made.
    if (!FClient)
        throw TovDataError(QStringLiteral("No connection to the server"));
    try {
        return FClient->callFunction(FServiceName, QString(), QStringLiteral("GENERATOR"), {sGeneratorName})
            .toLongLong();
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message());
    }
}

qint64 TGenId::GetFewNewGeneratorValues(const QString &sGeneratorName, int count)
{
    if (!FClient)
        throw TovDataError(QStringLiteral("No connection to the server"));
    try {
        const qint64 last = FClient
                                ->callFunction(FServiceName, QString(), QStringLiteral("GENERATOR"),
                                               {sGeneratorName, qMax(count, 1)})
                                .toLongLong();
        // A count below 1 is taken as 1. The server returns the last value reserved, so the first
        // is last - count + 1; for example, last 105 and count 5 give 101.
        return last - qMax(count, 1) + 1;
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message());
    }
}
