#pragma once

#include "net/OvError.h"

// A dataset operation that cannot be done (no such field or parameter, wrong state, a value that
// does not convert, the server's refusal with its engine code).
class TovDataError : public ovnet::OvError
{
public:
    explicit TovDataError(const QString &message, int engineCode = 0) : ovnet::OvError(message, engineCode) {}
};
