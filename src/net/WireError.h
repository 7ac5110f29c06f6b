#pragma once

#include "OvError.h"

#include <QLatin1StringView>
#include <QString>
#include <stdexcept>

namespace ovnet
{

// The transport's own failure texts (no server answered); the shell shows them in Russian.
namespace wiretext
{
inline constexpr QLatin1StringView cannotConnect{"Cannot connect to "}; // + host:port
inline constexpr QLatin1StringView connectionLost{"Connection lost"};
inline constexpr QLatin1StringView timedOut{"Request timed out"};
inline constexpr QLatin1StringView malformedReply{"Malformed reply"};
inline constexpr QLatin1StringView replyTooLarge{"Reply too large"};
inline constexpr QLatin1StringView requestInFlight{"Another request is under way on this connection"};
// The TLS layer's refusals; each is followed by host:port (the host alone for wrongHost, the
// TLS library's reason for certificateRefused).
inline constexpr QLatin1StringView notEncrypted{"No encrypted link could be set up with "};
inline constexpr QLatin1StringView certificateChanged{"The server's certificate has changed: "};
inline constexpr QLatin1StringView certificateNotTrusted{"The server's certificate is not trusted: "};
inline constexpr QLatin1StringView certificateWrongHost{"The server's certificate is not made out to "};
inline constexpr QLatin1StringView certificateRefused{"The server's certificate is refused: "};
} // namespace wiretext

// A failed request; message() is the server's text (or the transport's, when no server answered),
// engineCode() the database engine's code when the engine refused the statement.
class WireError : public OvError
{
public:
    explicit WireError(const QString &message, int engineCode = 0) : OvError(message, engineCode) {}
};

} // namespace ovnet
