#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// New record identifiers from the server's "GENERATOR" function; failures raise to the caller.
class TGenId
{
public:
    ovnet::WireClient *FClient = nullptr;
    QString FServiceName = QStringLiteral("HOTEL_SERVICE");

    qint64 GetId(const QString &sGeneratorName);
    // Reserves `count` consecutive values at once and returns the first of them.
    qint64 GetFewNewGeneratorValues(const QString &sGeneratorName, int count);
};
