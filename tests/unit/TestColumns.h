// Column descriptions for local tables built in widget tests.
#pragma once

#include "net/WireDataset.h"

inline ovnet::WireColumn col(const char *name, ovnet::FieldType type, int scale = 0)
{
    ovnet::WireColumn c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.scale = scale;
    return c;
}
