#pragma once

#include "ovCustomQuery.h"

// The query forms use.
class TovQuery : public TovCustomQuery
{
    Q_OBJECT
public:
    explicit TovQuery(QObject *parent = nullptr);
    int FetchRecordsOnDemand = -1; // kept for forms that read it; rows always arrive whole
    void RefreshRecord() {}
};

// A new query owned by `owner`, bound to the program's connection (service, client, key field "ID").
TovQuery *CreateQuery(QObject *owner);
