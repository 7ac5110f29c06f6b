/*
 * Builds the forms' queries and hands each new one to the connection's BindQuery.
 */
#include "ovQuery.h"

#include "TovConnection.h"

TovQuery::TovQuery(QObject *parent) : TovCustomQuery(parent) {}

TovQuery *CreateQuery(const TovConnection &connection, QObject *owner)
{
    auto *q = new TovQuery(owner);
    connection.BindQuery(q);
    return q;
}
