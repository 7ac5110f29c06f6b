#pragma once

#include "net/OvError.h"

#include <ibase.h>
#include <QString>

// An error raised by the engine (engineCode() is its primary error code) or by the server's own
// checks (code 0); message() is what the client sees.
class FbError : public ovnet::OvError
{
public:
    using ovnet::OvError::OvError;

    // The engine's message text for a status vector, lines joined with "\n".
    static QString fromStatus(const ISC_STATUS *status);
    static void check(const ISC_STATUS *status);
    // The error of a failed engine call: its text and its primary error code.
    static FbError fromEngine(const ISC_STATUS *status);
};
