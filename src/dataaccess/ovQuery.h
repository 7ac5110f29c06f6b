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

class TovConnection;

// A new query owned by `owner`, bound to the connection (service, client, key field "ID"); the
// session's own is declared beside the session.
TovQuery *CreateQuery(const TovConnection &connection, QObject *owner);
