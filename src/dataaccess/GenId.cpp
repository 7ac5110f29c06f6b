#include "GenId.h"

#include "ovDataError.h"
#include "WireClient.h"
#include "WireError.h"

qint64 TGenId::GetId(const QString &sGeneratorName)
{
    if (!FClient)
        throw TovDataError(QStringLiteral("No connection to the server"));
    try {
        return FClient->callFunction(FServiceName, QString(), QStringLiteral("GENERATOR"), {sGeneratorName})
            .toLongLong();
    } catch (const ovnet::WireError &e) {
        throw TovDataError(e.message());
    }
}
