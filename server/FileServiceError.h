#pragma once

#include "net/OvError.h"

// A file service request that cannot be served: a name outside the root or not allowed, a missing
// file, a failed write. The client sees the message.
class FileServiceError : public ovnet::OvError
{
public:
    using ovnet::OvError::OvError;
};
