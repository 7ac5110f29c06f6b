#pragma once

#include "ovCustomQuery.h"

// The internal queries of the main settings (metadata, lookups, locks), told apart from form queries.
class TovViewQuery : public TovCustomQuery
{
    Q_OBJECT
public:
    explicit TovViewQuery(QObject *parent = nullptr) : TovCustomQuery(parent) {}
};
